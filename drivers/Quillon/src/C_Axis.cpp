#include "Quillon/C_Axis.h"

#include "Quillon/Convert.h"
#include "Quillon/UrlGrammar.h"

#include "Hawkridge/CHawkridge.h"

#include <cmath>
#include <limits>

#include <QDateTime>

namespace mrv::quillon {
namespace {

// The one model whose second channel delivers half the picture height.
const QString kHalfHeightModel = QStringLiteral("AXIS M3007 Network Camera");

QString level(std::uint8_t p_comp) { return dec(p_comp & 0x7F); }

} // namespace

C_Axis::C_Axis()
    : ParameterClockForms(QStringLiteral("AXIS"), 2)
{
}

C_Axis::C_Axis(QString brandKey, std::uint8_t apiGeneration)
    : ParameterClockForms(std::move(brandKey), apiGeneration)
{
}

// ---------------------------------------------------------------- streams

QString C_Axis::resolutionPart(std::uint8_t p_Res, std::uint8_t p_TVStd, QString* textOut)
{
    QString text = resolution(p_Res, p_TVStd, kStreamResolution);
    if (!text.isEmpty() && Model() == kHalfHeightModel && nm() == 2) {
        const qsizetype x = text.indexOf(u'x', 0, Qt::CaseInsensitive);
        if (x >= 0) {
            const std::int16_t h = textToInteger(text.mid(x + 1));
            text = text.left(x + 1) + dec(h / 2);
        }
    }
    if (textOut)
        *textOut = text;
    return text.isEmpty() ? QString() : "&resolution=" + text;
}

QString C_Axis::streamHead(bool Unicast) const
{
    // Tunnelled RTSP carries no credentials in its head; the multicast form does.
    return Unicast ? addressPart("rhttp", false, httpPort()) : addressPart("rtpm", true, rtspPort());
}

QString C_Axis::SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    const auto ch = queryChannel(p_nm);
    QString out = BaseURL() + "/axis-cgi/jpg/image.cgi?camera=" + dec(ch ? *ch : 1);
    if (const QString r = resolution(p_Res, p_TVStd, kResolutionOptional); !r.isEmpty())
        out += "&resolution=" + r;
    return out + "&compression=" + level(p_comp);
}

QString C_Axis::MJPEGConnectionString(
    std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    const auto ch = queryChannel(p_nm);
    QString out = BaseURL() + "/axis-cgi/mjpg/video.cgi?camera=" + dec(ch ? *ch : 1);
    out += resolutionPart(p_Res, p_TVStd, nullptr);
    out += apiGeneration() >= 2 ? "&fps=" : "&req_fps=";
    return out + dec(p_Fs) + "&compression=" + level(p_comp);
}

QString C_Axis::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
    std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate, std::int32_t p_GOVLen)
{
    QString out = streamHead(Unicast) + "/axis-media/media.amp?videocodec=h264";
    if (const auto ch = queryChannel(p_nm))
        out += "&camera=" + dec(*ch);
    QString resolution;
    out += resolutionPart(p_Res, p_TVStd, &resolution);
    out += "&fps=" + dec(p_Fs) + "&compression=" + level(p_comp);
    std::int32_t bitrate = p_Bitrate;
    if (bitrate == 0 && (p_comp & 0x80))
        bitrate = GetBitRate(resolution, p_Fs, static_cast<std::uint8_t>(p_comp & 0x7F));
    if (bitrate != 0)
        out += "&videobitrate=" + dec(bitrate) + "&videomaxbitrate=" + dec(bitrate);
    if (p_GOVLen != 0)
        out += "&videokeyframeinterval=" + dec(p_GOVLen);
    else if (p_Fs != 0)
        out += "&videokeyframeinterval=" + dec(2 * p_Fs);
    return out;
}

QString C_Axis::MPEG4ConnectionString(
    std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    const auto ch = queryChannel(p_nm);
    return streamHead(Unicast) + "/mpeg4/" + (ch ? dec(*ch) + u'/' : QString()) + "media.amp";
}

QString C_Axis::VideoByProfileConnectionString(std::uint8_t p_nm, bool Unicast, const QString& p_ProfileName)
{
    const auto ch = queryChannel(p_nm);
    return streamHead(Unicast) + "/mpeg4/" + (ch ? dec(*ch) + u'/' : QString())
        + "media.amp?streamprofile=" + encoded(p_ProfileName);
}

