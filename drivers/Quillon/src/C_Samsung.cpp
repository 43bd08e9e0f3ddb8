#include "Quillon/C_Samsung.h"

#include "Quillon/Convert.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

namespace mrv::quillon {
namespace {

C_Samsung::Sleeper& sleeperOverride()
{
    static C_Samsung::Sleeper sleeper;
    return sleeper;
}

void waitBeforeStop()
{
    const auto& sleeper = sleeperOverride();
    if (sleeper)
        sleeper(C_Samsung::kStopWait);
    else
        std::this_thread::sleep_for(C_Samsung::kStopWait);
}

// p_comp on the camera's 1..20 compression scale.
int compressionLevel(std::uint8_t p_comp) { return std::clamp(p_comp * 20 / 100, 1, 20); }

} // namespace

void C_Samsung::setSleeper(Sleeper sleeper) { sleeperOverride() = std::move(sleeper); }

C_Samsung::C_Samsung()
    : C_DriverTemplate(QStringLiteral("SAMSUNG"), 2, AddressRule::AsSet, GenerationLet::AddsOne)
{
}

// ---------------------------------------------------------------- streams

QString C_Samsung::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    const std::uint8_t stream = streamNumber(p_nm);
    const QString host = streamAddress(streamScheme(Unicast), false);
    const QString multicast = Unicast ? QString() : QStringLiteral("/multicast");
    switch (apiGeneration()) {
    case 2: // RTP straight, without RTSP
        return streamAddress(Unicast ? "rtpu" : "rtpm", false) + (Unicast ? "/h264unicast" : "/h264multicast")
            + "?forcecodec=h264";
    case 3:
        return host + "/profile" + dec(stream + 2) + "/media.smp?forcecodec=h264";
    case 5: case 7:
        return host + multicast + "/profile" + dec(stream + 2) + "/media.smp?forcecodec=h264";
    case 6:
        return host + multicast + "/profile" + dec(stream + 1) + "/media.smp?forcecodec=h264";
    case 4:
        return host + "/h264/media.smp?forcecodec=h264";
    default:
        return {};
    }
}

QString C_Samsung::MPEG4ConnectionString(std::uint8_t, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t)
{
    const std::uint8_t g = apiGeneration();
    const QString host = streamAddress(streamScheme(Unicast), false);
    if (g == 2)
        return streamAddress(Unicast ? "rtpu" : "rtpm", false) + (Unicast ? "/mpeg4unicast" : "/mpeg4multicast");
    if (g == 4)
        return host + "/mpeg4/media.smp";
    if (g == 3 || (g == 5 && Unicast))
        return host + "/profile3/media.smp";
    if (g == 5)
        return host + "/multicast/profile2/media.smp";
    return {};
}

// The display name of the resolution, lower case, as the generation 2 pages
// take it; "" when there is none.
QString C_Samsung::resolutionName(std::uint8_t p_Res, std::uint8_t p_TVStd)
{
    const auto entry = resolutionEntry(p_Res, p_TVStd, kResolutionLeftOut);
    return entry ? encoded(GetResName(*entry, p_TVStd).toLower()) : QString();
}

// "&resolution=" and the index of p_Res; "" when the model has no default
// to stand for 255.
QString C_Samsung::stillResolution(std::uint8_t p_Res)
{
    const auto entry = resolutionEntry(p_Res, 0, kResolutionLeftOut);
    return entry ? "&resolution=" + dec(*entry) : QString();
}

QString C_Samsung::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
    std::uint8_t p_TVStd)
{
    const std::uint8_t stream = streamNumber(p_nm);
    switch (apiGeneration()) {
    case 2: {
        const QString channel = p_nm != 0 && num() > 1 && p_nm <= num() ? dec(p_nm) : QStringLiteral("1");
        const QString name = resolutionName(p_Res, p_TVStd);
        return BaseURL() + "/public/video.cgi?ch=" + channel + (name.isEmpty() ? QString() : "&resolution=" + name)
            + "&fps=" + dec(p_Fs);
    }
    case 3: case 5:
        return BaseURL() + "/cgi-bin/video.cgi?msubmenu=mjpg&profile=1" + stillResolution(p_Res) + "&compression="
            + dec(compressionLevel(p_comp)) + "&frate=" + dec(p_Fs);
    case 4:
        return BaseURL() + "/cgi-bin/video.cgi?msubmenu=mjpg";
    case 6: case 7:
        return streamAddress("rtsp", false) + "/profile" + dec(stream + 1) + "/media.smp?forcecodec=mjpeg";
    default:
        return {}; // the bare address is no stream
    }
}

