#include "Quillon/C_Sony.h"

#include "Quillon/Convert.h"

#include "Hawkridge/CHawkridge.h"

#include <cmath>

namespace mrv::quillon {

C_Sony::C_Sony()
    : C_DriverTemplate(QStringLiteral("SONY"), 0)
{
}

// ------------------------------------------------------------ shared parts

QString C_Sony::channelSuffix() const
{
    return modelRecord().NumOfCams() > 1 ? "&ChannelNO=" + dec(nm()) : QString();
}

QString C_Sony::encoderPart(std::uint8_t stream) const
{
    return modelRecord().Encoders() > 1 ? dec(stream + 1) : QString();
}

QString C_Sony::imageSuffix() const { return ",image" + dec(nm()); }

QString C_Sony::pnmChannel(const char* key, std::uint8_t p_nm) const
{
    return modelRecord().NumOfCams() > 1 ? QLatin1String(key) + dec(p_nm == 0 ? 1 : p_nm) : QString();
}

// Streams go over the camera's HTTP port: tunnelled RTSP through the relay
// when there is one, multicast straight to the camera.
QString C_Sony::unicastHead() const { return addressPart("rhttp", true, httpPort()); }
QString C_Sony::multicastHead() const { return addressPart("rtpm", true, httpPort(), false); }

// ------------------------------------------------------- streams, images

QString C_Sony::SnapShotString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t)
{
    if (apiGeneration() == 5) {
        const int digit = p_nm & 15;
        return BaseURL() + "/oneshotimage" + dec(digit == 0 ? 1 : digit);
    }
    return BaseURL() + pnmChannel("/CH", p_nm) + "/oneshotimage.jpg";
}

QString C_Sony::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t p_Fs, std::uint8_t, std::uint8_t)
{
    const std::uint8_t s = streamNumber(p_nm);
    switch (apiGeneration()) {
    case 3:
        return BaseURL() + "/command/image.cgi?speed=" + dec(p_Fs) + pnmChannel("&ChannelNO=", p_nm);
    case 5:
        return BaseURL() + "/image" + dec(cameraNumber());
    case 4:
    case 6:
        return BaseURL() + "/image" + encoderPart(s);
    default:
        return BaseURL() + (modelRecord().HasMPEG4() ? "/mjpeg" : "/image") + "?speed=" + dec(p_Fs);
    }
}

QString C_Sony::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    const std::uint8_t s = streamNumber(p_nm);
    const std::uint8_t v = apiGeneration();
    if (v == 4 || v == 5 || v == 6) {
        const QString path = "/image" + (v == 5 ? dec(cameraNumber()) : encoderPart(s)) + u'?';
        return Unicast ? unicastHead() + path + "videocodec=h264"
                       : multicastHead() + path + "UdpMode=multicast&videocodec=h264";
    }
    return Unicast ? unicastHead() + "/h264" : multicastHead() + "/h264?UdpMode=multicast&videocodec=h264";
}

QString C_Sony::MPEG4ConnectionString(
    std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    const std::uint8_t s = streamNumber(p_nm);
    switch (apiGeneration()) {
    case 3:
        return addressPart(Unicast ? "rhttp" : "rtpm", true, httpPort()) + "/command/image.cgi"
            + pnmChannel("?ChannelNO=", p_nm);
    case 4:
    case 6:
        return Unicast ? unicastHead() + "/image" + encoderPart(s)
                       : multicastHead() + "/image" + encoderPart(s) + "?UdpMode=multicast";
    default:
        return Unicast ? unicastHead() + "/mpeg4" : multicastHead() + "/mpeg4?UdpMode=multicast";
    }
}

QString C_Sony::AudioReceiveString() { return BaseURL() + "/audio"; }

// --------------------------------------------------------------- inquiries

QString C_Sony::BrandConectionString() const { return BaseURL() + "/command/inquiry.cgi?inq=system"; }

QString C_Sony::ModelConectionString() const
{
    return BaseURL() + "/command/inquiry.cgi?inq=" + (apiGeneration() == 1 ? "sysinfo" : "system");
}

