#include "Quillon/C_Panasonic.h"

#include "Quillon/Convert.h"

#include <cmath>

namespace mrv::quillon {

C_Panasonic::C_Panasonic()
    : VideoServerForms(QStringLiteral("PANASONIC"), 0, AddressRule::AsSet, GenerationLet::AddsOne)
{
}

QString C_Panasonic::second(const char* path) const
{
    return apiGeneration() == 2 ? BaseURL() + QLatin1String(path) : QString();
}

// ---------------------------------------------------------------- streams

QString C_Panasonic::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t, std::uint8_t, std::uint8_t,
    std::uint8_t, std::int32_t, std::int32_t)
{
    const std::uint8_t stream = streamNumber(p_nm);
    if (apiGeneration() != 3)
        return {};
    return addressPart(Unicast ? "rhttp" : "rtpm", true, httpPort()) + "/MediaInput/h264/stream_" + dec(stream + 1);
}

QString C_Panasonic::MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t,
    std::uint8_t, std::uint8_t p_TVStd)
{
    const std::uint8_t stream = streamNumber(p_nm);
    switch (apiGeneration()) {
    case 4:
        return addressPart("rhttp", true, httpPort()) + "/MediaInput/mpeg4";
    case 3:
        return addressPart(Unicast ? "rhttp" : "rtpm", true, httpPort()) + "/MediaInput/mpeg4/stream_"
            + dec(stream + 1);
    default:
        return addressPart("rhttp", true, httpPort()) + "/getSdpForUrl?HttpUrl=nphMpeg4/nil-"
            + encoded(resolution(p_Res, p_TVStd));
    }
}

namespace {

QString width(const QString& resolution) { return resolution.section(u'x', 0, 0); }

} // namespace

QString C_Panasonic::MJPEGConnectionString(std::uint8_t, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t,
    std::uint8_t p_TVStd)
{
    if (apiGeneration() == 4)
        return BaseURL() + "/cgi-bin/push?MODE=START&FRAMERATE=" + dec(p_Fs);
    const QString value = resolution(p_Res, p_TVStd);
    if (apiGeneration() == 3)
        return BaseURL() + "/cgi-bin/jpeg?connect=start"
            + (value.isEmpty() ? QString() : "&resolution=" + encoded(width(value))) + "&framerate=" + dec(p_Fs);
    return BaseURL() + "/nphMotionJpeg?" + (value.isEmpty() ? QString() : "Resolution=" + encoded(value))
        + "&Quality=Standard";
}

QString C_Panasonic::SnapShotString(std::uint8_t, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    if (apiGeneration() == 4)
        return BaseURL() + "/cgi-bin/camera";
    const QString value = resolution(p_Res, p_TVStd);
    if (apiGeneration() == 3)
        return BaseURL() + "/cgi-bin/camera" + (value.isEmpty() ? QString() : "?resolution=" + encoded(width(value)));
    const char* quality = p_comp == 1 ? "Motion" : (p_comp == 3 ? "Standard" : "Clarity");
    return BaseURL() + "/SnapshotJPEG?" + (value.isEmpty() ? QString() : "Resolution=" + encoded(value))
        + "&Quality=" + QLatin1String(quality);
}

QString C_Panasonic::MPEG2ConnectionString(std::uint8_t p_nm, bool Unicast) { return mpeg2Address(p_nm, Unicast); }
QString C_Panasonic::AudioParameterString() { return audioParameterRequest(); }
QString C_Panasonic::AudioReceiveString() { return audioReceiveRequest(); }
QString C_Panasonic::AudioTransmitString() { return audioTransmitRequest(); }
QString C_Panasonic::AudioEnabled() { return audioEnabledRequest(); }
QVariant C_Panasonic::AudioConnectionTypeString(std::uint8_t p_Level) { return audioLevelWord(p_Level); }

// ------------------------------------------------------ identity and PTZ

QString C_Panasonic::BrandConectionString() const { return brandParameterRequest(); }

QString C_Panasonic::ModelConectionString() const
{
    switch (apiGeneration()) {
    case 4: return BaseURL() + "/cgi-bin/getinfo?FILE=caminfo.html";
    case 3: return BaseURL() + "/cgi-bin/getinfo?FILE=1";
    default: return BaseURL() + "/get?Func=Model&Kind=1";
    }
}

