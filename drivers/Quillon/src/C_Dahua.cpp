#include "Quillon/C_Dahua.h"

#include "Quillon/Convert.h"

#include <cstdlib>
#include <limits>

namespace mrv::quillon {

C_Dahua::C_Dahua()
    : C_DriverTemplate(QStringLiteral("DAHUA"), 2, AddressRule::O3C)
{
}

// ---------------------------------------------------------------- streams

QString C_Dahua::stream(std::uint8_t p_nm, const char* scheme, const char* hint) const
{
    return streamAddress(scheme, true) + "/cam/realmonitor?channel=" + dec(cameraNumber()) + "&subtype="
        + dec(streamNumber(p_nm)) + QLatin1String(hint);
}

QString C_Dahua::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    return stream(p_nm, streamScheme(Unicast), "&forcecodec=h264");
}

QString C_Dahua::MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t)
{
    return stream(p_nm, streamScheme(Unicast), "");
}

QString C_Dahua::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return stream(p_nm, "rtsp", "&forcecodec=mjpeg");
}

QString C_Dahua::SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    return H264ConnectionString(p_nm, true, p_Res, 25, p_comp, p_TVStd, 0, 0);
}

// --------------------------------------------------------------------- PTZ

QString C_Dahua::ptz(const QString& command) const { return BaseURL() + "/cgi-bin/ptz.cgi?" + command; }

QString C_Dahua::stopCommand() const
{
    QString stop = lastPTZCommand_;
    return stop.replace(QStringLiteral("start"), QStringLiteral("stop"));
}

QVariant C_Dahua::move(const QString& command)
{
    if (command.isEmpty())
        return {};
    const QString url = ptz(command);
    lastPTZCommand_ = command;
    return url;
}

QVariant C_Dahua::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t)
{
    if (pan == 0 && tilt == 0)
        return move(stopCommand());
    auto speed = [](std::int16_t v) { return dec(std::abs(checkedInteger(v * 8LL) / 100)); };
    const QString ps = speed(pan), ts = speed(tilt);
    QString code, arg1 = QStringLiteral("0"), arg2;
    if (pan != 0) {
        code = pan > 0 ? "Right" : "Left";
        if (tilt != 0) {
            code += tilt > 0 ? "Up" : "Down";
            arg1 = ts;
        }
        arg2 = ps;
    } else {
        code = tilt > 0 ? "Up" : "Down";
        arg2 = ts;
    }
    return move("action=start&channel=" + dec(nm()) + "&code=" + code + "&arg1=" + arg1 + "&arg2=" + arg2
        + "&arg3=0");
}

QVariant C_Dahua::PTZMoveDir(std::int16_t Dir)
{
    if (Dir == -1 || Dir == -2)
        return move(stopCommand());
    static const char* const kTexts[] = {"&code=LeftUp&arg1=5&arg2=5&arg3=0", "&code=Up&arg1=0&arg2=5&arg3=0",
        "&code=RightUp&arg1=5&arg2=5&arg3=0", "&code=Left&arg1=0&arg2=5&arg3=0", nullptr,
        "&code=Right&arg1=0&arg2=5&arg3=0", "&code=LeftDown&arg1=5&arg2=5&arg3=0", "&code=Down&arg1=0&arg2=5&arg3=0",
        "&code=RightDown&arg1=5&arg2=5&arg3=0", "&code=ZoomWide&arg1=0&arg2=5&arg3=0",
        "&code=ZoomTele&arg1=0&arg2=5&arg3=0"};
    if (Dir < 0 || Dir > 10 || !kTexts[Dir])
        return move({});
    return move("action=start&channel=" + dec(nm()) + QLatin1String(kTexts[Dir]));
}

QString C_Dahua::preset(const char* code, std::int32_t number) const
{
    return ptz("action=start&channel=" + dec(nm()) + "&code=" + QLatin1String(code) + "&arg1=0&arg2=" + dec(number)
        + "&arg3=0");
}

QString C_Dahua::PTZGotoPreset(const QString& p_presetname)
{
    return preset("GotoPreset", presetKey(p_presetname, std::numeric_limits<std::int32_t>::max()));
}

QString C_Dahua::PTZSetPreset(const QString& p_presetname)
{
    return preset("SetPreset", presetKey(p_presetname, std::numeric_limits<std::int32_t>::max()));
}

QString C_Dahua::PTZDelPreset(const QString& p_presetname) { return preset("ClearPreset", presetKey(p_presetname)); }

// ------------------------------------------------ settings, I/O, identity

QString C_Dahua::videoIn(const char* setting) const
{
    return BaseURL() + "/cgi-bin/configManager.cgi?action=setConfig&VideoInOptions[" + dec(nm()) + "]."
        + QLatin1String(setting);
}

QString C_Dahua::BackLightOn() { return videoIn("Backlight=1"); }
QString C_Dahua::BackLightOff() { return videoIn("Backlight=0"); }
QString C_Dahua::IrCutFilterOn() { return videoIn("DayNightColor=0"); }
QString C_Dahua::IrCutFilterOff() { return videoIn("DayNightColor=2"); }

QString C_Dahua::IOInputConnectionString(std::uint8_t) { return BaseURL() + "/cgi-bin/alarm.cgi?action=getInStates"; }
QString C_Dahua::IOOutputConnectionString(std::uint8_t)
{
    return BaseURL() + "/cgi-bin/alarm.cgi?action=getOutStates";
}

QString C_Dahua::GetMotionDetectionLevel(const QString&)
{
    return BaseURL() + "/cgi-bin/eventManager.cgi?action=getEventIndexes&code=VideoMotion";
}

QString C_Dahua::MACConnectionString() const
{
    return BaseURL() + "/cgi-bin/configManager.cgi?action=getConfig&name=Network";
}

QString C_Dahua::ModelConectionString() const
{
    if (apiGeneration() == 2)
        return BaseURL() + "/cgi-bin/magicBox.cgi?action=getDeviceType";
    if (apiGeneration() == 3)
        return BaseURL() + "/api/param.cgi?req=General.Brand.ModelName";
    return {};
}

QVariant C_Dahua::AudioConnectionTypeString(std::uint8_t p_Level) { return audioLevelWord(p_Level); }

} // namespace mrv::quillon