// The SNP-3430H and the SNP-3371 group take no resolution or compression in
// their image request.
bool C_Samsung::namesSnapshotPlainly() const
{
    const QString m = Model();
    return m == u"SAMSUNG SNP-3430H" || m == u"SAMSUNG SNP-3371" || m == u"SAMSUNG SNP-3371H"
        || m == u"SAMSUNG SNP-3371TH";
}

QString C_Samsung::SnapShotString(std::uint8_t, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    switch (apiGeneration()) {
    case 2: {
        const QString name = resolutionName(p_Res, p_TVStd);
        return BaseURL() + "/public/stw.cgi?function=getImage" + (name.isEmpty() ? QString() : "&resolution=" + name);
    }
    case 3: case 4: case 5: case 6:
        if (namesSnapshotPlainly())
            return BaseURL() + "/cgi-bin/video.cgi?msubmenu=jpg";
        return BaseURL() + "/cgi-bin/video.cgi?msubmenu=jpg" + stillResolution(p_Res) + "&compression="
            + dec(compressionLevel(p_comp));
    case 7:
        return BaseURL() + "/stw-cgi/video.cgi?msubmenu=snapshot&action=view";
    default:
        return {};
    }
}

QString C_Samsung::SetMulticastConf(std::int32_t p_ProfileID, const QString& p_Address, std::int32_t p_VideoPort,
    std::int32_t p_TTL, std::int32_t, std::int32_t)
{
    if (!cgiGeneration() || !isMulticastLiteral(p_Address))
        return {};
    return BaseURL() + "/stw-cgi/media.cgi?msubmenu=videoprofile&action=update&Profile=" + dec(p_ProfileID)
        + "&RTPMulticastEnable=True&RTPMulticastAddress=" + encoded(p_Address) + "&RTPMulticastPort="
        + dec(p_VideoPort) + "&RTPMulticastTTL=" + dec(p_TTL);
}

// ------------------------------------------------------------------ lights

QString C_Samsung::cameraSetting(const char* setting) const
{
    if (!cgiGeneration())
        return {};
    return BaseURL() + "/cgi-bin/system.cgi?msubmenu=camera&action=apply&" + QLatin1String(setting);
}

namespace {
bool snp3430h(const QString& model) { return model == u"SAMSUNG SNP-3430H"; }
} // namespace

QString C_Samsung::BackLightOn() { return cameraSetting(snp3430h(Model()) ? "expos.backlight=1" : "blc=1"); }
QString C_Samsung::BackLightOff() { return cameraSetting(snp3430h(Model()) ? "expos.backlight=0" : "blc=0"); }
QString C_Samsung::IrCutFilterOn() { return cameraSetting(snp3430h(Model()) ? "expos.daynight=1" : "daynight=0"); }
QString C_Samsung::IrCutFilterOff() { return cameraSetting(snp3430h(Model()) ? "expos.daynight=2" : "daynight=1"); }
QString C_Samsung::IrLightOn() { return cameraSetting("ir=1"); }
QString C_Samsung::IrLightOff() { return cameraSetting("ir=0"); }

// -------------------------------------------------------- identity, clock

namespace {
const char* const kDeviceInfo = "/stw-cgi/system.cgi?msubmenu=deviceinfo&action=view";
const char* const kAbout = "/cgi-bin/about.cgi?msubmenu=about&action=view2";
} // namespace

QString C_Samsung::ModelConectionString() const
{
    const std::uint8_t g = apiGeneration();
    if (g == 2)
        return BaseURL() + "/public/stw.cgi?function=profile&ModelName";
    if (g == 7)
        return BaseURL() + kDeviceInfo;
    return cgiGeneration() ? BaseURL() + kAbout : QString();
}

QString C_Samsung::MACConnectionString() const
{
    const std::uint8_t g = apiGeneration();
    if (g == 2)
        return BaseURL() + "/public/stw.cgi?function=profile&MacAddress";
    if (g == 7)
        return BaseURL() + kDeviceInfo;
    return cgiGeneration() ? BaseURL() + "/cgi-bin/basic.cgi?msubmenu=ip&action=view" : QString();
}

QString C_Samsung::GetFirmwareVersion()
{
    if (apiGeneration() == 7)
        return BaseURL() + kDeviceInfo;
    return cgiGeneration() ? BaseURL() + kAbout : QString();
}

