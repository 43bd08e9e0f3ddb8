#include "Quillon/C_Hikvision.h"

#include "Quillon/Convert.h"

#include "Hawkridge/CHawkridge.h"

namespace mrv::quillon {

C_Hikvision::C_Hikvision()
    : C_DriverTemplate(QStringLiteral("HIKVISION"), 2, AddressRule::O3C)
{
}

C_Hikvision::C_Hikvision(QString brandKey, Forms forms)
    : C_DriverTemplate(std::move(brandKey), 2, AddressRule::O3C), forms_(forms)
{
}

// ---------------------------------------------------------------- streams

// Generation 4 names the PSIA channel ID (channel, then the stream counted
// from 1 in two digits); the others the channel path with main or sub.
QString C_Hikvision::stream(std::uint8_t p_nm, const char* scheme, const char* codec, const char* hint) const
{
    const std::uint8_t s = streamNumber(p_nm);
    QString out = streamAddress(scheme, true);
    const std::uint8_t channel = forms_ == Forms::Fixed ? 1 : cameraNumber();
    if (formGeneration() == 4)
        out += "/PSIA/streaming/channels/" + dec(channel) + QStringLiteral("%1").arg(s + 1, 2, 10, QLatin1Char('0'));
    else
        out += "/" + QString::fromLatin1(codec) + "/ch" + QStringLiteral("%1").arg(channel, 2, 10, QLatin1Char('0'))
            + (s == 0 ? "/main" : "/sub") + "/av_stream";
    return out + QLatin1String(hint);
}

QString C_Hikvision::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    return stream(p_nm, streamScheme(Unicast), "h264", "&forcecodec=h264");
}

QString C_Hikvision::MPEG4ConnectionString(
    std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return stream(p_nm, streamScheme(Unicast), "mpeg4", "");
}

QString C_Hikvision::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return stream(p_nm, "rtsp", "mjpeg", "&forcecodec=mjpeg");
}

QString C_Hikvision::SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    try {
        const hawkridge::CHawkridge& rec = modelRecord();
        if (forms_ == Forms::Fixed || rec.HasMJPEG()) {
            const QString value = resolution(p_Res, p_TVStd, kSnapshotResolution);
            const qsizetype x = value.indexOf(u'x');
            if (x < 0)
                return {};
            return command("/Streaming/channels/" + dec(p_nm == 0 ? 1 : p_nm)
                + "/picture?snapShotImageType=JPEG&videoResolutionWidth=" + value.left(x)
                + "&videoResolutionHeight=" + value.mid(x + 1));
        }
        // The stream fallbacks choose their own picture size.
        if (rec.HasMPEG4())
            return MPEG4ConnectionString(p_nm, true, p_Res, 25, p_comp, p_TVStd);
        return H264ConnectionString(p_nm, true, p_Res, 25, p_comp, p_TVStd, 0, 0);
    } catch (const std::exception&) {
        return {};
    }
}

// --------------------------------------------------------------- commands

QString C_Hikvision::command(const QString& text) const
{
    return BaseURL() + (formGeneration() == 5 ? "/ISAPI" : "") + text;
}

QString C_Hikvision::ptzCommand(const QString& text) const
{
    return command(text) + (formGeneration() == 3 ? "&ptzmode=1" : "");
}

QString C_Hikvision::MACConnectionString() const { return command(QStringLiteral("/getmac")); }
QString C_Hikvision::ModelConectionString() const { return command(QStringLiteral("/getmodel")); }

QString C_Hikvision::IOInputConnectionString(std::uint8_t IOPort) { return command("/getinput?port=" + dec(IOPort)); }

QString C_Hikvision::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    return command("/setoutput?port=" + dec(code->number + 1) + "&state=" + (code->on ? "1" : "0"));
}

QString C_Hikvision::GetMotionDetectionLevel(const QString&)
{
    return command(QStringLiteral("/Event/notification/alertStream"));
}

QVariant C_Hikvision::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom)
{
    return ptzCommand("/continuousptz?camera=" + dec(cameraNumber()) + "&pan=" + dec(pan) + "&tilt=" + dec(tilt)
        + "&zoom=" + dec(Zoom));
}

QVariant C_Hikvision::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kTexts[] = {"pan=-50&tilt=50", "pan=0&tilt=50", "pan=50&tilt=50", "pan=-50&tilt=0",
        "pan=0&tilt=0", "pan=50&tilt=0", "pan=-50&tilt=-50", "pan=0&tilt=-50", "pan=50&tilt=-50", "zoom=-50",
        "zoom=50"};
    const char* text = Dir >= 0 && Dir <= 10 ? kTexts[Dir] : "pan=0&tilt=0&zoom=0";
    return ptzCommand("/continuousptz?camera=" + dec(cameraNumber()) + u'&' + QLatin1String(text));
}

QVariant C_Hikvision::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
{
    const bool none = !pan.isValid() && !tilt.isValid() && !Zoom.isValid();
    const auto items = positionItems(pan, tilt, Zoom);
    if (!items)
        return {};
    return ptzCommand((none ? "/clicktocenter?camera=" : "/setposition?camera=") + dec(cameraNumber()) + *items);
}

QString C_Hikvision::PTZPositionConnectionString() const
{
    return ptzCommand("/getposition?camera=" + dec(cameraNumber()));
}

QString C_Hikvision::PTZGetPresets() { return ptzCommand("/getpresets?camera=" + dec(cameraNumber())); }

QString C_Hikvision::PTZGotoPreset(const QString& p_presetname)
{
    return ptzCommand("/gotopreset?camera=" + dec(cameraNumber()) + "&id=" + dec(presetKey(p_presetname)));
}

QString C_Hikvision::PTZSetPreset(const QString& p_presetname)
{
    try {
        return ptzCommand("/setpreset?camera=" + dec(cameraNumber()) + "&id=" + dec(presetKey(p_presetname))
            + "&name=" + presetName(p_presetname));
    } catch (const std::exception&) {
        return {};
    }
}

QString C_Hikvision::PTZDelPreset(const QString& p_presetname)
{
    return ptzCommand("/delpreset?camera=" + dec(cameraNumber()) + "&id=" + dec(presetKey(p_presetname)));
}

QVariant C_Hikvision::AudioConnectionTypeString(std::uint8_t p_Level) { return audioLevelWord(p_Level); }

} // namespace mrv::quillon
