/*
 * Keeps a single combo item and rewrites its text in the locale's short format on each setDate.
 */
#include "mrvscheduler/DateField.h"

#include <QLocale>

namespace mrv::scheduler {

DateField::DateField(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    addItem(QString());
}

void DateField::setDate(const QDate& date)
{
    date_ = date;
    setItemText(0, QLocale().toString(date, QLocale::ShortFormat));
}

} // namespace mrv::scheduler
