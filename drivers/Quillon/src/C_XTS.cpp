#include "Quillon/C_XTS.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {

C_XTS::C_XTS()
    : C_DriverTemplate(QStringLiteral("XTS"), 2)
{
}

QString C_XTS::config(const QString& page) const { return BaseURL() + "/config/" + page; }

QString C_XTS::profile(std::uint8_t p_nm) const { return dec(streamNumber(p_nm) + 1); }

// ---------------------------------------------------------------- streams

QString C_XTS::SnapShotString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return config(QStringLiteral("jpeg.cgi"));
}

QString C_XTS::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return BaseURL() + "/stream/mjpg.cgi?profile=" + profile(p_nm);
}

QString C_XTS::MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t)
{
    return streamAddress(streamScheme(Unicast), true) + "/rtpvideo" + profile(p_nm) + ".sdp";
}

QString C_XTS::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
    std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t, std::int32_t)
{
    return MPEG4ConnectionString(p_nm, Unicast, p_Res, p_Fs, p_comp, p_TVStd) + "?forcecodec=h264";
}

// --------------------------------------------------------------------- PTZ

// The camera's speeds are 60 % of the callers' ones, cut toward zero.
QVariant C_XTS::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom)
{
    auto scaled = [](std::int16_t v) { return dec(checkedInteger(60LL * v) / 100); };
    return config("ptz_move_cont.cgi?pp=" + scaled(pan) + "&tt=" + scaled(tilt) + "&zz=" + scaled(Zoom));
}

// Every step is a continuous move at speed 20; both releases stop.
QVariant C_XTS::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kSteps[] = {"pp=0&tt=0&zz=0", "pp=0&tt=0&zz=0", "pp=-20&tt=20&zz=0", "pp=0&tt=20&zz=0",
        "pp=20&tt=20&zz=0", "pp=-20&tt=0&zz=0", nullptr, "pp=20&tt=0&zz=0", "pp=-20&tt=-20&zz=0", "pp=0&tt=-20&zz=0",
        "pp=20&tt=-20&zz=0", "pp=0&tt=0&zz=-20", "pp=0&tt=0&zz=20"};
    if (Dir == 4)
        return config(QStringLiteral("ptz_home.cgi?go=yes"));
    if (Dir < -2 || Dir > 10)
        return {};
    return config("ptz_move_cont.cgi?" + QLatin1String(kSteps[Dir + 2]));
}

// Set, go and delete name a preset by one key: the text before "#".
QString C_XTS::preset(const QString& p_presetname, const char* action) const
{
    const QString key = p_presetname.section(u'#', 0, 0);
    if (key.isEmpty())
        return {};
    return config("ptz_preset.cgi?name=" + encoded(key) + "&act=" + QLatin1String(action));
}

QString C_XTS::PTZSetPreset(const QString& p_presetname) { return preset(p_presetname, "add"); }
QString C_XTS::PTZGotoPreset(const QString& p_presetname) { return preset(p_presetname, "go"); }
QString C_XTS::PTZDelPreset(const QString& p_presetname) { return preset(p_presetname, "del"); }

// ------------------------------------------------- outputs, pages, clock

// The outputs are counted from 1 on the camera.
QString C_XTS::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    return config("io.cgi?out" + dec(code->number + 1) + u'=' + (code->on ? "on" : "off"));
}

QString C_XTS::IOOutputConnectionString(std::uint8_t) { return config(QStringLiteral("io.cgi")); }
QString C_XTS::IOInputConnectionString(std::uint8_t) { return config(QStringLiteral("io.cgi")); }
QString C_XTS::IrLightOn() { return config(QStringLiteral("led.cgi?ir=on")); }
QString C_XTS::IrLightOff() { return config(QStringLiteral("led.cgi?ir=off")); }
QString C_XTS::MACConnectionString() const { return config(QStringLiteral("info.cgi")); }
QString C_XTS::ModelConectionString() const { return config(QStringLiteral("info.cgi")); }
QString C_XTS::RestartConnectionString() { return config(QStringLiteral("system_reboot.cgi")); }
QString C_XTS::GetDateAndTime() { return config(QStringLiteral("datetime.cgi")); }

// The camera gets the local wall-clock time of this machine.
QString C_XTS::SetDateAndTime()
{
    return config(clockText("'datetime.cgi?method=0&date='yyyy/MM/dd'&time='HH:mm:ss"));
}

} // namespace mrv::quillon