QString C_Sony::MACConnectionString() const { return BaseURL() + "/command/inquiry.cgi?inq=network"; }
QString C_Sony::PTZPositionConnectionString() const { return BaseURL() + "/command/inquiry.cgi?inq=ptzf"; }
QString C_Sony::IOInputConnectionString(std::uint8_t) { return BaseURL() + "/command/inquiry.cgi?inq=sensor"; }

QString C_Sony::GetMotionDetectionLevel(const QString&)
{
    const bool newer = apiGeneration() == 5 || apiGeneration() == 6;
    return BaseURL() + "/command/inquiry.cgi?inq=" + (newer ? "alarmout" : "alarmoutstatus");
}

QString C_Sony::PTZGetPresets() { return BaseURL() + "/command/inquiry.cgi?inq=presetposition" + channelSuffix(); }

// ------------------------------------------------ switches, restart, clock

QString C_Sony::BackLightOn() { return BaseURL() + "/command/camera.cgi?BLComp=on"; }
QString C_Sony::BackLightOff() { return BaseURL() + "/command/camera.cgi?BLComp=off"; }

QString C_Sony::IrCutFilterOn()
{
    if (apiGeneration() == 5 || apiGeneration() == 6)
        return BaseURL() + "/command/ircf.cgi?IrCutFilterMode=manual&IrCutFilterManual=off";
    return BaseURL() + "/command/camera.cgi?DayNight=off&DayNightMode=manual";
}

QString C_Sony::IrCutFilterOff()
{
    if (apiGeneration() == 5 || apiGeneration() == 6)
        return BaseURL() + "/command/ircf.cgi?IrCutFilterMode=manual&IrCutFilterManual=on";
    return BaseURL() + "/command/camera.cgi?DayNight=on&DayNightMode=manual";
}

QString C_Sony::IrLightOn()
{
    if (apiGeneration() == 5)
        return BaseURL() + "/command/ircf.cgi?IRLedMode=auto&IRLedMaxStrength=4";
    return BaseURL() + "/command/camera.cgi?IRLed=daynight";
}

QString C_Sony::IrLightOff()
{
    if (apiGeneration() == 5)
        return BaseURL() + "/command/ircf.cgi?IRLedMode=off";
    return BaseURL() + "/command/camera.cgi?IRLed=off";
}

QString C_Sony::RestartConnectionString() { return BaseURL() + "/command/main.cgi?System=reboot"; }

QString C_Sony::SetDateAndTime() { return BaseURL() + "/command/etc.cgi?GmTime=" + clockText("yyMMddHHmmss'0'"); }

// --------------------------------------------------------------------- PTZ

QVariant C_Sony::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom)
{
    return BaseURL() + "/command/ptzf.cgi?ContinuousPanTiltZoom=" + dec(pan) + u',' + dec(tilt) + u',' + dec(Zoom)
        + (apiGeneration() == 5 ? imageSuffix() : channelSuffix());
}

QVariant C_Sony::PTZMoveDir(std::int16_t Dir)
{
    if (Dir < -2 || Dir > 10)
        return {};
    if (apiGeneration() == 1) {
        // VISCA: pan-tilt drive at speed 0x0D, home, zoom and the stops.
        static const char* const kVisca[] = {"8101040700FF", "8101060118170303FF", "0202FF", "0302FF", "0102FF",
            "0203FF", "81010604FF", "0103FF", "0201FF", "0301FF", "0101FF", "8101040737FF", "8101040727FF"};
        QString visca = QLatin1String(kVisca[Dir + 2]);
        if (visca.size() == 6)
            visca.prepend(QStringLiteral("810106010D0D"));
        return BaseURL() + "/command/ptzf.cgi?visca=" + visca;
    }
    static const char* const kMoves[] = {"ptzf.cgi?move=stop,zoom", "ptzf.cgi?move=stop,motor",
        "ptzf.cgi?move=up-left,0", "ptzf.cgi?move=up,0", "ptzf.cgi?move=up-right,0", "ptzf.cgi?move=left,0",
        "presetposition.cgi?HomePos=ptz-recall", "ptzf.cgi?move=right,0", "ptzf.cgi?move=down-left,0",
        "ptzf.cgi?move=down,0", "ptzf.cgi?move=down-right,0", "ptzf.cgi?move=wide,0", "ptzf.cgi?move=tele,0"};
    return BaseURL() + "/command/" + QLatin1String(kMoves[Dir + 2])
        + (apiGeneration() == 5 ? imageSuffix() : channelSuffix());
}

