#include "Quillon/C_DLink.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {

C_DLink::C_DLink()
    : CgiBinForms(QStringLiteral("DLINK"), 2, AddressRule::AsSet, GenerationLet::AddsOne)
{
}

bool C_DLink::configGeneration() const
{
    const std::uint8_t g = apiGeneration();
    return g == 6 || g == 7 || g == 9;
}

QString C_DLink::config(const char* page) const { return BaseURL() + "/config/" + QLatin1String(page); }

// ---------------------------------------------------------------- streams

// The play/live forms number every stream from 1; the folder forms call the
// first stream of a channel "live.sdp" and keep multi-channel servers'
// channels in folders counted from 0.
QString C_DLink::liveStream(std::uint8_t p_nm, bool Unicast, bool h264) const
{
    const std::uint8_t stream = streamNumber(p_nm);
    const QString suffix = h264 ? QStringLiteral("?forcecodec=h264") : QString();
    const std::uint8_t g = apiGeneration();
    const auto rtsp = [&](const char* scheme, const char* name) {
        return addressPart(scheme, false, rtspPort()) + u'/' + QLatin1String(name) + dec(stream + 1) + ".sdp" + suffix;
    };
    if (g == 6 || g == 7)
        return rtsp(!Unicast ? "rtpm" : (h264 ? "rtsp" : "rtpu"), "play");
    if (g == 9)
        return rtsp(Unicast ? "rtpu" : "rtpm", "live");
    QString folder;
    if (num() > 1 && cameraNumber() <= num())
        folder = dec(cameraNumber() - 1) + u'/';
    const QString live = folder + (stream == 0 ? QStringLiteral("live.sdp") : "live" + dec(stream + 1) + ".sdp") + suffix;
    if (Unicast) {
        const QString tunnel = addressPart("rhttp", false, httpPort()) + u'/';
        if (h264 && g == 10)
            return tunnel + "dgh264.raw?forcecodec=h264";
        if (h264 && g == 11)
            return tunnel + "ipcam/stream.cgi?nowprofileid=" + dec(stream + 1) + "&forcecodec=h264";
        if (!h264 && g == 1)
            return tunnel + folder + "downstream.cgi?vfmt=mpeg4";
        return tunnel + live;
    }
    if (h264)
        return addressPart("rtpm", false, httpPort()) + u'/' + live;
    return addressPart("rtpm", true, std::nullopt) + u'/' + live;
}

QString C_DLink::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    return liveStream(p_nm, Unicast, true);
}

QString C_DLink::MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t)
{
    return liveStream(p_nm, Unicast, false);
}

QString C_DLink::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    const std::uint8_t stream = streamNumber(p_nm);
    const std::uint8_t g = apiGeneration();
    if (g == 1)
        return addressPart("rhttp", true, httpPort()) + "/downstream.cgi?SID=0";
    if (g == 6 || g == 7 || g == 10)
        return BaseURL() + "/video/mjpg.cgi?profileid=" + dec(stream + 1);
    return BaseURL() + "/video" + dec(stream + 1) + ".mjpg";
}

QString C_DLink::SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    QString path;
    switch (apiGeneration()) {
    case 0: case 1: case 2: case 4: path = QStringLiteral("/cgi-bin/video.jpg"); break;
    case 3: path = QStringLiteral("/cgi-bin/viewer/video.jpg"); break;
    case 6: case 7: case 9: case 10: case 11: path = QStringLiteral("/image/jpeg.cgi"); break;
    default: break;
    }
    const QString channel = imageChannelQuery(p_nm);
    const QString value = resolution(p_Res, p_TVStd);
    const QString resolution = value.isEmpty() ? QString() : "&resolution=" + value;
    return BaseURL() + path + channel + resolution + "&quality=" + dec(clampQuality(5 - p_comp / 20, 1, 5));
}

// --------------------------------------------------------------------- PTZ