QString C_Axis::MPEG2ConnectionString(std::uint8_t p_nm, bool Unicast)
{
    QString out = Unicast ? addressPart("axmpeghttp", true, httpPort()) : addressPart("axsdp", true, std::nullopt);
    out += "/axis-cgi/mpeg2/video.cgi";
    if (const auto ch = queryChannel(p_nm))
        out += "?camera=" + dec(*ch);
    return out;
}

std::int32_t C_Axis::GetBitRate(const QString& resolution, std::uint8_t p_fps, std::uint8_t lvl)
{
    std::int64_t rate;
    if (lvl < 10)
        rate = 96;
    else if (lvl < 20)
        rate = 64;
    else if (lvl < 30)
        rate = 48;
    else if (lvl <= 100)
        rate = 32;
    else
        return 0;
    std::int64_t f = p_fps / 7 + (p_fps % 7 >= 4 ? 1 : 0);
    if (f == 0)
        f = 1;
    std::int64_t r = rate * f;
    const QStringList parts = resolution.split(u'x');
    if (parts.size() == 2) {
        try {
            const std::int64_t a = std::int64_t { toLong(parseNumber(parts[0])) } * toLong(parseNumber(parts[1]));
            if (a > std::numeric_limits<std::int32_t>::max() || a < std::numeric_limits<std::int32_t>::min())
                return 0;
            std::int64_t g = a / 76800 + (a % 76800 > 38400 ? 1 : 0);
            if (g == 0)
                g = 1;
            r *= g;
        } catch (const DriverError&) {
            return 0;
        }
    }
    if (r > std::numeric_limits<std::int32_t>::max() || r < std::numeric_limits<std::int32_t>::min())
        return 0;
    return static_cast<std::int32_t>(r);
}

// ---------------------------------------------------------- device queries

QString C_Axis::BrandConectionString() const
{
    return BaseURL()
        + (apiGeneration() == 1 ? "/axis-cgi/admin/getparam.cgi?root.BRAND.BRAND"
                                : "/axis-cgi/admin/param.cgi?action=list&group=root.BRAND.BRAND");
}

QString C_Axis::ModelConectionString() const
{
    return BaseURL()
        + (apiGeneration() == 1 ? "/axis-cgi/admin/getparam.cgi?root.BRAND.PRODFULLNAME"
                                : "/axis-cgi/admin/param.cgi?action=list&group=root.BRAND.PRODFULLNAME");
}

QString C_Axis::MACConnectionString() const
{
    // Decided by the model record itself, not by the driver's generation.
    return BaseURL()
        + (modelRecord().HTTPAPIVersion() < 2
                ? "/axis-cgi/admin/getparam.cgi?root.Network.MacAddress"
                : "/axis-cgi/admin/param.cgi?action=list&group=root.Network.eth0.MACAddress");
}

QString C_Axis::CheckVideoStatus()
{
    if (apiGeneration() < 2)
        return {};
    return BaseURL() + "/axis-cgi/view/videostatus.cgi?status=" + dec(cameraNumber());
}

QString C_Axis::GetMotionDetectionLevel(const QString& p_windows)
{
    return BaseURL() + "/axis-cgi/motion/motiondata.cgi?group" +
           (p_windows.isEmpty() ? QString() : u'=' + url::encode(p_windows));
}

QString C_Axis::RestartConnectionString() { return BaseURL() + "/axis-cgi/admin/restart.cgi"; }

QString C_Axis::SetBootPConnectionString()
{
    return BaseURL() + "/axis-cgi/admin/setparam.cgi?root.Network.BOOTPEnable=no";
}

// --------------------------------------------------------------------- PTZ

QString C_Axis::ptz(const QString& query) const { return BaseURL() + "/axis-cgi/com/ptz.cgi?" + query; }

QVariant C_Axis::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
{
    const auto items = positionItems(pan, tilt, Zoom);
    if (!items)
        return {};
    return ptz("speed=100&camera=" + dec(cameraNumber()) + *items);
}

QVariant C_Axis::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom)
{
    return ptz("camera=" + dec(cameraNumber()) + "&continuouspantiltmove=" + dec(pan) + u',' + dec(tilt)
        + "&continuouszoommove=" + dec(Zoom));
}

QVariant C_Axis::PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h)
{
    return ptz("speed=100&camera=" + dec(cameraNumber()) + "&imagewidth=" + dec(w) + "&imageheight=" + dec(h)
        + "&center=" + dec(X) + u',' + dec(Y));
}

