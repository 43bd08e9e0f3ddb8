/*
 * Turns dates into the system locale's short texts and reads them back from the read-only boxes it
 * builds, so a box's text is itself the stored date.
 */
#include "downloads/DateBoxes.h"

#include "mrv/platform/FileTime.h"

#include <QDateTime>
#include <QLineEdit>
#include <QLocale>
#include <QToolButton>

namespace mrv::player {

QString ShortDateText(const QDate& date)
{
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

QDate DateOfBox(const QLineEdit* box)
{
    // Must use the same locale form as ShortDateText, or the text could not be read back; text
    // that does not parse gives an invalid date. With the correction below 1926 becomes 2026,
    // while 1950 stays.
    QDate d = QLocale::system().toDate(box->text(), QLocale::ShortFormat);
    // The short form may give the year in two digits, read as the 1900s.
    if (d.isValid() && d.year() < 1950)
        d = d.addYears(100);
    return d;
}

QString GeneralDateTimeText(double oleDate)
{
    const auto p = mrv::platform::fromOleDate(oleDate);
    return QLocale::system().toString(QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second)),
                                      QLocale::ShortFormat);
}

QLineEdit* NewDateBox(const char* name, const char* arrow, QWidget* parent, QToolButton** drop)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    *drop = new QToolButton(parent);
    (*drop)->setObjectName(QString::fromLatin1(arrow));
    (*drop)->setArrowType(Qt::DownArrow);
    return box;
}

} // namespace mrv::player