QString C_Samsung::GetHardwareVersion() { return GetFirmwareVersion(); }
QString C_Samsung::GetSerialNumber() { return GetFirmwareVersion(); }

QString C_Samsung::GetDateAndTime()
{
    if (apiGeneration() == 2)
        return BaseURL() + "/public/stw.cgi?function=timeGet";
    return cgiGeneration() ? BaseURL() + "/cgi-bin/system.cgi?msubmenu=date&action=view" : QString();
}

QString C_Samsung::SetDateAndTime()
{
    const std::uint8_t g = apiGeneration();
    if (g == 2)
        return BaseURL()
            + clockText("'/public/stw.cgi?function=timeSet&year='yyyy'&month='MM'&day='dd'&hour='HH'&min='mm");
    if (g == 7)
        return BaseURL()
            + clockText("'/stw-cgi/system.cgi?msubmenu=date&action=set&SyncType=Manual&Year='yyyy'&Month='MM"
                        "'&Day='dd'&Hour='HH'&Minute='mm'&Second='ss");
    if (cgiGeneration())
        return BaseURL()
            + clockText("'/cgi-bin/system.cgi?msubmenu=date&action=apply&sync_type=2&year='yyyy'&mon='MM'&day='dd"
                        "'&hour='HH'&min='mm'&sec='ss");
    return {};
}

QString C_Samsung::RestartConnectionString()
{
    if (apiGeneration() == 2)
        return BaseURL() + "/public/stw.cgi?function=systemReboot";
    return cgiGeneration() ? BaseURL() + "/cgi-bin/system.cgi?msubmenu=reset&action=reset&status=ok" : QString();
}

QString C_Samsung::GetMotionDetectionLevel(const QString&)
{
    return cgiGeneration() ? BaseURL() + "/cgi-bin/control.cgi?msubmenu=motion&action=monitor" : QString();
}

QString C_Samsung::SetLayout(const QString& p_text)
{
    return cgiGeneration() ? BaseURL() + "/stw-cgi/image.cgi?msubmenu=overlay&action=set&Title=" + encoded(p_text)
                           : QString();
}

// ------------------------------------------------------ inputs and outputs

QString C_Samsung::IOInputConnectionString(std::uint8_t IOPort)
{
    if (apiGeneration() == 2)
        return BaseURL() + "/public/stw.cgi?function=digitalInTypeGet" + (IOPort == 1 ? QString() : "&no=" + dec(IOPort));
    return cgiGeneration() ? BaseURL() + "/cgi-bin/control.cgi?msubmenu=input&action=check" : QString();
}

// The camera counts outputs from 1; "H" switches one on.
QString C_Samsung::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    const QString number = dec(code->number + 1);
    const char* state = code->on ? "H" : "L";
    if (apiGeneration() == 2)
        return BaseURL() + "/public/stw.cgi?function=digitalOutSet&no=" + number + "&active=" + state;
    if (cgiGeneration())
        return BaseURL() + "/cgi-bin/control.cgi?msubmenu=output&action=" + number + u':' + state;
    return {};
}

// ---------------------------------------------------------------- presets

QString C_Samsung::PTZSetPreset(const QString& p_presetname)
{
    const QString number = dec(presetKey(p_presetname));
    if (number.isEmpty())
        return {};
    if (apiGeneration() == 2)
        return BaseURL() + "/public/stw.cgi?function=ptz&setpreset=" + number;
    return ptzGeneration() ? BaseURL() + "/cgi-bin/ptz.cgi?savepresetno=" + number : QString();
}

QString C_Samsung::PTZGotoPreset(const QString& p_presetname)
{
    const QString number = dec(presetKey(p_presetname));
    if (number.isEmpty())
        return {};
    if (apiGeneration() == 2)
        return BaseURL() + "/public/stw.cgi?function=ptz&preset=" + number + "&ptspeed=5";
    return ptzGeneration() ? BaseURL() + "/cgi-bin/ptz.cgi?movepresetno=" + number : QString();
}

QString C_Samsung::PTZDelPreset(const QString& p_presetname)
{
    const QString number = dec(presetKey(p_presetname));
    if (number.isEmpty() || !ptzGeneration())
        return {};
    return BaseURL() + "/cgi-bin/ptz.cgi?deletepresetno=" + number;
}

// --------------------------------------------------------------------- PTZ

QString C_Samsung::PTZPositionConnectionString() const
{
    return ptzGeneration() ? BaseURL() + "/cgi-bin/ptz.cgi?query=ptz" : QString();
}