QVariant C_Axis::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kWords[]
        = { "move=upleft", "move=up", "move=upright", "move=left", "move=home", "move=right", "move=downleft",
              "move=down", "move=downright", "continuouszoommove=-100", "continuouszoommove=100" };
    QString word;
    if (Dir >= 0 && Dir <= 10)
        word = QString::fromLatin1(kWords[Dir]);
    else if (Dir == -2)
        word = QStringLiteral("continuouszoommove=0");
    // The arrows are steps that the camera ends by itself: the stop of the
    // arrows (-1), like any other code without a move, asks the camera for
    // nothing. A request without a command sent on the query that carries
    // the step would only take the step's place.
    if (word.isEmpty())
        return QVariant();
    return ptz("speed=100&camera=" + dec(cameraNumber()) + u'&' + word);
}

QString C_Axis::PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar)
{
    if (p_Bar == 0)
        throw DriverError("zoom bar of length 0");
    const double zoom = std::trunc(static_cast<double>(p_Coor) / static_cast<double>(p_Bar) * 9999.0);
    return ptz(
        "speed=100&camera=" + dec(cameraNumber()) + "&zoom=" + dec(static_cast<long long>(zoom)) + "&imagerotation=0");
}

QString C_Axis::PTZMoveRelBar(std::int16_t wbar, std::int16_t hbar, float X, float Y)
{
    QString q = "speed=100&camera=" + dec(cameraNumber());
    if (wbar > 0)
        q += "&panbar=" + dec(wbar) + ",horisontal";
    if (hbar > 0)
        q += "&tiltbar=" + dec(hbar) + ",vertical";
    q += "&barcoord=" + dec(toInteger(X)) + u',' + dec(toInteger(Y));
    return ptz(q);
}

QString C_Axis::PTZSetPreset(const QString& p_presetname)
{
    return ptz("camera=" + dec(cameraNumber()) + "&setserverpresetname=" + encoded(p_presetname));
}

QString C_Axis::PTZDelPreset(const QString& p_presetname)
{
    return ptz("camera=" + dec(cameraNumber()) + "&removeserverpresetname=" + encoded(p_presetname));
}

QString C_Axis::PTZGotoPreset(const QString& p_presetname)
{
    return ptz("speed=100&camera=" + dec(cameraNumber()) + "&gotoserverpresetname=" + encoded(p_presetname));
}

QString C_Axis::PTZGetPresets() { return ptz("camera=" + dec(cameraNumber()) + "&query=presetposcam"); }

QString C_Axis::PTZPositionConnectionString() const { return ptz("query=position&camera=" + dec(cameraNumber())); }

QString C_Axis::PTZControlConnectionString() const
{
    return BaseURL()
        + (apiGeneration() == 1 ? "/axis-cgi/admin/getparam.cgi?root.Layout.ptzControlsEnabled"
                                : "/axis-cgi/admin/param.cgi?action=list&group=root.Layout.ptzControlsEnabled");
}

QString C_Axis::MoveToHomeDLock() { return BaseURL() + "/cgi-bin/recordings/captureptz.cgi"; }

// ------------------------------------------------------- I/O, audio, clock

QString C_Axis::ActivationConnectionString(const QString& dev)
{
    // "SOS" pulses the alarm pattern; "nnON"/"nnOFF" pick pattern 2n (+1 for OFF).
    int code;
    if (dev == "SOS") {
        code = 36;
    } else {
        const int n = textToInteger(dev.left(2));
        code = 2 * n + (dev.size() == 4 ? 0 : 1);
        if (code < 0 || code > 255)
            throw DriverError("activation code out of range");
    }
    return BaseURL() + "/axis-cgi/io/output.cgi?action=1:" + BuildOutputPulsePattern(static_cast<std::uint8_t>(code));
}

QString C_Axis::IOOutputConnectionString(std::uint8_t IOPort)
{
    return BaseURL() + "/axis-cgi/io/output.cgi?check=" + dec(IOPort);
}

QString C_Axis::IOInputConnectionString(std::uint8_t IOPort)
{
    return BaseURL() + "/axis-cgi/io/input.cgi?check=" + dec(IOPort);
}

QString C_Axis::AudioEnabled()
{
    return BaseURL()
        + (apiGeneration() == 1 ? "/axis-cgi/admin/getparam.cgi?Comport.OperationMode"
                                : "/axis-cgi/admin/param.cgi?action=list&group=Comport.OperationMode");
}