QString C_Panasonic::MACConnectionString() const
{
    return BaseURL() + (apiGeneration() == 4 ? "/cgi-bin/getinfo?FILE=caminfo.html" : "/cgi-bin/getinfo?FILE=1");
}

QString C_Panasonic::PTZControlConnectionString() const
{
    return BaseURL() + "/axis-cgi/admin/getparam.cgi?root.Layout.ptzControlsEnabled";
}

QString C_Panasonic::PTZPositionConnectionString() const
{
    return apiGeneration() == 4 ? BaseURL() + "/cgi-bin/absget" : QString();
}

QVariant C_Panasonic::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
{
    if (apiGeneration() == 3)
        return BaseURL() + "/cgi-bin/camctrl";
    if (apiGeneration() != 4)
        return BaseURL() + "/nphControlCamera";
    auto query = coordinateItems({{"pan", &pan}, {"tilt", &tilt}, {"zoom", &Zoom}});
    if (!query)
        return {};
    if (query->isEmpty())
        return BaseURL() + "/cgi-bin/camctrl2";
    (*query)[0] = u'?';
    return BaseURL() + "/cgi-bin/absctrl" + *query;
}

QVariant C_Panasonic::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom)
{
    return BaseURL() + "/axis-cgi/com/ptz.cgi?camera=" + dec(cameraNumber()) + "&continuouspantiltmove=" + dec(pan)
        + u',' + dec(tilt) + "&continuouszoommove=" + dec(Zoom);
}

// The camera centres on the clicked point of a picture of that size itself.
QVariant C_Panasonic::PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h)
{
    return BaseURL() + "/nphControlCamera?Direction=Direct&Width=" + dec(w) + "&Height=" + dec(h)
        + "&NewPosition.x=" + dec(X) + "&NewPosition.y=" + dec(Y);
}

QString C_Panasonic::PTZMoveRelBar(std::int16_t wbar, std::int16_t hbar, float X, float Y)
{
    QString bars;
    if (wbar > 0)
        bars += "&panbar=" + dec(wbar) + ",horisontal";
    if (hbar > 0)
        bars += "&tiltbar=" + dec(hbar) + ",vertical";
    return BaseURL() + "/axis-cgi/com/ptz.cgi?speed=100&camera=" + dec(cameraNumber()) + bars + "&barcoord="
        + dec(toInteger(X)) + u',' + dec(toInteger(Y));
}

QString C_Panasonic::PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar)
{
    return BaseURL() + "/axis-cgi/com/ptz.cgi?speed=100&camera=" + dec(cameraNumber()) + "&zoombar=" + dec(p_Bar)
        + ",horizontal&barcoord=" + dec(p_Coor) + ",1";
}

QVariant C_Panasonic::PTZMoveDir(std::int16_t Dir)
{
    static const char* const kCamctrl[] = {"tilt=-2&pan=-2", "tilt=-2&pan=0", "tilt=-2&pan=2", "pan=-2&tilt=0",
        nullptr, "pan=2&tilt=0", "tilt=2&pan=-2", "tilt=2&pan=0", "tilt=2&pan=2", nullptr, nullptr};
    static const char* const kDirection[] = {nullptr, "TiltUp", nullptr, "PanLeft", "HomePosition", "PanRight",
        nullptr, "TiltDown", nullptr, "ZoomWide", "ZoomTele"};
    if (Dir < 0 || Dir > 10)
        return {};
    const std::uint8_t g = apiGeneration();
    const char* step = nullptr;
    if (g == 3 || g == 4) {
        step = kCamctrl[Dir];
        if (Dir == 4)
            step = g == 3 ? "HomePosition" : "PRESET=0";
        else if (Dir == 9)
            step = g == 3 ? "times=down" : "ZOOM=-3";
        else if (Dir == 10)
            step = g == 3 ? "times=up" : "ZOOM=3";
    } else {
        step = kDirection[Dir];
    }
    // Without a step the bare prefix would move nothing.
    if (!step)
        return {};
    return BaseURL() + (g == 3 || g == 4 ? "/cgi-bin/camctrl?" : "/nphControlCamera?Direction=") + QLatin1String(step);
}

