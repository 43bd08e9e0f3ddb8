#include "Quillon/C_Vivotek.h"

#include "Quillon/Convert.h"

namespace mrv::quillon {
namespace {

bool liveGeneration(std::uint8_t g) { return g == 5 || g == 7; }

} // namespace

C_Vivotek::C_Vivotek()
    : CgiBinForms(QStringLiteral("VIVOTEK"), 2, AddressRule::AsSet, GenerationLet::AddsOne)
{
}

// The model's generation applies at once, before its properties are loaded.
void C_Vivotek::setModel(const QString& v)
{
    C_DriverTemplate::setModel(v);
    setApiGeneration(modelGeneration());
    perChannelLive_ = liveGeneration(apiGeneration());
}

std::int16_t C_Vivotek::LoadCfgFromDb()
{
    const std::int16_t result = C_DriverTemplate::LoadCfgFromDb();
    perChannelLive_ = liveGeneration(apiGeneration());
    return result;
}

bool C_Vivotek::parameterGeneration() const
{
    const std::uint8_t g = apiGeneration();
    return g == 3 || g == 5 || g == 6 || g == 7;
}

// ---------------------------------------------------------------- streams

// Multi-channel servers without per-channel live names keep each channel in
// a folder counted from 0.
QString C_Vivotek::channelPrefix() const
{
    if (perChannelLive_ || apiGeneration() == 6)
        return {};
    if (num() > 1 && cameraNumber() <= num())
        return dec(cameraNumber() - 1) + u'/';
    return {};
}

QString C_Vivotek::liveStream(std::uint8_t p_nm, bool Unicast, const char* codecSuffix) const
{
    const std::uint8_t stream = streamNumber(p_nm);
    const std::uint8_t cam = cameraNumber();
    QString live;
    if (perChannelLive_)
        live = cam >= 2 && cam <= num() ? "live" + dec(cam) + ".sdp" : QStringLiteral("live.sdp");
    else if (apiGeneration() == 6)
        live = cam == 1 ? QStringLiteral("live.sdp") : "live" + dec(cam) + ".sdp";
    else
        live = stream == 0 ? QStringLiteral("live.sdp") : "live" + dec(stream + 1) + ".sdp";
    const QString path = u'/' + channelPrefix();
    if (!Unicast)
        return addressPart("rtpm", true, std::nullopt) + path + live + QLatin1String(codecSuffix);
    if (apiGeneration() == 7)
        return streamAddress("rtsp", true) + path + live + QLatin1String(codecSuffix);
    if (apiGeneration() == 1)
        return addressPart("rhttp", false, httpPort()) + path + "downstream.cgi?vfmt=mpeg4";
    return addressPart("rhttp", false, httpPort()) + path + live + QLatin1String(codecSuffix);
}

QString C_Vivotek::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    return liveStream(p_nm, Unicast, "?forcecodec=h264");
}

QString C_Vivotek::MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t)
{
    return liveStream(p_nm, Unicast, "");
}

namespace {

// 5 for the lightest compression down to 1 for the heaviest.
int qualityLevel(std::uint8_t p_comp) { return 5 - p_comp / 20; }

} // namespace

