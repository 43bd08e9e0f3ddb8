/*
 * Keeps the shown date in a single combo box item, its text for display and its user data for the
 * date itself.
 */
#include "browser/DateBox.h"

#include <QLocale>

namespace mrv::player {

DateBox::DateBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    // The other methods address item 0, so it must exist from the start.
    addItem(QString());
}

void DateBox::setText(const QString& text) { setItemText(0, text); }

QDate DateBox::date() const { return itemData(0).toDate(); }

void DateBox::setDate(const QDate& date)
{
    setItemData(0, date);
    setText(dateText(date));
}

QString DateBox::dateText(const QDate& date) { return QLocale().toString(date, QLocale::ShortFormat); }

} // namespace mrv::player