QVariant C_DLink::PTZMoveDir(std::int16_t Dir)
{
    if (apiGeneration() == 7) {
        if (Dir == 4)
            return config("ptz_home.cgi?act=go");
        static const char* const kSteps[] = {"p=-10&t=12", "p=0&t=12", "p=10&t=12", "p=-10&t=0", nullptr,
            "p=10&t=0", "p=-10&t=-12", "p=0&t=-12", "p=10&t=-12"};
        // A direction without a step asked for "ptz_move_rel.cgi?" and nothing.
        if (Dir < 0 || Dir > 8)
            return {};
        return config("ptz_move_rel.cgi?") + QLatin1String(kSteps[Dir]);
    }
    const QString move = camctrlMove(Dir);
    const std::uint8_t g = apiGeneration();
    const char* path = g <= 2 || g == 4 ? "/cgi-bin/camctrl.cgi" : "/cgi-bin/viewer/camctrl.cgi";
    return BaseURL() + QLatin1String(path) + "?channel=" + dec(cameraNumber()) + move;
}

QVariant C_DLink::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
{
    const bool rel = apiGeneration() == 7;
    const auto parts = coordinateItems({
        {rel ? "p" : "x", &pan}, {rel ? "t" : "y", &tilt}, {"z", rel ? nullptr : &Zoom}});
    if (!parts)
        return {};
    const std::uint8_t g = apiGeneration();
    const char* path = rel ? "/config/ptz_move_rel.cgi" : (g <= 2 ? "/cgi-bin/camctrl.cgi" : "/cgi-bin/viewer/camctrl.cgi");
    return BaseURL() + QLatin1String(path) + "?cam=" + dec(cameraNumber()) + *parts;
}

QString C_DLink::PTZZoomRel(std::int16_t, std::int16_t p_Bar) { return BaseURL() + "/cgi-bin/camctrl.cgi?zoom=" + dec(p_Bar); }

QString C_DLink::PTZPositionConnectionString() const
{
    return BaseURL() + "/cgi-bin/admin/getparam.cgi?camctrl&channel=" + dec(cameraNumber());
}

namespace {

const char* presetPath(std::uint8_t g)
{
    if (g <= 2)
        return "/cgi-bin/admin/preset.cgi";
    if (g == 4)
        return "/cgi-bin/setup/ptcamera.cgi";
    return "/cgi-bin/operator/preset.cgi";
}

} // namespace

QString C_DLink::PTZSetPreset(const QString& p_presetname)
{
    if (apiGeneration() == 7)
        return config("ptz_preset.cgi?name=") + encoded(p_presetname) + "&act=add";
    return BaseURL() + presetPath(apiGeneration()) + "?channel=" + dec(cameraNumber()) + "&addpos=" + encoded(p_presetname);
}

QString C_DLink::PTZDelPreset(const QString& p_presetname)
{
    if (apiGeneration() == 7)
        return config("ptz_preset.cgi?name=") + encoded(p_presetname) + "&act=del";
    return BaseURL() + presetPath(apiGeneration()) + "?channel=" + dec(cameraNumber()) + "&delpos=" + encoded(p_presetname);
}

QString C_DLink::PTZGotoPreset(const QString& p_presetname)
{
    const std::uint8_t g = apiGeneration();
    if (g == 7)
        return config("ptz_preset.cgi?name=") + encoded(p_presetname) + "&act=go";
    if (g <= 2 || g == 4)
        return BaseURL() + "/cgi-bin/recall.cgi?recall=" + encoded(p_presetname);
    return BaseURL() + "/cgi-bin/viewer/recall.cgi?recall=" + encoded(p_presetname);
}

QString C_DLink::PTZGetPresets()
{
    if (apiGeneration() == 4)
        return BaseURL() + "/setup/parafile.html";
    if (apiGeneration() == 7)
        return config("ptz_preset_list.cgi");
    return PTZPositionConnectionString();
}

// ------------------------------------------------------ inputs and outputs

QString C_DLink::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    const std::uint8_t g = apiGeneration();
    // The /config/ pages count outputs from 1.
    if (configGeneration())
        return config("io.cgi?out") + dec(code->number + 1) + u'=' + (code->on ? "on" : "off");
    if (g == 1 || g == 4)
        return BaseURL() + "/cgi-bin/setdo.cgi?do" + dec(code->number) + u'=' + (code->on ? "H" : "L");
    return BaseURL() + "/cgi-bin/dido/setdo.cgi?do" + dec(code->number) + u'=' + (code->on ? "1" : "0");
}