QString C_Vivotek::MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t, std::uint8_t p_comp,
    std::uint8_t)
{
    const std::uint8_t stream = streamNumber(p_nm);
    const QString quality = "&quality=" + dec(clampQuality(qualityLevel(p_comp), 1, 5));
    const std::uint8_t cam = cameraNumber();
    const std::uint8_t g = apiGeneration();
    if (g == 1 && num() <= 1)
        return addressPart("rhttp", true, httpPort()) + "/downstream.cgi?vfmt=mjpeg";
    if (g == 4)
        return BaseURL() + "/cgi-bin/video.jpg";
    const QString size = "&size=" + dec(p_Res == 255 ? GetResDef() : p_Res + 1);
    if (g == 1)
        return BaseURL() + "/cgi-bin/video.jpg?cam=" + dec(cam <= num() ? cam : 1) + quality + size;
    QString path, channel = QStringLiteral("?channel=0");
    if (g == 6) {
        path = cam == 1 ? QStringLiteral("/video.mjpg") : "/video" + dec(cam) + ".mjpg";
    } else if (perChannelLive_) {
        path = cam >= 2 && cam <= num() ? "/video" + dec(cam) + ".mjpg" : QStringLiteral("/video.mjpg");
    } else {
        path = stream == 0 ? QStringLiteral("/video.mjpg") : "/video" + dec(stream + 1) + ".mjpg";
        if (num() > 1 && cam <= num())
            channel = "?channel=" + dec(cam - 1);
    }
    return BaseURL() + path + channel + quality;
}

QString C_Vivotek::SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    const QString level = dec(clampQuality(qualityLevel(p_comp), 1, 5));
    const QString quality = "&quality=" + level;
    const std::uint8_t g = apiGeneration();
    if (g == 4)
        return BaseURL() + "/cgi-bin/video.jpg";
    if (g == 1 && num() > 1) {
        // The image of the driver's own channel, whatever p_nm names.
        return BaseURL() + "/cgi-bin/video" + dec(cameraNumber()) + ".jpg?quality=" + level + "&size="
            + dec(p_Res == 255 ? GetResDef() : p_Res + 1);
    }
    QString path;
    if (g <= 2)
        path = QStringLiteral("/cgi-bin/video.jpg");
    else if (g <= 7)
        path = QStringLiteral("/cgi-bin/viewer/video.jpg");
    const QString channel =
        perChannelLive_ ? "?channel=0&streamid=" + dec(cameraNumber() - 1) : imageChannelQuery(p_nm);
    const QString value = resolution(p_Res, p_TVStd);
    const QString resolution = value.isEmpty() ? QString() : "&resolution=" + value;
    return BaseURL() + path + channel + resolution + quality;
}

QString C_Vivotek::SetMulticastConf(std::int32_t p_ProfileID, const QString& p_Address, std::int32_t p_VideoPort,
    std::int32_t p_TTL, std::int32_t p_AudioPort, std::int32_t p_MetaDataPort)
{
    if (!parameterGeneration() || !isMulticastLiteral(p_Address))
        return {};
    const QString item = "network_rtsp_s" + dec(p_ProfileID) + "_multicast_";
    return BaseURL() + "/cgi-bin/admin/setparam.cgi?" + item + "ipaddress=" + encoded(p_Address) + u'&' + item
        + "videoport=" + dec(p_VideoPort) + u'&' + item + "audioport=" + dec(p_AudioPort) + u'&' + item
        + "metadataport=" + dec(p_MetaDataPort) + u'&' + item + "ttl=" + dec(p_TTL);
}

// --------------------------------------------------------------------- PTZ

QVariant C_Vivotek::PTZMoveDir(std::int16_t Dir)
{
    const QString move = camctrlMove(Dir);
    const QString channel = dec(channelValue());
    switch (apiGeneration()) {
    case 0: case 1: case 2: case 4:
        return BaseURL() + "/cgi-bin/camctrl.cgi?channel=" + channel + move;
    case 3:
        return BaseURL() + "/cgi-bin/camctrl/camctrl.cgi?channel=" + channel + move;
    case 5: case 7:
        return BaseURL() + "/cgi-bin/camctrl/eCamCtrl.cgi?channel=" + channel + "&stream=" + dec(streamValue()) + move;
    default:
        return BaseURL() + "/cgi-bin/viewer/camctrl.cgi?channel=" + channel + move;
    }
}