QString C_Panasonic::MoveToHomeDLock() { return BaseURL() + "/cgi-bin/recordings/captureptz.cgi"; }

// ---------------------------------------------------------------- presets

// "/Set?Func=PresetName": the preset's number (digits only) and its name.
QString C_Panasonic::presetNameRequest(const QString& p_presetname) const
{
    return BaseURL() + "/Set?Func=PresetName&Kind=" + dec(presetKey(p_presetname)) + "&Data="
        + presetName(p_presetname);
}

QString C_Panasonic::PTZSetPreset(const QString& p_presetname)
{
    if (apiGeneration() == 4)
        return BaseURL() + "/cgi-bin/camposiset?PRESETSET=" + encoded(p_presetname);
    return presetNameRequest(p_presetname);
}

// The camera has no request that deletes a preset; storing it again is none.
QString C_Panasonic::PTZDelPreset(const QString&) { return {}; }

QString C_Panasonic::PTZGotoPreset(const QString& p_presetname)
{
    if (apiGeneration() == 4)
        return BaseURL() + "/cgi-bin/camctrl?PRESET=" + encoded(p_presetname);
    if (p_presetname == u"0")
        return BaseURL() + "/nphControlCamera?Direction=HomePosition";
    return BaseURL() + "/nphControlCamera?Direction=Preset&PresetOperation=Move&Data=" + encoded(p_presetname);
}

QString C_Panasonic::PTZGetPresets() { return BaseURL() + "/nphPanTiltControl?PresetOperation=Move"; }

QString C_Panasonic::PTZGetPresetsName(std::int16_t p_NumPreset)
{
    return BaseURL() + "/Get?Func=PresetName&Kind=" + dec(p_NumPreset) + "&Data";
}

// ------------------------------------------------------ outputs and lights

QString C_Panasonic::ActivationConnectionString(const QString& dev)
{
    const auto code = readOutputCode(dev);
    if (!code)
        return {};
    if (apiGeneration() == 2)
        return BaseURL() + "/Set?Func=Doutput&Kind=1&Data=" + (code->on ? "1" : "0");
    if (apiGeneration() == 3)
        return BaseURL() + "/cgi-bin/pioctrl?almtrm=" + (code->on ? "no" : "nc");
    return {};
}

QString C_Panasonic::IOInputConnectionString(std::uint8_t IOPort)
{
    if (apiGeneration() == 2)
        return BaseURL() + "/Get?Func=Sensor&Kind=" + dec(IOPort);
    if (apiGeneration() == 3)
        return BaseURL() + "/cgi-bin/get_io?command=alarm_in" + dec(IOPort);
    return {};
}

QString C_Panasonic::BackLightOn() { return second("/Set?Func=BackLight&Kind=1&Data=1"); }
QString C_Panasonic::BackLightOff() { return second("/Set?Func=BackLight&Kind=1&Data=0"); }
// Other generations have no night view switch (their summer-time setting is none).
QString C_Panasonic::IrCutFilterOn() { return second("/Set?Func=NightView&Kind=1&Data=0"); }
QString C_Panasonic::IrCutFilterOff() { return second("/Set?Func=NightView&Kind=1&Data=1"); }
QString C_Panasonic::IrLightOn() { return BaseURL() + "/axis-cgi/com/ptz.cgi?auxiliary=irlamplimiton:30m"; }
QString C_Panasonic::IrLightOff() { return BaseURL() + "/axis-cgi/com/ptz.cgi?auxiliary=irlampoff"; }

// ------------------------------------------------------------ clock, system

QString C_Panasonic::GetDateAndTime() { return BaseURL() + "/Get?Func=Date&Kind=1"; }
QString C_Panasonic::SetDateAndTime() { return BaseURL() + clockText("'/set?Func=Date&Kind=1&Data='yyyyMMddHHmm"); }
QString C_Panasonic::RestartConnectionString() { return second("/Set?Func=Restart&Kind=1&Data=OK"); }
QString C_Panasonic::SetBootPConnectionString() { return bootpOffRequest(); }

QString C_Panasonic::GetMotionDetectionLevel(const QString&)
{
    return apiGeneration() == 3 ? BaseURL() + "/cgi-bin/get_io?mode=monitor" : QString();
}

} // namespace mrv::quillon