QVariant C_Samsung::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
{
    if (!ptzGeneration())
        return {};
    const auto items = coordinateItems({{"pan", &pan}, {"tilt", &tilt}, {"zoom", &Zoom}});
    if (!items)
        return {};
    return BaseURL() + "/cgi-bin/ptz.cgi?move=absmove" + *items;
}

QVariant C_Samsung::ptzCommand(const QString& first, const QString& second) const
{
    // An empty command would send the bare request prefix.
    if (apiGeneration() == 2)
        return second.isEmpty() ? QVariant() : QVariant(BaseURL() + "/public/stw.cgi?function=ptz&" + second);
    if (ptzGeneration())
        return first.isEmpty() ? QVariant() : QVariant(BaseURL() + "/cgi-bin/ptz.cgi?" + first);
    return {};
}

namespace {

struct MoveWords {
    const char* first;
    const char* second;
};

// Direction codes 0..10: the "/cgi-bin/" move and the "/public/" move.
constexpr MoveWords kMoves[] = {
    {"mode=ptz&move=leftup", "move=uleft"}, {"mode=ptz&move=up", "move=up"},
    {"mode=ptz&move=rightup", "move=uright"}, {"mode=ptz&move=left", "move=left"}, {nullptr, nullptr},
    {"mode=ptz&move=right", "move=right"}, {"mode=ptz&move=leftdown", "move=dleft"},
    {"mode=ptz&move=down", "move=down"}, {"mode=ptz&move=rightdown", "move=dright"},
    {"zoom=out", "zoom=0"}, {"zoom=in", "zoom=1"},
};

} // namespace

QVariant C_Samsung::PTZMoveDir(std::int16_t Dir)
{
    if (Dir == -1 || Dir == -2) {
        waitBeforeStop();
        return ptzCommand(Dir == -2 ? "zoom=stop&speed=3" : "mode=ptz&move=stop&speed=3", "stop=1");
    }
    if (Dir == 4)
        return ptzCommand("move=absmove&pan=0&tilt=0&zoom=1&speed=3", {});
    if (Dir < 0 || Dir > 10)
        return {};
    const bool zoom = Dir >= 9;
    return ptzCommand(QLatin1String(kMoves[Dir].first) + "&speed=3",
                      QLatin1String(kMoves[Dir].second) + (zoom ? "&zfspeed=3" : "&ptspeed=5"));
}

QVariant C_Samsung::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom)
{
    // Sector limits in eighths of this pi.
    constexpr double P = 3.141592658;
    int code = -1; // stop
    if (pan == 0) {
        code = tilt > 0 ? 1 : (tilt < 0 ? 7 : -1);
    } else {
        double a = std::atan(static_cast<double>(tilt) / pan);
        if (pan < 0)
            a = a >= 0 ? a - P : a + P;
        if (a > -P / 8 && a <= P / 8)
            code = 5;
        else if (a > P / 8 && a <= 3 * P / 8)
            code = 2;
        else if (a > 3 * P / 8 && a <= 5 * P / 8)
            code = 1;
        else if (a > 5 * P / 8 && a <= 7 * P / 8)
            code = 0;
        else if (a > -7 * P / 8 && a <= -5 * P / 8)
            code = 6;
        else if (a > -5 * P / 8 && a <= -3 * P / 8)
            code = 7;
        else if (a > -3 * P / 8 && a <= -P / 8)
            code = 8;
        else
            code = 3;
    }
    const double m = std::min(std::sqrt(double(pan) * pan + double(tilt) * tilt), 100.0);
    int speed = static_cast<int>(std::nearbyint(m * 6 / 100));
    if (speed == 0) {
        if (Zoom == 0) {
            code = -1;
        } else {
            speed = static_cast<int>(std::nearbyint(checkedInteger(std::llabs(Zoom) * 3) / 100.0 + 1));
            code = Zoom > 0 ? 10 : 9;
        }
    }
    if (code == -1) {
        waitBeforeStop();
        return ptzCommand(QStringLiteral("mode=ptz&move=stop"), QStringLiteral("stop=1"));
    }
    const bool zoom = code >= 9;
    return ptzCommand(QLatin1String(kMoves[code].first) + "&speed=" + dec(speed),
                      QLatin1String(kMoves[code].second) + (zoom ? "&zfspeed=" : "&ptspeed=") + dec(speed));
}

} // namespace mrv::quillon
