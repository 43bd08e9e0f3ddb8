#include "Quillon/C_Truen.h"

#include "Quillon/Convert.h"

#include <cstdlib>

namespace mrv::quillon {

C_Truen::C_Truen()
    : C_DriverTemplate(QStringLiteral("TRUEN"), 2)
{
}

// One model names its backlight and day/night settings its own way.
bool C_Truen::tcam370() const { return Model() == QLatin1String("TRUEN TCAM-370"); }

QString C_Truen::captureChannel(std::uint8_t p_nm) const
{
    const auto ch = queryChannel(p_nm);
    return dec(ch ? *ch : 1);
}

// ---------------------------------------------------------------- streams

QString C_Truen::SnapShotString(std::uint8_t p_nm, std::uint8_t, std::uint8_t p_comp, std::uint8_t)
{
    return BaseURL() + "/capture/ch" + captureChannel(p_nm) + ".jpg?quality=" + dec(clampQuality(p_comp, 10, 100));
}

QString C_Truen::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return BaseURL() + "/capture/ch" + captureChannel(p_nm) + ".mjpg";
}

// The first stream of a channel carries its sound; the others are "s" streams.
QString C_Truen::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    return streamAddress(streamScheme(Unicast), true) + "/video" + dec(cameraNumber())
        + (streamNumber(p_nm) == 0 ? "+audio1" : "s") + "&forcecodec=h264";
}

// ----------------------------------------------------- pages and states

QString C_Truen::MACConnectionString() const { return BaseURL() + "/httpapi/ReadParam?action=readpage&page=network"; }
QString C_Truen::ModelConectionString() const { return BaseURL() + "/httpapi/ReadParam?action=readpage&page=system"; }
QString C_Truen::GetDateAndTime() { return ModelConectionString(); }
QString C_Truen::PTZGetPresets() { return BaseURL() + "/httpapi/ReadParam?action=readpage&page=ptz"; }

QString C_Truen::CheckVideoStatus()
{
    return BaseURL() + "/httpapi/GetState?action=getinput&GIS_VIDEOLOSS" + dec(cameraNumber()) + "=0";
}

QString C_Truen::IOInputConnectionString(std::uint8_t IOPort)
{
    return BaseURL() + "/httpapi/GetState?action=getinput&GIS_SENSOR" + dec(IOPort) + "=0";
}

QString C_Truen::GetMotionDetectionLevel(const QString& p_windows)
{
    QString window = QStringLiteral("1");
    try {
        parseNumber(p_windows);
        window = encoded(p_windows);
    } catch (const DriverError&) {
        // not a window number: the first window
    }
    return BaseURL() + "/httpapi/GetState?action=getinput&GIS_MOTION" + window + "=0";
}

// ------------------------------------------------ switches, outputs, clock

QString C_Truen::cameraPage(const QString& setting) const
{
    return BaseURL() + "/httpapi/WriteParam?action=writeparam&page=camera&channel=" + dec(cameraNumber()) + u'&'
        + setting;
}

QString C_Truen::BackLightOn() { return cameraPage(tcam370() ? "CAM_P10_BLC=1" : "CAM_VSN_BLCMODE=2"); }
QString C_Truen::BackLightOff() { return cameraPage(tcam370() ? "CAM_P10_BLC=0" : "CAM_VSN_BLCMODE=0"); }
QString C_Truen::IrCutFilterOff() { return cameraPage(tcam370() ? "CAM_P10_DN=1" : "CAM_VSN_DAYNNIGHTENABLE=1"); }
QString C_Truen::IrCutFilterOn() { return cameraPage(tcam370() ? "CAM_P10_DN=0" : "CAM_VSN_DAYNNIGHTENABLE=0"); }

QString C_Truen::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    const int output = code->number + 1;
    QString key;
    if (output >= 1 && output <= 4)
        key = "OUT_ALARM" + dec(output);
    else if (output == 18)
        key = QStringLiteral("OUT_BUZZER");
    else
        return {}; // the camera has no such output
    return BaseURL() + "/httpapi/SetState?action=setoutput&" + key + u'=' + (code->on ? "1" : "0");
}

QString C_Truen::SetDateAndTime()
{
    return BaseURL() + "/httpapi/WriteParam?action=writeparam&page=system&channel=" + dec(cameraNumber())
        + "&SYS_CURRENTTIME=" + clockText("yyyy/MM/dd'%20'HH:mm:ss");
}

QVariant C_Truen::AudioConnectionTypeString(std::uint8_t p_Level) { return audioLevelWord(p_Level); }

// --------------------------------------------------------------------- PTZ

QString C_Truen::ptz(const QString& item) const
{
    return BaseURL() + "/httpapi/SendPTZ?action=sendptz&PTZ_CHANNEL=" + dec(cameraNumber()) + item;
}

QVariant C_Truen::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t)
{
    // Speeds are tenths of the percent values, the direction their signs.
    auto speed = [](std::int16_t v) { return dec(checkedInteger(std::llabs(v)) / 10); };
    QString word;
    if (pan == 0 && tilt == 0)
        word = QStringLiteral("stop");
    else if (pan == 0)
        word = (tilt > 0 ? "up," : "down,") + speed(tilt);
    else {
        word = pan < 0 ? "left" : "right";
        if (tilt != 0)
            word += (tilt > 0 ? "up," : "down,") + speed(pan) + u',' + speed(tilt);
        else
            word += u',' + speed(pan);
    }
    return ptz("&PTZ_MOVE=" + word + "&PTZ_TIMEOUT=5000");
}

QVariant C_Truen::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kWords[] = {"stop", "stop", "leftup", "up", "rightup", "left", "home", "right",
        "leftdown", "down", "rightdown", "zoomout", "zoomin"};
    if (Dir < -2 || Dir > 10)
        return {};
    return ptz("&PTZ_MOVE=" + QLatin1String(kWords[Dir + 2]) + "&PTZ_TIMEOUT=5000");
}

QVariant C_Truen::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
{
    if (!pan.isValid() && !tilt.isValid() && !Zoom.isValid())
        return ptz({});
    auto field = [](const QVariant& v) {
        return v.isValid() ? dec(coordinateNumber(v)) : QStringLiteral("-1");
    };
    return ptz("&PTZ_ABSOLUTEPOSITION=" + field(pan) + u',' + field(tilt) + u',' + field(Zoom) + ",-1");
}

QString C_Truen::PTZPositionConnectionString() const { return ptz(QStringLiteral("&PTZ_GETPOSITION=0")); }

QString C_Truen::PTZSetPreset(const QString& p_presetname)
{
    return ptz("&PTZ_PRESETSET=" + dec(presetKey(p_presetname)));
}

QString C_Truen::PTZGotoPreset(const QString& p_presetname)
{
    return ptz("&PTZ_PRESETGOTO=" + dec(presetKey(p_presetname)));
}

QString C_Truen::PTZDelPreset(const QString& p_presetname)
{
    return ptz("&PTZ_PRESETCLR=" + dec(presetKey(p_presetname)));
}

} // namespace mrv::quillon
