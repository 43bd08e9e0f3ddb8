#include "Quillon/C_ACTi.h"

#include "Quillon/Convert.h"

#include "Hawkridge/CHawkridge.h"

#include <QTimeZone>

#include <cstdlib>

namespace mrv::quillon {

C_ACTi::C_ACTi()
    : C_DriverTemplate(QStringLiteral("ACTI"), 2, AddressRule::AsSet, GenerationLet::Ignored)
{
}

QString C_ACTi::encoder(const char* command) const
{
    return BaseURL() + "/cgi-bin/cmd/encoder?" + QLatin1String(command);
}

// ---------------------------------------------------------------- streams

// A single-channel camera numbers its streams from 1; a video server names
// the selected channel.
QString C_ACTi::stream(std::uint8_t p_nm, bool Unicast, const char* format) const
{
    const std::uint8_t streamIndex = streamNumber(p_nm);
    if (!Unicast)
        return addressPart("rtpm", false, rtspPort(), false);
    const int camera = num() < 2 ? streamIndex + 1 : cameraNumber();
    return addressPart("http", true, rtspPort()) + "/?vfmt=" + QLatin1String(format) + "&camera=" + dec(camera);
}

QString C_ACTi::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    return stream(p_nm, Unicast, "h264");
}

QString C_ACTi::MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t)
{
    return stream(p_nm, Unicast, "mpeg4");
}

QString C_ACTi::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return stream(p_nm, true, "mjpeg");
}

// Models without MJPEG give the first MPEG-4 stream instead of an image.
QString C_ACTi::SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    if (!modelRecord().HasMJPEG())
        return stream(0, true, "mpeg4");
    const QString value = resolution(p_Res, p_TVStd);
    const QString resolution =
        value.isEmpty() ? QString() : "&N=" + encoded(value) + u',' + dec(clampQuality(100 - p_comp, 1, 100));
    const auto channel = queryChannel(p_nm);
    return encoder("SNAPSHOT") + resolution + "&channel=" + dec(channel ? *channel : 1);
}

// --------------------------------------------------------------------- PTZ

QVariant C_ACTi::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kCommands[] = {"ZOOM=STOP", "MOVE=STOP", "MOVE=UPLEFT,5,5", "MOVE=UP,5",
        "MOVE=UPRIGHT,5,5", "MOVE=LEFT,5", "MOVE=HOME", "MOVE=RIGHT,5", "MOVE=DOWNLEFT,5,5", "MOVE=DOWN,5",
        "MOVE=DOWNRIGHT,5,5", "ZOOM=WIDE,5", "ZOOM=TELE,5"};
    // Other codes would send the bare command page.
    if (Dir < -2 || Dir > 10)
        return {};
    return encoder(kCommands[Dir + 2]);
}

// ------------------------------------------------------ inputs and outputs

// The camera has two outputs, one bit each in the output mask.
QString C_ACTi::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code || code->number > 1)
        return {};
    const int mask = code->on ? (code->number == 0 ? 1 : 2) : 0;
    return BaseURL() + "/cgi-bin/cmd/mpeg4?DIO_OUTPUT=0x0" + dec(mask);
}

QString C_ACTi::IOInputConnectionString(std::uint8_t) { return BaseURL() + "/cgi-bin/cmd/mpeg4?DIO_STATUS"; }
QString C_ACTi::IOOutputConnectionString(std::uint8_t IOPort) { return IOInputConnectionString(IOPort); }

// ---------------------------------------------------------- image settings

QString C_ACTi::BackLightOn() { return encoder("VIDEO_BLC_MODE=1"); }
QString C_ACTi::BackLightOff() { return encoder("VIDEO_BLC_MODE=0"); }
QString C_ACTi::IrCutFilterOn() { return encoder("VIDEO_DAYNIGHT_MODE=DAY"); }
QString C_ACTi::IrCutFilterOff() { return encoder("VIDEO_DAYNIGHT_MODE=NIGHT"); }
QString C_ACTi::IrLightOn() { return encoder("VIDEO_DN_IRLED=1"); }
QString C_ACTi::IrLightOff() { return encoder("VIDEO_DN_IRLED=0"); }

// ---------------------------------------------------- clock and identity

QString C_ACTi::GetDateAndTime() { return BaseURL() + "/cgi-bin/cmd/system?DATE_CONFIG"; }

// The camera takes the local clock and the zone's standard offset in whole
// hours; daylight saving time does not change the offset it is told.
QString C_ACTi::SetDateAndTime()
{
    const QDateTime now = localNow();
    const int offsetHours = now.timeZone().standardTimeOffset(now) / 3600;
    const QString zone = (offsetHours < 0 ? u'-' : u'+') + dec(std::abs(offsetHours)).rightJustified(2, u'0');
    return BaseURL() + "/cgi-bin/cmd/system?DATE_CONFIG=1," + now.toString(QStringLiteral("MMdd'0000'yyyy','HH:mm:ss"))
        + u',' + zone;
}

QString C_ACTi::ModelConectionString() const { return BaseURL() + "/cgi-bin/cmd/system?SYSTEM_INFO"; }
QString C_ACTi::MACConnectionString() const { return ModelConectionString(); }
QString C_ACTi::RestartConnectionString() { return BaseURL() + "/cgi-bin/admin/setparam.cgi?reset=0"; }

} // namespace mrv::quillon
