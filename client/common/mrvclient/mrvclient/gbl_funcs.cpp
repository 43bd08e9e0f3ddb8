#include "mrvclient/gbl_funcs.h"

#include "mrvclient/mdl_ResJPG.h"

#include "database/DateValue.h"

#include "mrv/platform/ComError.h"

#include <QDateTime>

#include <atomic>

namespace mrv::client::gbl_funcs {
namespace {
std::atomic<std::uint8_t> gComctlVersion{0};
} // namespace

QString GetParam(const QString& text, const QString& key, const QString& separator)
{
    if (text.isEmpty())
        return {};
    const qsizetype at = key.isEmpty() ? 0 : text.indexOf(key, 0, Qt::CaseInsensitive);
    if (at < 0 || at > 32766)
        return {};
    const qsizetype sep = text.indexOf(separator, at, Qt::CaseInsensitive);
    if (sep < 0 || separator.isEmpty())
        return {};
    const qsizetype from = sep + separator.size();
    const qsizetype lf = text.indexOf(QLatin1Char('\n'), from);
    QString value = text.mid(from, lf < 0 ? -1 : lf - from);
    value.remove(QLatin1Char('\r'));
    return value;
}

QString GetParamAfter(const QString& text, const QString& marker, const QString& separator)
{
    const qsizetype at = text.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0 || marker.isEmpty())
        return {};
    return GetParam(text.mid(at), QString(), separator);
}

QString GetHtmlTitle(const QString& text)
{
    static const QString open = QStringLiteral("<TITLE>");
    static const QString close = QStringLiteral("</TITLE>");
    const qsizetype a = text.indexOf(open, 0, Qt::CaseInsensitive);
    if (a < 0)
        return {};
    const qsizetype b = text.indexOf(close, a, Qt::CaseInsensitive);
    if (b < 0)
        return {};
    return text.mid(a + open.size(), b - a - open.size());
}

std::uint8_t HexToByte(const QString& pair)
{
    auto digit = [](QChar c) -> int {
        if (c.isDigit() && c.unicode() < 128)
            return c.unicode() - '0';
        return static_cast<int>(c.toUpper().unicode()) - 55;
    };
    if (pair.size() < 2)
        throw platform::ComError(5, "Invalid procedure call or argument");
    const int hi = digit(pair[0]);
    const int lo = digit(pair[1]);
    const int value = hi * 16 + lo;
    if (hi < 0 || hi > 255 || lo < 0 || lo > 255 || value < 0 || value > 255)
        throw platform::ComError(6, "Overflow");
    return static_cast<std::uint8_t>(value);
}

std::int16_t SplitText(const QString& text, const QString& separator, QStringList& list)
{
    if (text.isEmpty())
        return 0;
    if (separator.isEmpty())
        return -1;
    QStringList parts;
    qsizetype from = 0;
    std::int16_t count = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        if (count == 32767)
            return -1;
        parts << text.mid(from, at - from);
        ++count;
        from = at + separator.size();
    }
    if (from < text.size())
        parts << text.mid(from);
    list = parts;
    return count;
}

double DateFromHours(std::int32_t hours)
{
    if (hours == 0)
        return 0;
    if (hours < 0 && hours % 24 != 0)
        return 0;
    const QDateTime now = QDateTime::currentDateTime();
    return mrv::brennix::toDayNumber(now) + hours / 24 + (hours % 24) / 24.0;
}

QByteArray CamBackgroundBytes(std::uint8_t state)
{
    const char* name = "CVBACK";
    if (state == 1)
        name = "CVBACKNV";
    else if (state == 2)
        name = "CVBACKNC";
    return mdl_ResJPG::ResourceBytes(QString::fromLatin1(name));
}

void GetComctlVersion() { gComctlVersion = 60; }

std::uint8_t ComctlVersion() { return gComctlVersion; }

} // namespace mrv::client::gbl_funcs