QVariant C_Vivotek::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
{
    const auto parts = coordinateItems({{"x", &pan}, {"y", &tilt}, {"z", &Zoom}});
    if (!parts)
        return {};
    switch (apiGeneration()) {
    case 0: case 1: case 2: case 4:
        return BaseURL() + "/cgi-bin/camctrl.cgi?cam=" + dec(cameraNumber()) + *parts;
    case 3:
        return BaseURL() + "/cgi-bin/camctrl/camctrl.cgi?channel=" + dec(channelValue()) + *parts;
    case 5: case 7:
        return BaseURL() + "/cgi-bin/camctrl/eCamCtrl.cgi?channel=" + dec(channelValue()) + "&stream="
            + dec(streamValue()) + *parts;
    default:
        return BaseURL() + "/cgi-bin/viewer/camctrl.cgi?cam=" + dec(cameraNumber()) + *parts;
    }
}

QString C_Vivotek::PTZZoomRel(std::int16_t, std::int16_t p_Bar) { return BaseURL() + "/cgi-bin/camctrl.cgi?zoom=" + dec(p_Bar); }

QString C_Vivotek::PTZPositionConnectionString() const
{
    return BaseURL() + "/cgi-bin/admin/getparam.cgi?camctrl&channel=" + dec(cameraNumber());
}

QString C_Vivotek::PTZSetPreset(const QString& p_presetname)
{
    const QString name = encoded(p_presetname);
    const QString channel = dec(channelValue());
    switch (apiGeneration()) {
    case 0: case 1: case 2:
        return BaseURL() + "/cgi-bin/admin/preset.cgi?channel=" + channel + "&addpos=" + name;
    case 4:
        return BaseURL() + "/cgi-bin/setup/ptcamera.cgi?channel=" + channel + "&addpos=" + name;
    case 5: case 7:
        return BaseURL() + "/cgi-bin/operator/ePreset.cgi?channel=" + channel + "&stream=" + dec(streamValue())
            + "&addpos=" + name;
    default:
        return BaseURL() + "/cgi-bin/operator/preset.cgi?channel=" + channel + "&addpos=" + name;
    }
}

QString C_Vivotek::PTZDelPreset(const QString& p_presetname)
{
    const QString name = encoded(p_presetname);
    const QString cam = dec(cameraNumber());
    switch (apiGeneration()) {
    case 0: case 1: case 2:
        return BaseURL() + "/cgi-bin/admin/preset.cgi?channel=" + cam + "&delpos=" + name;
    case 4:
        return BaseURL() + "/cgi-bin/setup/ptcamera.cgi?channel=" + cam + "&delpos=" + name;
    case 5: case 7:
        return BaseURL() + "/cgi-bin/operator/ePreset.cgi?channel=" + dec(channelValue()) + "&stream="
            + dec(streamValue()) + "&delpos=" + name;
    default:
        return BaseURL() + "/cgi-bin/operator/preset.cgi?channel=" + cam + "&delpos=" + name;
    }
}

QString C_Vivotek::PTZGotoPreset(const QString& p_presetname)
{
    const QString recall = "recall=" + encoded(p_presetname) + "&channel=" + dec(channelValue());
    switch (apiGeneration()) {
    case 0: case 1: case 2: case 4:
        return BaseURL() + "/cgi-bin/recall.cgi?" + recall;
    case 3:
        return BaseURL() + "/cgi-bin/camctrl/recall.cgi?" + recall;
    case 5: case 7:
        return BaseURL() + "/cgi-bin/camctrl/eRecall.cgi?" + recall + "&stream=" + dec(streamValue());
    default:
        return BaseURL() + "/cgi-bin/viewer/recall.cgi?" + recall;
    }
}

QString C_Vivotek::PTZGetPresets()
{
    switch (apiGeneration()) {
    case 4:
        return BaseURL() + "/setup/parafile.html";
    case 5: case 7:
        return BaseURL() + "/cgi-bin/admin/getparam.cgi?eptz_c" + dec(channelValue()) + "_s" + dec(streamValue());
    case 3: case 6:
        return BaseURL() + "/cgi-bin/admin/getparam.cgi?camctrl_c" + dec(channelValue() - 1);
    default:
        return PTZPositionConnectionString();
    }
}

