#include "camerapages/PtzReplies.h"

#include "mrvclient/gbl_funcs.h"
#include "mrv/makes/CameraMakes.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <limits>

namespace mrv::client::ptz {

std::int32_t HexToDec(const QString& text)
{
    if (text.isEmpty() || text.size() >= 8)
        return 0;
    std::int32_t result = 0;
    std::int32_t weight = 1;
    for (qsizetype i = text.size() - 1; i >= 0; --i) {
        const char16_t c = text[i].unicode();
        int digit = -1;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        if (digit < 0)
            return 0;
        result += weight * digit;
        if (i > 0)
            weight *= 16;
    }
    return result;
}

std::int16_t HexToInt(const QString& text)
{
    const std::int32_t v = HexToDec(text);
    return v > 32767 ? 0 : static_cast<std::int16_t>(v);
}

std::optional<std::int32_t> WholeNumber(const QString& text)
{
    bool ok = false;
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    const double r = std::nearbyint(v);
    if (r < std::numeric_limits<std::int32_t>::min() || r > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(r);
}

namespace {

struct Markers {
    const char* pan;
    const char* tilt;
    const char* zoom;
    const char* separator;
};

// A value the reply holds: nothing when its marker or separator is missing.
std::optional<QString> valueOf(const QString& reply, const QString& marker, const QString& separator)
{
    const qsizetype at = reply.indexOf(marker, 0, Qt::CaseInsensitive);
    if (at < 0 || reply.indexOf(separator, at, Qt::CaseInsensitive) < 0)
        return std::nullopt;
    return mrv::client::gbl_funcs::GetParamAfter(reply, marker, separator);
}

// Present but not a number: 0. Beyond 32 bits: unreadable.
std::optional<std::int32_t> numberOrZero(const QString& value)
{
    bool ok = false;
    QLocale::c().toDouble(value.trimmed(), &ok);
    if (!ok)
        return 0;
    return WholeNumber(value);
}

std::optional<Position> fromMarkers(const QString& reply, const Markers& m, bool unquote)
{
    Position p;
    std::int32_t* out[] = {&p.x, &p.y, &p.z};
    const char* names[] = {m.pan, m.tilt, m.zoom};
    for (int i = 0; i < 3; ++i) {
        std::optional<QString> value = valueOf(reply, QLatin1String(names[i]), QLatin1String(m.separator));
        if (!value)
            return std::nullopt;
        if (unquote)
            value->remove(u'\r').remove(u'"');
        const std::optional<std::int32_t> n = numberOrZero(*value);
        if (!n)
            return std::nullopt;
        *out[i] = *n;
    }
    return p;
}

} // namespace

std::optional<Position> ReadPosition(const QString& brand, int apiVersion, int num, const QString& reply)
{
    using mrv::makes::PositionReply;
    const auto make = mrv::makes::Find(brand.toStdString());
    const PositionReply dialect = make ? make->positionReply : PositionReply::CurrentValue;
    switch (dialect) {
    case PositionReply::PanTiltZoom: return fromMarkers(reply, {"pan", "tilt", "zoom", "="}, false);
    case PositionReply::Camctrl:
        return fromMarkers(reply, {"camctrl,axisx", "camctrl,axisy", "camctrl,osdzoom", "="}, true);
    case PositionReply::PanTiltZoomColon: return fromMarkers(reply, {"pan", "tilt", "zoom", ":"}, false);
    case PositionReply::Panasonic:
        if (apiVersion == 4)
            return fromMarkers(reply, {"PAN", "TILT", "ZOOM", "="}, false);
        break;
    case PositionReply::Canon: return fromMarkers(reply, {"c,1,pan:", "c,1,tilt:", "c,1,zoom:", "="}, false);
    case PositionReply::Truen:
    case PositionReply::Sony: {
        const bool sony = dialect == PositionReply::Sony;
        const QString marker = !sony                ? QStringLiteral("PTZ_CODE_GET_POSITION")
                               : apiVersion == 5    ? QStringLiteral("AbsolutePTZFImage%1").arg(num)
                                                    : QStringLiteral("AbsolutePTZF");
        std::optional<QString> value = valueOf(reply, marker, QStringLiteral("="));
        if (!value)
            return std::nullopt;
        if (sony)
            value = value->section(u'&', 0, 0);
        const QStringList parts = value->split(u',');
        if (parts.size() < 3)
            return std::nullopt;
        Position p;
        std::int32_t* out[] = {&p.x, &p.y, &p.z};
        for (int i = 0; i < 3; ++i) {
            if (sony) {
                *out[i] = HexToDec(parts[i].trimmed());
            } else {
                const std::optional<std::int32_t> n = numberOrZero(parts[i]);
                if (!n)
                    return std::nullopt;
                *out[i] = *n;
            }
        }
        return p;
    }
    case PositionReply::CurrentValue: break;
    }
    return fromMarkers(reply, {"pan_current_value", "tilt_current_value", "zoom_current_value", "="}, false);
}

} // namespace mrv::client::ptz
