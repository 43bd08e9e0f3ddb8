#include "Quillon/C_LiLin.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {
namespace {

// The channel of an image request: p_nm, the first for 0.
QString imageChannel(std::uint8_t p_nm) { return dec(p_nm == 0 ? 1 : p_nm); }

QString width(const QString& resolution) { return resolution.section(u'x', 0, 0); }

} // namespace

C_LiLin::C_LiLin()
    : VideoServerForms(QStringLiteral("LILIN"), 0, AddressRule::AsSet, GenerationLet::AddsOne)
{
}

QString C_LiLin::second(const char* path) const
{
    return apiGeneration() == 2 ? BaseURL() + QLatin1String(path) : QString();
}

// ---------------------------------------------------------------- streams

QString C_LiLin::H264ConnectionString(std::uint8_t, bool Unicast, std::uint8_t p_Res, std::uint8_t, std::uint8_t,
    std::uint8_t p_TVStd, std::int32_t, std::int32_t)
{
    const QString w = width(resolution(p_Res, p_TVStd));
    QString word;
    if (w == u"352")
        word = QStringLiteral("cif");
    else if (w == u"720")
        word = QStringLiteral("480p");
    else if (w == u"1280")
        word = QStringLiteral("720p");
    else if (w == u"1920")
        word = QStringLiteral("1080p");
    return streamAddress(streamScheme(Unicast), true) + "/rtsph264" + word + "?forcecodec=h264";
}

namespace {

// The MJPEG and image word of a resolution; a 720-wide one is "480p" only
// below the model's last resolution.
QString imageWord(const QString& w, bool belowLast)
{
    if (w == u"160" || w == u"176")
        return QStringLiteral("qsif");
    if (w == u"320" || w == u"352")
        return QStringLiteral("sif");
    if (w == u"640" || w == u"704")
        return QStringLiteral("full");
    if (w == u"720")
        return belowLast ? QStringLiteral("480p") : QStringLiteral("full");
    if (w == u"1280")
        return QStringLiteral("720p");
    if (w == u"1920")
        return QStringLiteral("1080p");
    return {};
}

} // namespace

QString C_LiLin::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t,
    std::uint8_t p_TVStd)
{
    if (p_Fs == 0)
        return {};
    const QString value = resolution(p_Res, p_TVStd);
    QString format;
    if (!value.isEmpty()) {
        const QString word = imageWord(width(value), p_Res != 255 && p_Res + 1 < ResNum());
        // A resolution the camera has no word for would leave "&fmt=" empty.
        if (word.isEmpty())
            return {};
        format = "&fmt=" + word;
    }
    const int delay = p_Fs == 25 ? 0 : 100 / p_Fs;
    return BaseURL() + "/getimage?camera=" + imageChannel(p_nm) + "&delay=" + dec(delay) + format;
}

QString C_LiLin::SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t, std::uint8_t p_TVStd)
{
    const QString value = resolution(p_Res, p_TVStd);
    const QString word = value.isEmpty() ? QString() : imageWord(width(value), p_Res != 255 && p_Res + 1 < ResNum());
    return BaseURL() + (apiGeneration() == 1 ? "/images" : "/snap") + imageChannel(p_nm) + word;
}

QString C_LiLin::MPEG2ConnectionString(std::uint8_t p_nm, bool Unicast) { return mpeg2Address(p_nm, Unicast); }
QString C_LiLin::AudioParameterString() { return audioParameterRequest(); }
QString C_LiLin::AudioReceiveString() { return audioReceiveRequest(); }
QString C_LiLin::AudioTransmitString() { return audioTransmitRequest(); }
QString C_LiLin::AudioEnabled() { return audioEnabledRequest(); }
QVariant C_LiLin::AudioConnectionTypeString(std::uint8_t p_Level) { return audioLevelWord(p_Level); }

// ------------------------------------------------------ every generation