QString C_DLink::IOInputConnectionString(std::uint8_t IOPort)
{
    const std::uint8_t g = apiGeneration();
    if (g == 1 || g == 4)
        return BaseURL() + "/cgi-bin/getdi.cgi?di" + dec(IOPort);
    if (configGeneration())
        return config("io.cgi");
    if (IOPort == 0)
        return {};
    return BaseURL() + "/cgi-bin/dido/getdi.cgi?di" + dec(IOPort - 1);
}

// The output page, not the input page, tells the state of an output.
QString C_DLink::IOOutputConnectionString(std::uint8_t IOPort)
{
    const std::uint8_t g = apiGeneration();
    if (g == 1 || g == 4 || configGeneration() || IOPort == 0)
        return {};
    return BaseURL() + "/cgi-bin/dido/getdo.cgi?do" + dec(IOPort - 1);
}

// ------------------------------------------------ picture, clock, identity

QString C_DLink::BackLightOn() { return configGeneration() ? config("sensor.cgi?backlightcomp=yes") : QString(); }
QString C_DLink::BackLightOff() { return configGeneration() ? config("sensor.cgi?backlightcomp=no") : QString(); }

QString C_DLink::IrCutFilterOn()
{
    if (configGeneration())
        return config("icr.cgi?mode=on");
    return apiGeneration() == 11 ? config("icr.cgi?mode=day") : QString();
}

QString C_DLink::IrCutFilterOff()
{
    if (configGeneration())
        return config("icr.cgi?mode=off");
    return apiGeneration() == 11 ? config("icr.cgi?mode=night") : QString();
}

QString C_DLink::IrLightOn()
{
    return configGeneration() || apiGeneration() == 11 ? config("irled.cgi?mode=on") : QString();
}

QString C_DLink::IrLightOff()
{
    return configGeneration() || apiGeneration() == 11 ? config("irled.cgi?mode=off") : QString();
}

QString C_DLink::GetMotionDetectionLevel(const QString&)
{
    return configGeneration() || apiGeneration() == 11 ? config("notify.cgi") : QString();
}

QString C_DLink::GetDateAndTime()
{
    return configGeneration() ? config("datetime.cgi") : systemClockGet();
}

QString C_DLink::SetDateAndTime()
{
    if (configGeneration())
        return config("") + clockText("'datetime.cgi?method=0&date='yyyy-MM-dd'&time='HH:mm:ss");
    return systemClockSet();
}

QString C_DLink::RestartConnectionString()
{
    return configGeneration() ? config("system_reboot.cgi?reboot=go") : BaseURL() + "/cgi-bin/admin/setparam.cgi?reset=0";
}

namespace {

// The identity page of a generation: the model query's parameter for the
// camctrl generations, a page of its own for the others.
enum class IdentityForm { Plain, Info, Common, System, None };

IdentityForm identityForm(std::uint8_t g)
{
    if (g <= 2)
        return IdentityForm::Plain;
    if (g == 3)
        return IdentityForm::Info;
    if (g == 8)
        return IdentityForm::System;
    if (g >= 6 && g <= 11)
        return IdentityForm::Common;
    return IdentityForm::None;
}

} // namespace

QString C_DLink::ModelConectionString() const
{
    switch (identityForm(apiGeneration())) {
    case IdentityForm::Plain: return BaseURL() + "/cgi-bin/admin/getparam.cgi?system_modelname";
    case IdentityForm::Info: return BaseURL() + "/cgi-bin/admin/getparam.cgi?system_info_extendedmodelname";
    case IdentityForm::Common: return BaseURL() + "/common/info.cgi";
    case IdentityForm::System: return BaseURL() + "/isystem.cgi";
    case IdentityForm::None: break;
    }
    return {};
}

QString C_DLink::MACConnectionString() const
{
    switch (identityForm(apiGeneration())) {
    case IdentityForm::Plain: return BaseURL() + "/cgi-bin/admin/getparam.cgi?system_serialnumber";
    case IdentityForm::Info: return BaseURL() + "/cgi-bin/admin/getparam.cgi?system_info_serialnumber";
    case IdentityForm::Common: return BaseURL() + "/common/info.cgi";
    case IdentityForm::System: return BaseURL() + "/isystem.cgi";
    case IdentityForm::None: break;
    }
    return {};
}

} // namespace mrv::quillon
