#include "Quillon/C_IndigoVision.h"

#include "Quillon/Convert.h"

#include <cmath>

namespace mrv::quillon {

C_IndigoVision::C_IndigoVision()
    : C_DriverTemplate(QStringLiteral("INDIGOVISION"), 2, AddressRule::O3C)
{
}

QString C_IndigoVision::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t,
    std::uint8_t, std::uint8_t, std::int32_t, std::int32_t)
{
    const std::uint8_t s = streamNumber(p_nm);
    return streamAddress(streamScheme(Unicast), true) + "/h264" + (s == 0 ? QString() : "_" + dec(s + 1))
        + "&forcecodec=h264";
}

QString C_IndigoVision::MJPEGConnectionString(
    std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return streamAddress("rtsp", true) + "/jpeg&forcecodec=mjpeg";
}

QString C_IndigoVision::SnapShotString(
    std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    return H264ConnectionString(p_nm, true, p_Res, 25, p_comp, p_TVStd, 0, 0);
}

// --------------------------------------------------------------------- PTZ

QString C_IndigoVision::ptz(const QString& query) const { return BaseURL() + "/cgi-bin/com/ptz.cgi?" + query; }

QVariant C_IndigoVision::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom)
{
    return ptz("continuouspantiltmove=" + dec(pan) + u',' + dec(tilt) + "&continuouszoommove=" + dec(Zoom));
}

QVariant C_IndigoVision::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kTexts[] = {"continuouszoommove=0", "continuouspantiltmove=0,0",
        "continuouspantiltmove=-50,50", "continuouspantiltmove=0,50", "continuouspantiltmove=50,50",
        "continuouspantiltmove=-50,0", "continuouspantiltmove=home", "continuouspantiltmove=50,0",
        "continuouspantiltmove=-50,-50", "continuouspantiltmove=0,-50", "continuouspantiltmove=50,-50",
        "continuouszoommove=-10", "continuouszoommove=10"};
    if (Dir < -2 || Dir > 10)
        return {};
    return ptz(QLatin1String(kTexts[Dir + 2]));
}

QVariant C_IndigoVision::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
{
    const auto query = positionItems(pan, tilt, Zoom);
    if (!query || query->isEmpty())
        return {};
    return ptz(*query);
}

QString C_IndigoVision::PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar)
{
    try {
        if (p_Bar == 0)
            return {};
        std::int16_t ratio = checkedInteger(static_cast<long long>(
            std::trunc(static_cast<double>(p_Coor) / static_cast<double>(p_Bar) * 20.0)));
        if (ratio == 0)
            ratio = 1;
        return BaseURL() + "/cgi-bin/ptz_HD.cgi?zoomratio=" + dec(ratio);
    } catch (const std::exception&) {
        return {};
    }
}

QString C_IndigoVision::PTZSetPreset(const QString& p_presetname)
{
    try {
        return BaseURL() + "/cgi-bin/setpre.cgi?index=" + dec(presetKey(p_presetname)) + "&name="
            + presetName(p_presetname);
    } catch (const std::exception&) {
        return {};
    }
}

QString C_IndigoVision::PTZGotoPreset(const QString& p_presetname)
{
    return BaseURL() + "/cgi-bin/gopreset.cgi?num=" + dec(presetKey(p_presetname));
}

QString C_IndigoVision::PTZDelPreset(const QString& p_presetname)
{
    return BaseURL() + "/cgi-bin/deletepreset.cgi?num=" + dec(presetKey(p_presetname));
}

QString C_IndigoVision::PTZGetPresets() { return BaseURL() + "/cgi-bin/ret.cgi"; }

// ------------------------------------------- lights, I/O, clock, identity

QString C_IndigoVision::BackLightOn() { return BaseURL() + "/cgi-bin/camctrl.cgi?backlight_num=1"; }
QString C_IndigoVision::BackLightOff() { return BaseURL() + "/cgi-bin/camctrl.cgi?backlight_num=0"; }
QString C_IndigoVision::IrCutFilterOn() { return BaseURL() + "/cgi-bin/camctrl.cgi?ir_choice=2"; }
QString C_IndigoVision::IrCutFilterOff() { return BaseURL() + "/cgi-bin/camctrl.cgi?ir_choice=1"; }

QString C_IndigoVision::IOInputConnectionString(std::uint8_t IOPort)
{
    return BaseURL() + "/cgi-bin/io/input.cgi?check=" + dec(IOPort);
}

QString C_IndigoVision::IOOutputConnectionString(std::uint8_t IOPort)
{
    return BaseURL() + "/cgi-bin/io/output.cgi?check=" + dec(IOPort);
}

QString C_IndigoVision::ActivationConnectionString(const QString& dev)
{
    // The action word says on or off; the pattern of the model makes it so.
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    return BaseURL() + "/cgi-bin/io/output.cgi?action=" + dec(code->number + 1) + u':'
        + BuildOutputPulsePattern(code->on ? 0 : 1);
}

QString C_IndigoVision::GetDateAndTime() { return BaseURL() + "/cgi-bin/admin/date.cgi?action=get"; }

QString C_IndigoVision::SetDateAndTime()
{
    return BaseURL() + "/cgi-bin/admin/date.cgi?action=set" + clockText(kClockQuery);
}

QString C_IndigoVision::GetMotionDetectionLevel(const QString& p_windows)
{
    return BaseURL() + "/cgi-bin/admin/eventdata.cgi?action=monitor&group=Motion"
        + (p_windows == "0" ? QString() : encoded(p_windows));
}

QString C_IndigoVision::MACConnectionString() const { return BaseURL() + "/cgi-bin/ret.cgi"; }
QString C_IndigoVision::ModelConectionString() const { return BaseURL() + "/cgi-bin/ret.cgi"; }

QVariant C_IndigoVision::AudioConnectionTypeString(std::uint8_t p_Level) { return audioLevelWord(p_Level); }

} // namespace mrv::quillon