// ------------------------------------------------------ inputs and outputs

QString C_Vivotek::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    if (apiGeneration() == 1 || apiGeneration() == 4)
        return BaseURL() + "/cgi-bin/setdo.cgi?do=" + (code->on ? "H" : "L");
    return BaseURL() + "/cgi-bin/dido/setdo.cgi?do" + dec(code->number) + u'=' + (code->on ? "1" : "0");
}

QString C_Vivotek::IOInputConnectionString(std::uint8_t IOPort)
{
    if (apiGeneration() == 1 || apiGeneration() == 4)
        return BaseURL() + "/cgi-bin/getdi.cgi" + (IOPort <= 1 ? QString() : "?di" + dec(IOPort));
    if (IOPort == 0)
        return {};
    return BaseURL() + "/cgi-bin/dido/getdi.cgi?di" + dec(IOPort - 1);
}

QString C_Vivotek::IOOutputConnectionString(std::uint8_t IOPort)
{
    if (apiGeneration() == 1 || apiGeneration() == 4 || IOPort == 0)
        return {};
    return BaseURL() + "/cgi-bin/dido/getdo.cgi?do" + dec(IOPort - 1);
}

// ------------------------------------------- picture, identity, maintenance

QString C_Vivotek::setParam(const char* item) const
{
    if (!parameterGeneration())
        return {};
    return BaseURL() + "/cgi-bin/admin/setparam.cgi?" + QLatin1String(item);
}

QString C_Vivotek::BackLightOn() { return setParam("videoin_enableblc=1"); }
QString C_Vivotek::BackLightOff() { return setParam("videoin_enableblc=0"); }
QString C_Vivotek::IrCutFilterOn() { return setParam("ircutcontrol_mode=day"); }
QString C_Vivotek::IrCutFilterOff() { return setParam("ircutcontrol_mode=night"); }

QString C_Vivotek::GetFirmwareVersion()
{
    return parameterGeneration() ? BaseURL() + "/cgi-bin/admin/getparam.cgi?system_info_firmwareversion" : QString();
}

QString C_Vivotek::GetHardwareVersion() { return GetFirmwareVersion(); }

QString C_Vivotek::GetSerialNumber()
{
    return parameterGeneration() ? BaseURL() + "/cgi-bin/admin/getparam.cgi?system_info_serialnumber" : QString();
}

QString C_Vivotek::SetLayout(const QString& p_text)
{
    return parameterGeneration() ? BaseURL() + "/cgi-bin/admin/setparam.cgi?videoin_text=" + encoded(p_text)
                                 : QString();
}

QString C_Vivotek::ModelConectionString() const
{
    const std::uint8_t g = apiGeneration();
    if (g <= 2)
        return BaseURL() + "/cgi-bin/admin/getparam.cgi?system_modelname";
    if (g == 4)
        return BaseURL() + "/setup/parafile.html";
    if (g <= 7)
        return BaseURL() + "/cgi-bin/admin/getparam.cgi?system_info_modelname";
    return {};
}

// The serial number is what these cameras give for their MAC.
QString C_Vivotek::MACConnectionString() const
{
    const std::uint8_t g = apiGeneration();
    if (g <= 2)
        return BaseURL() + "/cgi-bin/admin/getparam.cgi?system_serialnumber";
    if (g == 4)
        return BaseURL() + "/setup/parafile.html";
    if (g <= 7)
        return BaseURL() + "/cgi-bin/admin/getparam.cgi?system_info_serialnumber";
    return {};
}

QString C_Vivotek::GetDateAndTime() { return systemClockGet(); }

QString C_Vivotek::SetDateAndTime()
{
    return systemClockSet();
}

QString C_Vivotek::RestartConnectionString() { return BaseURL() + "/cgi-bin/admin/setparam.cgi?reset=0"; }

} // namespace mrv::quillon
