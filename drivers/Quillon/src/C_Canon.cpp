#include "Quillon/C_Canon.h"

#include "Quillon/Convert.h"

#include "Hawkridge/CHawkridge.h"

#include <cstdlib>
#include <limits>

namespace mrv::quillon {

C_Canon::C_Canon()
    : C_DriverTemplate(QStringLiteral("CANON"), 2)
{
}

QString C_Canon::wv(const QString& path) const { return BaseURL() + "/-wvhttp-01-" + path; }

// ------------------------------------------------------- streams, images

QString C_Canon::SnapShotString(std::uint8_t, std::uint8_t p_Res, std::uint8_t, std::uint8_t p_TVStd)
{
    if (apiGeneration() == 2)
        return wv(QStringLiteral("/GetOneShot"));
    const QString r = resolution(p_Res, p_TVStd, kResolutionOptional);
    return wv("/image.cgi?v=jpg" + (r.isEmpty() ? QString() : u':' + r));
}

QString C_Canon::MJPEGConnectionString(
    std::uint8_t, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t, std::uint8_t p_TVStd)
{
    const QString r = resolution(p_Res, p_TVStd, kResolutionNeedsDefault);
    if (apiGeneration() == 2)
        return wv("/GetOneShot?frame_count=no_limit" + (r.isEmpty() ? QString() : "&image_size=" + r));
    // The frame rate in thousandths of a frame per second.
    return wv("/video.cgi?v=jpg:" + r + "::" + dec(std::int32_t{p_Fs} * 1000));
}

QString C_Canon::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    return streamAddress(streamScheme(Unicast), false) + "/rtpstream/config" + dec(streamNumber(p_nm) + 1)
        + "?forcecodec=h264";
}

QString C_Canon::VideoByProfileConnectionString(std::uint8_t p_nm, bool Unicast, const QString& p_ProfileName)
{
    const auto ch = queryChannel(p_nm);
    const QString path = "/mpeg4/" + (ch ? dec(*ch) + u'/' : QString()) + "media.amp?streamprofile="
        + encoded(p_ProfileName);
    return Unicast ? addressPart("rhttp", false, httpPort()) + path : addressPart("rtpm", true, std::nullopt) + path;
}

// --------------------------------------------------------- device queries

QString C_Canon::BrandConectionString() const { return BaseURL() + "/cgi-bin/admin/getparam.cgi?root.BRAND.BRAND"; }

QString C_Canon::ModelConectionString() const
{
    if (apiGeneration() == 1)
        return BaseURL() + "/cgi-bin/admin/getparam.cgi?root.Image1.Type";
    return wv(QStringLiteral("/info.cgi"));
}

QString C_Canon::MACConnectionString() const
{
    if (apiGeneration() == 2)
        return BaseURL() + "/cgi-bin/admin/getparam.cgi?root.Network.MacAddress";
    return BaseURL() + "/admin/params.html";
}

QString C_Canon::RestartConnectionString() { return BaseURL() + "/cgi-bin/admin/restart.cgi"; }

QString C_Canon::SetBootPConnectionString()
{
    return BaseURL() + "/cgi-bin/admin/setparam.cgi?root.Network.BOOTPEnable=no";
}

QString C_Canon::GetMotionDetectionLevel(const QString&)
{
    return apiGeneration() == 3 ? wv(QStringLiteral("/info.cgi")) : QString();
}

// --------------------------------------------------------------------- PTZ

QVariant C_Canon::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
{
    // The pan item, when there is one, opens the query without "&".
    const auto items = positionItems(pan, tilt, Zoom);
    if (!items)
        return {};
    QString values = *items;
    if (pan.isValid())
        values.remove(0, 1);
    if (apiGeneration() == 2)
        return values.isEmpty() ? wv({}) : wv("/OperateCamera?" + values);
    return wv("/control.cgi?" + dec(cameraNumber()) + u'&' + values);
}

QVariant C_Canon::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t)
{
    if (apiGeneration() == 2)
        return {};
    const std::int16_t p = checkedInteger(pan * 100LL), t = checkedInteger(tilt * 100LL);
    QString q = QString("pan=") + (p > 0 ? "right" : p < 0 ? "left" : "stop");
    q += QString("&tilt=") + (t > 0 ? "up" : t < 0 ? "down" : "stop");
    if (p != 0)
        q += "&pan.speed.dir=" + dec(std::abs(p));
    if (t != 0)
        q += "&tilt.speed.dir=" + dec(std::abs(t));
    return wv("/control.cgi?" + q);
}

