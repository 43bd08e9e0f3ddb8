#include "Quillon/C_3S.h"

#include "Quillon/Convert.h"
#include "Quillon/modFuncs.h"

#include <cstdlib>

namespace mrv::quillon {

C_3S::C_3S()
    : C_Axis(QStringLiteral("3S"), 1)
{
}

// ------------------------------------------------------- streams, images

QString C_3S::image(std::uint8_t p_nm, const char* type) const
{
    const auto ch = queryChannel(p_nm);
    return BaseURL() + "/image.cgi?camera=" + dec(ch ? *ch : 1) + "&type=" + QLatin1String(type);
}

QString C_3S::SnapShotString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return image(p_nm, "single");
}

QString C_3S::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return image(p_nm, "motion");
}

// "/cam<n>/<codec>[-<stream>]": tunnelled over HTTP, or multicast on the RTSP
// port; the camera asks for no login on them.
QString C_3S::cameraStream(std::uint8_t p_nm, bool Unicast, const char* codec) const
{
    const std::uint8_t s = streamNumber(p_nm);
    const QString path = "/cam" + dec(cameraNumber()) + u'/' + QLatin1String(codec) + (s ? u'-' + dec(s) : QString());
    return Unicast ? addressPart("rhttp", false, httpPort()) + path
                   : addressPart("rtpm", false, rtspPort()) + path + "/multicast";
}

QString C_3S::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    return cameraStream(p_nm, Unicast, "h264");
}

QString C_3S::MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t)
{
    return cameraStream(p_nm, Unicast, "mpeg4");
}

QString C_3S::ModelConectionString() const { return BaseURL() + "/param.cgi?action=list&group=Brand.ProdFullName"; }
QString C_3S::MACConnectionString() const { return BaseURL() + "/param.cgi?action=list&group=Network.MACAddress"; }

QString C_3S::GetMotionDetectionLevel(const QString&)
{
    return BaseURL() + "/eventdata.cgi?camera=" + dec(cameraNumber()) + "&refreshtime=1000&type=md&format=status";
}

// --------------------------------------------------------------------- PTZ

QVariant C_3S::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t)
{
    // Percent speeds 1..100 become Pelco-P speeds 10..63.
    auto speed = [](std::int16_t v) -> std::int32_t {
        if (v == 0)
            return 0;
        const std::int16_t product = checkedInteger(std::llabs(v) * 85LL);
        const std::int32_t a = toLong(product / 100.0 + 15);
        return toLong(checkedInteger(a * 63LL) / 100.0);
    };
    const int mask = (pan < 0 ? 1 : pan > 0 ? 2 : 0) + (tilt < 0 ? 8 : tilt > 0 ? 4 : 0);
    const bool serialHead = Model().contains(QLatin1String("3S S"), Qt::CaseInsensitive);
    const int address = serialHead ? cameraNumber() - 1 : nm();
    const QString frame = BuildPelcoPFrame(mask, speed(pan), speed(tilt), static_cast<std::uint8_t>(address));
    return BaseURL() + "/ptz.cgi?Autofocus=on&Autoiris=on&camera=" + dec(cameraNumber()) + "&doCmd=" + frame
        + "&comport=" + (serialHead ? "0" : "1");
}

QVariant C_3S::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kWords[] = {"czoom=0", "con_move=stop", "move=upleft", "con_move=up", "move=upright",
        "con_move=left", "con_move=home", "con_move=right", "move=downleft", "con_move=down", "move=downright",
        "czoom=-9999", "czoom=9999"};
    const QString word = Dir >= -2 && Dir <= 10 ? QLatin1String(kWords[Dir + 2]) : QString();
    return BaseURL() + "/ptz.cgi?speed=80&Autofocus=on&Autoiris=on&camera=" + dec(cameraNumber()) + u'&' + word;
}

QVariant C_3S::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant&)
{
    // The head takes no zoom position.
    const auto items = positionItems(pan, tilt, {});
    if (!items)
        return {};
    return BaseURL() + "/ptz.cgi?speed=100&camera=" + dec(cameraNumber()) + *items;
}

QString C_3S::PTZZoomRel(std::int16_t, std::int16_t) { return {}; }

QString C_3S::PTZSetPreset(const QString& p_presetname)
{
    try {
        return BaseURL() + "/ptzconfig.cgi?camera=" + dec(cameraNumber()) + "&serverpresetname="
            + presetName(p_presetname) + "&devicepresetno=" + dec(presetKey(p_presetname)) + "&home=no";
    } catch (const std::exception&) {
        return {};
    }
}

QString C_3S::PTZDelPreset(const QString& p_presetname)
{
    return BaseURL() + "/param.cgi?action=remove&camera=" + dec(cameraNumber()) + "&group=PTZ.PresetPos.P"
        + dec(presetKey(p_presetname)) + ".Pos";
}

QString C_3S::PTZGotoPreset(const QString& p_presetname)
{
    return BaseURL() + "/ptz.cgi?speed=100&Autofocus=on&Autoiris=on&camera=" + dec(cameraNumber())
        + "&gotoserverpresetno=" + dec(presetKey(p_presetname));
}

QString C_3S::PTZGetPresets()
{
    return BaseURL() + "/param.cgi?action=list&camera=" + dec(cameraNumber()) + "&group=PTZ.PresetPos.P*.Pos";
}

// ------------------------------------------------ ports, clock, image

QString C_3S::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    return BaseURL() + "/portctrl.cgi?action=update&out" + dec(code->number + 1) + u'=' + (code->on ? "1" : "0");
}

QString C_3S::IOOutputConnectionString(std::uint8_t IOPort)
{
    return BaseURL() + "/portctrl.cgi?action=list&group=out" + dec(IOPort);
}

QString C_3S::IOInputConnectionString(std::uint8_t IOPort)
{
    return BaseURL() + "/portctrl.cgi?action=list&group=in" + dec(IOPort);
}

QString C_3S::SetDateAndTime() { return BaseURL() + "/date.cgi?action=set" + clockText(kClockQuery); }

QString C_3S::IrLightOn()
{
    return BaseURL() + "/param.cgi?action=update&Sensor.PIR.Mode=manual&Sensor.PIR.ManualStatus=on";
}
QString C_3S::IrLightOff()
{
    return BaseURL() + "/param.cgi?action=update&Sensor.PIR.Mode=manual&Sensor.PIR.ManualStatus=off";
}
QString C_3S::IrCutFilterOn()
{
    return BaseURL()
        + "/param.cgi?action=update&ImageSource.I0.DayNight.Mode=manual&ImageSource.I0.DayNight.ManualStatus=day";
}
QString C_3S::IrCutFilterOff()
{
    return BaseURL()
        + "/param.cgi?action=update&ImageSource.I0.DayNight.Mode=manual&ImageSource.I0.DayNight.ManualStatus=night";
}
QString C_3S::BackLightOn() { return BaseURL() + "/param.cgi?action=update&ImageSource.I0.AE.BacklightEnabled=yes"; }
QString C_3S::BackLightOff() { return BaseURL() + "/param.cgi?action=update&ImageSource.I0.AE.BacklightEnabled=no"; }

} // namespace mrv::quillon
