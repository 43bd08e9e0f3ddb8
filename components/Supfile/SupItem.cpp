#include "SupItem.h"

#include "mrv/platform/FileTime.h"
#include "records/Convert.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace mrv::supervision {

bool ParseByteField(const QString& text, quint8& out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    const std::optional<double> v = mrv::brennix::ReadStoredNumber(t);
    if (!v)
        return false;
    // nearbyint rounds ties to even in the default rounding mode.
    const double r = std::nearbyint(*v);
    if (r < 0 || r > 255)
        return false;
    out = static_cast<quint8>(r);
    return true;
}

QString ItemTimeText(double oleDate)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // 'g' with 15 digits writes no exponent for any date the files can hold
    // (whole parts below 10^15); the fraction's trailing zeros are dropped.
    return locale.toString(oleDate, 'g', 15);
}

QString LocalDecimalSeparator()
{
    QString sep = QLocale().decimalPoint();
    sep.remove(QChar(0));
    return sep.trimmed();
}

bool ItemTimeStamp(const QString& field, const QString& decimalSeparator, QString& stamp)
{
    QString text = field;
    if (!decimalSeparator.isEmpty()) {
        QString fixed;
        for (const QChar c : text)
            fixed += c.isDigit() ? QString(c) : decimalSeparator;
        text = fixed;
    }
    bool ok = false;
    const double ole = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        return false;
    const QDateTime when = OleDateToDateTime(ole);
    if (!when.isValid())
        return false;
    stamp = when.toString(QStringLiteral("yyyyMMddhhmmss"));
    return true;
}

QDateTime OleDateToDateTime(double oleDate)
{
    if (!std::isfinite(oleDate) || std::fabs(oleDate) > 2958465.0) // beyond 9999-12-31
        return {};
    mrv::platform::DateTimeParts p = mrv::platform::fromOleDate(oleDate);
    if (p.millisecond >= 500) {
        p.second += 1;
        p.millisecond = 0;
        p = mrv::platform::fromOleDate(mrv::platform::toOleDate(p));
    }
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second));
}

double DateTimeToOleDate(const QDateTime& when)
{
    mrv::platform::DateTimeParts p;
    p.year = when.date().year();
    p.month = when.date().month();
    p.day = when.date().day();
    p.hour = when.time().hour();
    p.minute = when.time().minute();
    p.second = when.time().second();
    return mrv::platform::toOleDate(p);
}

double NowOleDate() { return DateTimeToOleDate(QDateTime::currentDateTime()); }

} // namespace mrv::supervision
