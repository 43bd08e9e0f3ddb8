#include "Quillon/C_Onvif.h"

#include "Quillon/Convert.h"

#include <cmath>
#include <cstdlib>

namespace mrv::quillon {

C_Onvif::C_Onvif()
    : C_DriverTemplate(QStringLiteral("ONVIF"), 2, AddressRule::O3C)
{
}

QString C_Onvif::stream(std::uint8_t p_nm, const char* scheme, const char* hint) const
{
    return streamAddress(scheme, true) + "/onvifvideo?profile=" + dec(streamNumber(p_nm)) + QLatin1String(hint)
        + "&httpport=" + dec(httpPort());
}

QString C_Onvif::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    return stream(p_nm, streamScheme(Unicast), "&forcecodec=h264");
}

QString C_Onvif::MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t)
{
    return stream(p_nm, streamScheme(Unicast), "");
}

QString C_Onvif::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return stream(p_nm, "rtsp", "&forcecodec=mjpeg");
}

QString C_Onvif::SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    return H264ConnectionString(p_nm, true, p_Res, 25, p_comp, p_TVStd, 0, 0);
}

QString C_Onvif::ptz(const char* command) const
{
    return BaseURL() + QLatin1String(command) + dec(cameraNumber());
}

QVariant C_Onvif::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom)
{
    // Percent speeds become the 0..255 scale of the move requests.
    auto scale = [](std::int16_t v) {
        return static_cast<std::int16_t>(std::trunc(static_cast<double>(checkedInteger(v * 255LL)) / 100.0));
    };
    std::int16_t p = scale(pan), t = scale(tilt);
    const std::int16_t z = scale(Zoom);
    // Heads that move one axis at a time take the stronger of the two.
    static const char* const kSingleAxis[] = {"JVS JVS-H411", "JVS JVS-H510", "MRV QC836-HD", "MRV QC947-HD"};
    bool single = false;
    for (const char* m : kSingleAxis)
        single = single || Model() == QLatin1String(m);
    if (single && pan != 0 && tilt != 0) {
        if (std::abs(pan) >= std::abs(tilt))
            t = 0;
        else
            p = 0;
    }
    return ptz("/continuousptz?camera=") + "&pan=" + dec(p) + "&tilt=" + dec(t) + "&zoom=" + dec(z);
}

QVariant C_Onvif::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kTexts[] = {"zoom=0", "pan=0&tilt=0", "pan=-125&tilt=125", "pan=0&tilt=125",
        "pan=125&tilt=125", "pan=-125&tilt=0", "pan=0&tilt=0", "pan=125&tilt=0", "pan=-125&tilt=-125",
        "pan=0&tilt=-125", "pan=125&tilt=-125", "zoom=-125", "zoom=125"};
    if (Dir < -2 || Dir > 10)
        return {};
    return ptz("/continuousptz?camera=") + u'&' + QLatin1String(kTexts[Dir + 2]);
}

QString C_Onvif::PTZGetPresets() { return ptz("/getpresets?camera="); }

QString C_Onvif::PTZSetPreset(const QString& p_presetname)
{
    try {
        return ptz("/setpreset?camera=") + "&name=" + encoded(p_presetname);
    } catch (const std::exception&) {
        return {};
    }
}

QString C_Onvif::PTZGotoPreset(const QString& p_presetname)
{
    return ptz("/gotopreset?camera=") + "&token=" + encoded(p_presetname);
}

QString C_Onvif::PTZDelPreset(const QString& p_presetname)
{
    return ptz("/delpreset?camera=") + "&token=" + encoded(p_presetname);
}

QString C_Onvif::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    return BaseURL() + "/setoutput?output=" + dec(code->number) + "&state=" + (code->on ? "1" : "0");
}

QString C_Onvif::MACConnectionString() const { return BaseURL() + "/getmac"; }
QString C_Onvif::ModelConectionString() const { return BaseURL() + "/getmodel"; }

QVariant C_Onvif::AudioConnectionTypeString(std::uint8_t p_Level) { return audioLevelWord(p_Level); }

} // namespace mrv::quillon