QString C_LiLin::BrandConectionString() const { return brandParameterRequest(); }
QString C_LiLin::ModelConectionString() const { return BaseURL() + "/server"; }
QString C_LiLin::MACConnectionString() const { return BaseURL() + "/server"; }
QString C_LiLin::GetDateAndTime() { return BaseURL() + "/getclock"; }
QString C_LiLin::SetDateAndTime() { return BaseURL() + clockText("'/setclock?Time='HH:mm:ss':&Date='yyyy/MM/dd"); }
QString C_LiLin::RestartConnectionString() { return BaseURL() + "/axis-cgi/admin/restart.cgi"; }

QString C_LiLin::SetBootPConnectionString() { return bootpOffRequest(); }

QString C_LiLin::MoveToHomeDLock() { return BaseURL() + "/cgi-bin/recordings/captureptz.cgi"; }

// The camera has one output: the code's action switches it.
QString C_LiLin::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    return BaseURL() + "/Set?Func=Doutput&Kind=1&Data=" + (code->on ? "1" : "0");
}

// ------------------------------------------------------------ generation 2

QString C_LiLin::BackLightOn() { return second("/apply.cgi?action=quality_apply&BackLightCompensation=1"); }
QString C_LiLin::BackLightOff() { return second("/apply.cgi?action=quality_apply&BackLightCompensation=0"); }
QString C_LiLin::IrCutFilterOn() { return second("/DayNightMode.cgi?Mode=0"); }
QString C_LiLin::IrCutFilterOff() { return second("/DayNightMode.cgi?Mode=1"); }
QString C_LiLin::IrLightOn() { return second("/apply.cgi?action=ircut_apply&SCHEDULE=1&IRDayNight=0"); }
QString C_LiLin::IrLightOff() { return second("/apply.cgi?action=ircut_apply&SCHEDULE=2&IRDayNight=1"); }
QString C_LiLin::IOInputConnectionString(std::uint8_t) { return second("/io?input=check"); }
QString C_LiLin::GetMotionDetectionLevel(const QString&) { return second("/getalarmmotion"); }

// Storing and deleting name the preset by its number, the digits before "#".
QString C_LiLin::roiset(const QString& p_presetname, bool save) const
{
    const std::int32_t number = presetKey(p_presetname, 32767);
    const QString base = second("/roiset?ROIp_e0&enc=0&res=0&ind=");
    if (base.isEmpty())
        return {};
    return base + dec(number) + (save ? "&save=1&dwell=0" : "&save=0&dwell=0");
}

QString C_LiLin::PTZSetPreset(const QString& p_presetname) { return roiset(p_presetname, true); }
QString C_LiLin::PTZDelPreset(const QString& p_presetname) { return roiset(p_presetname, false); }

QString C_LiLin::PTZGotoPreset(const QString& p_presetname)
{
    const QString base = second("/ptzpreset?camid=");
    return base.isEmpty() ? base : base + dec(cameraNumber()) + "&goto_preset=" + encoded(p_presetname);
}

QVariant C_LiLin::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kFirst[] = {"tilt=-2&pan=-2", "cmd=v1_TU_01", "tilt=-2&pan=2", "cmd=v1_PL_01",
        "HomePosition", "cmd=v1_PR_01", "tilt=2&pan=-2", "cmd=v1_TD_01", "tilt=2&pan=2", "times=down", "times=up"};
    static const char* const kSecond[] = {"rpan=-7&rtilt=7", "rtilt=7", "rpan=7&rtilt=7", "rpan=-7", "home=1",
        "rpan=7", "rpan=-7&rtilt=-7", "rtilt=-7", "rpan=7&rtilt=-7", "rzoom=-7", "rzoom=7"};
    const std::uint8_t g = apiGeneration();
    const char* step = nullptr;
    if (g == 2 && (Dir == -1 || Dir == -2))
        step = "stop=1";
    else if (Dir >= 0 && Dir <= 10 && (g == 1 || g == 2))
        step = g == 1 ? kFirst[Dir] : kSecond[Dir];
    // No step: the request would end in "&" and move nothing.
    if (!step)
        return {};
    return BaseURL() + (g == 1 ? "/cgi/ptz?camid=" : "/control?camid=") + dec(cameraNumber()) + u'&'
        + QLatin1String(step);
}

} // namespace mrv::quillon