QVariant C_Canon::PTZMoveDir(std::int16_t Dir)
{
    if (apiGeneration() == 2) {
        static const char* const kSteps[] = {"p=D-5&t=D+5", "t=D+5", "p=D+5&t=D+5", "p=D-5", "p=0&t=0", "p=D+5",
            "p=D-5&t=D-5", "t=D-5", "p=D+5&t=D-5"};
        return wv("/OperateCamera?" + QString::fromLatin1(Dir >= 0 && Dir <= 8 ? kSteps[Dir] : ""));
    }
    static const char* const kMoves[] = {"zoom=stop", "pan=stop&tilt=stop",
        "pan=left&tilt=up&pan.speed.dir=8000&tilt.speed.dir=6000", "pan=stop&tilt=up&tilt.speed.dir=6000",
        "pan=right&tilt=up&pan.speed.dir=8000&tilt.speed.dir=6000", "pan=left&tilt=stop&pan.speed.dir=8000",
        "pan=0&tilt=0&pan.speed.dir=8000&tilt.speed.dir=6000", "pan=right&tilt=stop&pan.speed.dir=8000",
        "pan=left&tilt=down&pan.speed.dir=8000&tilt.speed.dir=6000", "pan=stop&tilt=down&tilt.speed.dir=6000",
        "pan=right&tilt=down&pan.speed.dir=8000&tilt.speed.dir=6000", "zoom=Wide", "zoom=Tele"};
    return wv("/control.cgi?" + QString::fromLatin1(Dir >= -2 && Dir <= 10 ? kMoves[Dir + 2] : ""));
}

QVariant C_Canon::PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h)
{
    // The clicked point as a share of the picture, -100..100 from its centre.
    const std::int32_t px = w > 0 ? toLong(X * 200.0 / w) : 0;
    const std::int32_t ty = h > 0 ? toLong(Y * 200.0 / h) : 0;
    return wv("/OperateCameraOnScreen?pan=" + dec(px) + "&tilt=" + dec(ty));
}

QString C_Canon::PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar)
{
    const hawkridge::CHawkridge& rec = modelRecord();
    const std::int64_t max = rec.MaxZOOM(), min = rec.MinZOOM();
    // Without a zoom range there is no point of the bar to go to.
    if (max <= min)
        return {};
    if (p_Bar == 0)
        throw DriverError("zoom bar of length 0");
    const std::int64_t range = max - min + 1;
    const std::int16_t scaled = toInteger(static_cast<double>(p_Coor) / p_Bar * static_cast<double>(range));
    const std::int64_t zm = max - scaled;
    if (zm > std::numeric_limits<std::int32_t>::max() || zm < std::numeric_limits<std::int32_t>::min())
        throw DriverError("zoom value out of range");
    return wv("/OperateCamera?zoom=" + dec(zm));
}

QString C_Canon::PTZPositionConnectionString() const
{
    return wv(apiGeneration() == 2 ? QStringLiteral("/GetCameraInfo") : QStringLiteral("/info.cgi"));
}

// ------------------------------------------------- I/O, clock, day/night

QString C_Canon::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    if (apiGeneration() == 2)
        return BaseURL() + "/cgi-bin/io/output.cgi?action=1:"
            + BuildOutputPulsePattern(static_cast<std::uint8_t>(2 * code->number + (code->on ? 0 : 1)));
    return wv("/control.cgi?o." + dec(code->number + 1) + u'=' + (code->on ? "1" : "0"));
}

QString C_Canon::IOOutputConnectionString(std::uint8_t)
{
    return apiGeneration() == 3 ? wv(QStringLiteral("/info.cgi")) : QString();
}

QString C_Canon::IOInputConnectionString(std::uint8_t IOPort)
{
    if (apiGeneration() == 2)
        return BaseURL() + "/cgi-bin/io/input.cgi?check=" + dec(IOPort);
    return wv(QStringLiteral("/info.cgi"));
}

QString C_Canon::GetDateAndTime()
{
    if (apiGeneration() == 1)
        return BaseURL() + "/cgi-bin/admin/getparam.cgi?root.System.ServerDate&root.System.ServerTime";
    return BaseURL() + "/cgi-bin/admin/date.cgi?action=get";
}

QString C_Canon::IrCutFilterOn() { return apiGeneration() == 3 ? wv(QStringLiteral("/control.cgi?dn=0")) : QString(); }
QString C_Canon::IrCutFilterOff() { return apiGeneration() == 3 ? wv(QStringLiteral("/control.cgi?dn=1")) : QString(); }

} // namespace mrv::quillon
