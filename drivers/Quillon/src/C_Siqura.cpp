#include "Quillon/C_Siqura.h"

#include "Quillon/Convert.h"

#include <cmath>

namespace mrv::quillon {

C_Siqura::C_Siqura()
    : C_DriverTemplate(QStringLiteral("SIQURA"), 2, AddressRule::O3C)
{
}

// Generations 1 and 3 steer and keep presets through "/api/ptz.cgi", the
// others through the "/cgi-bin/" set.
bool C_Siqura::apiForms() const { return apiGeneration() == 1 || apiGeneration() == 3; }

// The streams carry no login: the camera asks for none on them.
QString C_Siqura::stream(std::uint8_t p_nm, bool Unicast, const char* codec) const
{
    const char* scheme = !Unicast ? "rtpm" : (apiGeneration() == 1 ? "rtpu" : "rtsp");
    return streamAddress(scheme, false) + "/VideoInput/" + dec(cameraNumber()) + u'/' + QLatin1String(codec) + u'/'
        + dec(streamNumber(p_nm) + 1);
}

QString C_Siqura::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    return stream(p_nm, Unicast, "h264");
}

QString C_Siqura::MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t)
{
    return stream(p_nm, Unicast, "mpeg4");
}

QString C_Siqura::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    if (apiGeneration() == 1)
        return BaseURL() + "/mjpeg/video.jpg";
    return stream(p_nm, true, "mjpeg") + "&forcecodec=mjpeg";
}

QString C_Siqura::SnapShotString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return BaseURL() + "/video.jpg";
}

QVariant C_Siqura::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom)
{
    return BaseURL() + "/api/ptz.cgi?PTZNumber=1&PanSpeed=" + dec(pan) + "&TiltSpeed=" + dec(tilt) + "&ZoomSpeed="
        + dec(Zoom);
}

QVariant C_Siqura::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kApi[] = {"ZoomSpeed=0", "PanSpeed=0&TiltSpeed=0", "TiltSpeed=70&PanSpeed=-80",
        "TiltSpeed=70", "TiltSpeed=70&PanSpeed=80", "PanSpeed=-80", "GoHome-do", "PanSpeed=80",
        "TiltSpeed=-70&PanSpeed=-80", "TiltSpeed=-70", "TiltSpeed=-70&PanSpeed=80", "ZoomSpeed=-20", "ZoomSpeed=20"};
    if (Dir < -2 || Dir > 10)
        return {};
    if (apiForms())
        return BaseURL() + "/api/ptz.cgi?PTZNumber=1&" + QLatin1String(kApi[Dir + 2]);
    // The CGI set has zoom steps only.
    const char* cgi = Dir == -2 ? "continuouszoommove=0"
        : Dir == 9             ? "continuouszoommove=-10"
        : Dir == 10            ? "continuouszoommove=10"
                               : nullptr;
    if (!cgi)
        return {};
    return BaseURL() + "/cgi-bin/ptz_18x.cgi?" + QLatin1String(cgi);
}

QString C_Siqura::PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar)
{
    if (apiGeneration() != 2)
        return {};
    if (p_Bar == 0)
        throw DriverError("zoom bar of length 0");
    const double ratio = std::trunc(static_cast<double>(p_Coor) / static_cast<double>(p_Bar) * 18.0);
    if (ratio < 0 || ratio > 255)
        throw DriverError("zoom ratio out of range");
    return BaseURL() + "/cgi-bin/ptz_18x.cgi?zoomratio=" + dec(static_cast<long long>(ratio));
}

QString C_Siqura::PTZGotoPreset(const QString& p_presetname)
{
    const QString number = dec(presetKey(p_presetname));
    if (apiForms())
        return BaseURL() + "/api/ptz.cgi?PTZNumber=1&GotoPreset=" + number;
    return BaseURL() + "/cgi-bin/preset.cgi?function=go&num=" + number;
}

QString C_Siqura::PTZSetPreset(const QString& p_presetname)
{
    const QString number = dec(presetKey(p_presetname));
    if (apiForms())
        return BaseURL() + "/api/ptz.cgi?PTZNumber=1&SetPreset=" + number;
    return BaseURL() + "/cgi-bin/preset.cgi?function=set&num=" + number;
}

QString C_Siqura::BackLightOn()
{
    return apiGeneration() == 2 ? BaseURL() + "/cgi-bin/camctrl.cgi?backlight_num=1" : QString();
}
QString C_Siqura::BackLightOff()
{
    return apiGeneration() == 2 ? BaseURL() + "/cgi-bin/camctrl.cgi?backlight_num=0" : QString();
}
QString C_Siqura::IrCutFilterOn()
{
    return apiGeneration() == 2 ? BaseURL() + "/cgi-bin/ir.cgi?ir_choice=2" : QString();
}
QString C_Siqura::IrCutFilterOff()
{
    return apiGeneration() == 2 ? BaseURL() + "/cgi-bin/ir.cgi?ir_choice=1" : QString();
}

QString C_Siqura::IOInputConnectionString(std::uint8_t IOPort)
{
    return BaseURL() + "/api/events.cgi?InputPin:" + dec(IOPort) + "=on&Heartbeat=1";
}

QString C_Siqura::CheckVideoStatus() { return BaseURL() + "/api/events.cgi?VideoSignal:all=on"; }

QString C_Siqura::GetMotionDetectionLevel(const QString&)
{
    return BaseURL() + "/api/events.cgi?MotionEvent:all=on&Heartbeat=1";
}

QString C_Siqura::MACConnectionString() const { return BaseURL() + "/api/param.cgi?req=Network.1.MacAddress"; }
QString C_Siqura::ModelConectionString() const
{
    return BaseURL() + "/api/param.cgi?req=General.Brand.ModelName";
}

QVariant C_Siqura::AudioConnectionTypeString(std::uint8_t p_Level) { return audioLevelWord(p_Level); }

} // namespace mrv::quillon