QString C_Axis::AudioParameterString() { return BaseURL() + "/axis-cgi/audio/getparam.cgi"; }
QString C_Axis::AudioReceiveString() { return BaseURL() + "/axis-cgi/audio/receive.cgi"; }
QString C_Axis::AudioTransmitString() { return BaseURL() + "/axis-cgi/audio/transmit.cgi"; }

QVariant C_Axis::AudioConnectionTypeString(std::uint8_t p_Level) { return audioLevelWord(p_Level); }

QString C_Axis::GetDateAndTime() { return axisClockGet(); }

QString C_Axis::SetDateAndTime() { return axisClockSet(); }

QString C_Axis::IrLightOn()
{
    return BaseURL()
        + (apiGeneration() == 3 ? "/axis-cgi/io/lightcontrol.cgi?action=L1:-100"
                                : "/axis-cgi/com/ptz.cgi?auxiliary=irlamplimiton:30m");
}

QString C_Axis::IrLightOff()
{
    return BaseURL()
        + (apiGeneration() == 3 ? "/axis-cgi/io/lightcontrol.cgi?action=L1:-0"
                                : "/axis-cgi/com/ptz.cgi?auxiliary=irlampoff");
}

QString C_Axis::IrCutFilterOn()
{
    return BaseURL()
        + (PTZ() ? "/axis-cgi/com/ptz.cgi?ircutfilter=on"
                 : "/axis-cgi/operator/param.cgi?action=update&root.ImageSource.I0.DayNight.IrCutFilter=yes");
}

QString C_Axis::IrCutFilterOff()
{
    return BaseURL()
        + (PTZ() ? "/axis-cgi/com/ptz.cgi?ircutfilter=off"
                 : "/axis-cgi/operator/param.cgi?action=update&root.ImageSource.I0.DayNight.IrCutFilter=no");
}

QString C_Axis::BackLightOn()
{
    return BaseURL()
        + (PTZ() ? "/axis-cgi/com/ptz.cgi?camera=1&backlight=on"
                 : "/axis-cgi/operator/param.cgi?action=update&root.ImageSource.I0.Sensor.BacklightCompensation=yes");
}

QString C_Axis::BackLightOff()
{
    return BaseURL()
        + (PTZ() ? "/axis-cgi/com/ptz.cgi?camera=1&backlight=off"
                 : "/axis-cgi/operator/param.cgi?action=update&root.ImageSource.I0.Sensor.BacklightCompensation=no");
}

// ------------------------------------------------------------ edge buffers

QString C_Axis::StartBuffer(const QString& p_BufferName, const QString& p_uri, std::int16_t p_prealarm,
    std::int16_t p_postalarm, std::int16_t p_predelay, std::int16_t p_postdelay)
{
    QString out = BaseURL() + "/axis-cgi/buffer/command.cgi?do=start&buffername=" + encoded(p_BufferName);
    auto item = [&out](const char* name, std::int16_t v) {
        if (v != -1)
            out += u'&' + QString::fromLatin1(name) + u'=' + dec(v);
    };
    item("prealarm", p_prealarm);
    item("postalarm", p_postalarm);
    item("predelay", p_predelay);
    item("postdelay", p_postdelay);
    QString uri = p_uri;
    while (uri.startsWith(u' '))
        uri.remove(0, 1);
    while (uri.endsWith(u' '))
        uri.chop(1);
    // Without a target the camera keeps the images itself, per channel.
    out += uri.isEmpty() ? "&uri=ftp://jpg/" + dec(nm()) + "/image.jpg" : "&uri=" + url::encode(uri);
    return out;
}

QString C_Axis::StopBuffer(const QString& p_BufferName)
{
    return BaseURL() + "/axis-cgi/buffer/command.cgi?do=stop&buffername=" + encoded(p_BufferName);
}

QString C_Axis::ResetBuffer(const QString& p_BufferName)
{
    return BaseURL() + "/axis-cgi/buffer/command.cgi?do=reset&buffername=" + encoded(p_BufferName);
}

QString C_Axis::GetBufferImage(const QString& p_BufferName, const QVariant& p_Index)
{
    QString out = BaseURL() + "/axis-cgi/buffer/command.cgi?do=get&buffername=" + encoded(p_BufferName);
    bool zero = !p_Index.isValid() || p_Index.isNull();
    if (!zero) {
        // Compared as a number, as the index is one; a text that is no number fails.
        zero = parseNumber(p_Index.toString()) == 0.0;
    }
    return out + (zero ? QStringLiteral("&range=all") : "&index=" + encoded(p_Index.toString()));
}

} // namespace mrv::quillon
