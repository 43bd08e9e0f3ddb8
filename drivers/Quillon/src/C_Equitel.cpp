#include "Quillon/C_Equitel.h"

#include "Quillon/Convert.h"
#include "Quillon/UrlGrammar.h"

namespace mrv::quillon {

C_Equitel::C_Equitel()
    : CgiBinForms(QStringLiteral("EQUITEL"), 2, AddressRule::AsSet, GenerationLet::AddsOne)
{
}

// ---------------------------------------------------------------- streams

QString C_Equitel::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t p_comp,
    std::uint8_t)
{
    const std::uint8_t stream = streamNumber(p_nm);
    if (apiGeneration() == 1)
        return addressPart("rhttp", true, httpPort()) + "/downstream.cgi?vfmt=mjpeg";
    const std::uint8_t cam = cameraNumber();
    const QString channel = num() > 1 && cam <= num() ? dec(cam - 1) : QStringLiteral("0");
    return BaseURL() + (stream == 2 ? "/video2.mjpg" : "/video.mjpg") + "?channel=" + channel + "&quality="
        + dec(clampQuality(5 - p_comp / 20, 1, 5));
}

// The camera serves RTSP on 554 only, and not through the relay.
QString C_Equitel::MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t)
{
    const QString session = streamNumber(p_nm) == 1 ? QStringLiteral("/s=2") : QStringLiteral("/s=1");
    return addressPart(Unicast ? "rtpu" : "rtpm", true, url::kRtspPort, false) + session + (Unicast ? "" : "/m");
}

QString C_Equitel::SnapShotString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return addressPart("rtpu", true, url::kRtspPort) + "/s=1";
}

// --------------------------------------------------------------------- PTZ

QVariant C_Equitel::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom)
{
    return BaseURL() + "/continuousptz?camera=" + dec(cameraNumber()) + "&pan=" + dec(pan) + "&tilt=" + dec(tilt)
        + "&zoom=" + dec(Zoom);
}

QVariant C_Equitel::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kWords[] = {"upleft", "up", "upright", "left", "home", "right", "downleft", "down",
        "downright", "wide", "tele"};
    const char* word = Dir >= 0 && Dir <= 10 ? kWords[Dir] : "stop";
    return BaseURL() + "/movedir?camera=" + dec(cameraNumber()) + "&dir=" + QLatin1String(word);
}

QVariant C_Equitel::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
{
    const auto parts = coordinateItems({{"x", &pan}, {"y", &tilt}, {"z", &Zoom}});
    if (!parts)
        return {};
    return BaseURL() + (apiGeneration() <= 2 ? "/cgi-bin/camctrl.cgi" : "/cgi-bin/viewer/camctrl.cgi") + "?cam="
        + dec(cameraNumber()) + *parts;
}

QString C_Equitel::PTZZoomRel(std::int16_t, std::int16_t p_Bar) { return BaseURL() + "/cgi-bin/camctrl.cgi?zoom=" + dec(p_Bar); }

QString C_Equitel::PTZSetPreset(const QString& p_presetname)
{
    return BaseURL() + "/setpreset?camera=" + dec(cameraNumber()) + "&preset=" + encoded(p_presetname);
}

QString C_Equitel::PTZGotoPreset(const QString& p_presetname)
{
    return BaseURL() + "/gotopreset?camera=" + dec(cameraNumber()) + "&preset=" + encoded(p_presetname);
}

QString C_Equitel::PTZDelPreset(const QString& p_presetname)
{
    return BaseURL() + (apiGeneration() <= 2 ? "/cgi-bin/admin/preset.cgi" : "/cgi-bin/operator/preset.cgi")
        + "?channel=" + dec(cameraNumber()) + "&delpos=" + encoded(p_presetname);
}

QString C_Equitel::PTZGetPresets() { return BaseURL() + "/cgi-bin/admin/getparam.cgi?camctrl&channel=" + dec(cameraNumber()); }

QString C_Equitel::PTZPositionConnectionString() const
{
    return BaseURL() + "/cgi-bin/admin/getparam.cgi?camctrl&channel=" + dec(cameraNumber());
}

// ------------------------------------------------- outputs, clock, identity

QString C_Equitel::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    return BaseURL() + "/cgi-bin/dido/setdo.cgi?do" + dec(code->number) + u'=' + (code->on ? "1" : "0");
}

QString C_Equitel::IOInputConnectionString(std::uint8_t IOPort)
{
    return BaseURL() + "/cgi-bin/dido/getdi.cgi?di" + dec(IOPort);
}

QString C_Equitel::GetDateAndTime() { return systemClockGet(); }

QString C_Equitel::SetDateAndTime()
{
    return systemClockSet();
}

QString C_Equitel::RestartConnectionString() { return BaseURL() + "/cgi-bin/admin/setparam.cgi?reset=0"; }

// The command interface answers on the camera's default port.
QString C_Equitel::ModelConectionString() const { return addressPart("http", true, std::nullopt) + "/command.cgi?GNAM"; }
QString C_Equitel::MACConnectionString() const { return addressPart("http", true, std::nullopt) + "/command.cgi?GMAC"; }

} // namespace mrv::quillon