QVariant C_Sony::PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t, std::int16_t)
{
    return BaseURL() + "/command/ptzf.cgi?AreaZoom=" + dec(X) + u',' + dec(Y) + ",0,0" + channelSuffix();
}

QVariant C_Sony::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
{
    const bool v5 = apiGeneration() == 5;
    QString query = !v5 && modelRecord().NumOfCams() > 1 ? "?ChannelNO=" + dec(nm()) : QString();
    if (!pan.isValid() && !tilt.isValid() && !Zoom.isValid())
        return BaseURL() + "/command/ptzf.cgi" + query;
    // Four hexadecimal digits each; a short value is written in 16-bit two's
    // complement, anything wider does not fit the request.
    auto coordinate = [](const QVariant& v) -> QString {
        if (!v.isValid())
            return QStringLiteral("0000");
        const std::int32_t n = coordinateNumber(v);
        const bool shortValue = v.typeId() == QMetaType::Short;
        if (n > 65535 || (n < 0 && !(shortValue && n >= -32768)))
            throw DriverError("coordinate does not fit four hexadecimal digits");
        return hexField(n, 16, 4);
    };
    query += (query.isEmpty() ? u'?' : u'&');
    query += "AbsolutePTZF" + (v5 ? "Image" + dec(nm()) : QString()) + u'=' + coordinate(pan) + u','
        + coordinate(tilt) + u',' + coordinate(Zoom) + ",0000";
    return BaseURL() + "/command/ptzf.cgi" + query;
}

QString C_Sony::PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar)
{
    // Only a point on the bar is a zoom position.
    if (p_Bar <= 0 || p_Coor < 0 || p_Coor > p_Bar)
        return {};
    const double q = static_cast<double>(p_Coor) / static_cast<double>(p_Bar);
    if (apiGeneration() == 5) {
        const auto v = static_cast<std::int64_t>(std::trunc(q * 768.0)) + 256;
        return BaseURL() + "/command/ptzf.cgi?AbsoluteZoomImage" + dec(nm()) + u'=' + hexField(v, 32, 4) + ",24";
    }
    const auto v = static_cast<std::int64_t>(std::trunc(q * 31184.0));
    return BaseURL() + "/command/ptzf.cgi?AbsoluteZoom=" + hexField(v, 32, 4) + channelSuffix();
}

QString C_Sony::PTZSetPreset(const QString& p_presetname)
{
    return BaseURL() + "/command/presetposition.cgi?PresetSet=" + dec(presetKey(p_presetname)) + u','
        + presetName(p_presetname) + (apiGeneration() == 6 ? ",off" : "");
}

QString C_Sony::PTZDelPreset(const QString& p_presetname)
{
    return BaseURL() + "/command/presetposition.cgi?PresetClear=" + dec(presetKey(p_presetname)) + channelSuffix();
}

QString C_Sony::PTZGotoPreset(const QString& p_presetname)
{
    const std::int32_t number = presetKey(p_presetname);
    if (apiGeneration() == 1) {
        // The VISCA memory byte holds presets 1 to 256 only.
        if (number < 1 || number > 256)
            return {};
        return BaseURL() + "/command/ptzf.cgi?visca=8101043F02" + hexField(number - 1, 8, 2) + "FF";
    }
    if (apiGeneration() == 6)
        return BaseURL() + "/command/presetposition.cgi?PresetCall=" + dec(number) + ",24";
    return BaseURL() + "/command/presetposition.cgi?PresetCall=" + dec(number) + channelSuffix();
}

} // namespace mrv::quillon
