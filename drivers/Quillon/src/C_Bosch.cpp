#include "Quillon/C_Bosch.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {

C_Bosch::C_Bosch()
    : C_DriverTemplate(QStringLiteral("BOSCH"), 2, AddressRule::AsSet, GenerationLet::Ignored)
{
}

QString C_Bosch::command(const char* path) const
{
    return BaseURL() + QLatin1String(path) + "?camera=" + dec(cameraNumber());
}

// ------------------------------------------------------- camera commands

QString C_Bosch::ModelConectionString() const { return BaseURL() + "/getmodel"; }
QString C_Bosch::MACConnectionString() const { return BaseURL() + "/getmac"; }
QString C_Bosch::GetDateAndTime() { return BaseURL() + "/getdate"; }
QString C_Bosch::SetDateAndTime() { return BaseURL() + "/setdate?date=" + clockText("yyyyMMddHHmmss"); }
QString C_Bosch::CheckVideoStatus() { return command("/getvideostatus"); }

// The motion window is a camera number of the handler; anything else asks
// the first.
QString C_Bosch::GetMotionDetectionLevel(const QString& p_windows)
{
    const QString window = digitsOnly(p_windows);
    return BaseURL() + "/getmdalarm?camera=" + (window.isEmpty() ? QStringLiteral("1") : window);
}

QString C_Bosch::RestartConnectionString() { return BaseURL() + "/restart"; }
QString C_Bosch::IOInputConnectionString(std::uint8_t IOPort) { return BaseURL() + "/getinput?input=" + dec(IOPort); }

// The handler counts outputs from 1.
QString C_Bosch::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    return BaseURL() + "/setoutput?output=" + dec(code->number + 1) + "&state=" + (code->on ? "1" : "0");
}

// --------------------------------------------------------------------- PTZ

QVariant C_Bosch::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom)
{
    return command("/continuousptz") + "&pan=" + dec(pan) + "&tilt=" + dec(tilt) + "&zoom=" + dec(Zoom);
}

QVariant C_Bosch::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kWords[] = {"upleft", "up", "upright", "left", "home", "right", "downleft", "down",
        "downright", "wide", "tele"};
    return command("/movedir") + "&dir=" + QLatin1String(Dir >= 0 && Dir <= 10 ? kWords[Dir] : "stop");
}

QVariant C_Bosch::PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h)
{
    return command("/moverel") + "&imagewidth=" + dec(w) + "&imageheight=" + dec(h) + "&center=" + dec(X) + u','
        + dec(Y);
}

QVariant C_Bosch::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
{
    QString out = command("/moveabs");
    const std::pair<const char*, const QVariant*> axes[] = {{"&pan=", &pan}, {"&tilt=", &tilt}, {"&zoom=", &Zoom}};
    for (const auto& [key, value] : axes) {
        // A missing coordinate is -1: keep that axis where it is.
        const auto text = value->isValid() ? coordinateText(*value) : std::optional<QString>(QStringLiteral("-1"));
        if (!text)
            return {};
        out += QLatin1String(key) + encoded(*text);
    }
    return out;
}

QString C_Bosch::PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar)
{
    return command("/zoomrel") + "&zoombar=" + dec(p_Bar) + "&zoom=" + dec(p_Coor);
}

QString C_Bosch::PTZPositionConnectionString() const { return command("/getabs"); }
QString C_Bosch::PTZSetPreset(const QString& p_presetname) { return command("/setpreset") + "&preset=" + encoded(p_presetname); }
QString C_Bosch::PTZDelPreset(const QString& p_presetname) { return command("/delpreset") + "&preset=" + encoded(p_presetname); }
QString C_Bosch::PTZGotoPreset(const QString& p_presetname) { return command("/gotopreset") + "&preset=" + encoded(p_presetname); }
QString C_Bosch::PTZGetPresets() { return command("/getpresets"); }

// ---------------------------------------------------------------- media

// The camera's web server gives the image without the login of the URL.
QString C_Bosch::image(std::uint8_t p_nm, std::uint8_t p_Res, const char* otherSize)
{
    static const char* const kSizes[] = {"S", "M", "L", "XL"};
    const std::uint8_t index = p_Res == 255 ? GetResDef() : p_Res;
    const auto channel = queryChannel(p_nm);
    return addressPart("http", false, httpPort()) + "/snap.jpg?JpegSize="
        + QLatin1String(index <= 3 ? kSizes[index] : otherSize) + "&JpegCam=" + dec(channel ? *channel : 1);
}

QString C_Bosch::SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t, std::uint8_t)
{
    return image(p_nm, p_Res, "");
}

QString C_Bosch::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return image(p_nm, p_Res, "M");
}

// The coder is the stream of the channel, counted from 1; the stream client
// takes the login apart from the URL.
QString C_Bosch::stream(std::uint8_t p_nm, bool Unicast, const char* path, const char* extra) const
{
    const QString query = QLatin1String(path) + "?camera=" + dec(cameraNumber()) + "&coder="
        + dec(streamNumber(p_nm) + 1) + QLatin1String(extra);
    if (Unicast)
        return addressPart("rhttp", false, httpPort()) + query;
    return addressPart("rtpm", false, std::nullopt, false) + query;
}

QString C_Bosch::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    return stream(p_nm, Unicast, "/h264", "");
}

QString C_Bosch::MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t)
{
    return stream(p_nm, Unicast, "/mpeg4", "&videocodec=h263");
}

} // namespace mrv::quillon
