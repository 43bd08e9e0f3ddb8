#include "Quillon/C_Cam.h"

#include "Quillon/AddressForms.h"
#include "Quillon/C_CamInterface.h"
#include "Quillon/modFuncs.h"

#include <exception>

namespace mrv::quillon {

C_Cam::C_Cam() = default;
C_Cam::~C_Cam() = default;

// Every driver failure ends here: the caller gets the empty value.
template <typename R, typename F> R C_Cam::call(R empty, F&& f) const
{
    if (!driver_)
        return empty;
    try {
        return f(*driver_);
    } catch (const std::exception&) {
        return empty;
    }
}

template <typename F> void C_Cam::put(F&& f)
{
    if (!driver_)
        return;
    try {
        f(*driver_);
    } catch (const std::exception&) {
        // the write is lost, as on a driver that refuses it
    }
}

QString C_Cam::Model() const
{
    return call(QString(), [&](C_CamInterface& d) { return d.Model(); });
}

void C_Cam::setModel(const QString& v)
{
    put([&](C_CamInterface& d) { d.setModel(v); });
}

std::uint8_t C_Cam::nm() const
{
    return call(std::uint8_t { 0 }, [&](C_CamInterface& d) { return d.nm(); });
}

void C_Cam::setnm(std::uint8_t v)
{
    put([&](C_CamInterface& d) { d.setnm(v); });
}

std::uint8_t C_Cam::num() const
{
    return call(std::uint8_t { 0 }, [&](C_CamInterface& d) { return d.num(); });
}

void C_Cam::setnum(std::uint8_t v)
{
    put([&](C_CamInterface& d) { d.setnum(v); });
}

QString C_Cam::Usr() const
{
    return call(QString(), [&](C_CamInterface& d) { return d.Usr(); });
}

void C_Cam::setUsr(const QString& v)
{
    put([&](C_CamInterface& d) { d.setUsr(v); });
}

QString C_Cam::Pwd() const
{
    return call(QString(), [&](C_CamInterface& d) { return d.Pwd(); });
}

void C_Cam::setPwd(const QString& v)
{
    put([&](C_CamInterface& d) { d.setPwd(v); });
}

std::int32_t C_Cam::Port() const
{
    return call(std::int32_t { 0 }, [&](C_CamInterface& d) { return d.Port(); });
}

void C_Cam::setPort(std::int32_t v)
{
    put([&](C_CamInterface& d) { d.setPort(v); });
}

bool C_Cam::PTZ() const
{
    return call(false, [&](C_CamInterface& d) { return d.PTZ(); });
}

void C_Cam::setPTZ(bool v)
{
    put([&](C_CamInterface& d) { d.setPTZ(v); });
}

bool C_Cam::BackLight() const
{
    return call(false, [&](C_CamInterface& d) { return d.BackLight(); });
}

void C_Cam::setBackLight(bool v)
{
    put([&](C_CamInterface& d) { d.setBackLight(v); });
}

bool C_Cam::IrCutFilter() const
{
    return call(false, [&](C_CamInterface& d) { return d.IrCutFilter(); });
}

void C_Cam::setIrCutFilter(bool v)
{
    put([&](C_CamInterface& d) { d.setIrCutFilter(v); });
}

bool C_Cam::IrLight() const
{
    return call(false, [&](C_CamInterface& d) { return d.IrLight(); });
}

void C_Cam::setIrLight(bool v)
{
    put([&](C_CamInterface& d) { d.setIrLight(v); });
}

bool C_Cam::PTZControl() const
{
    return call(false, [&](C_CamInterface& d) { return d.PTZControl(); });
}

void C_Cam::setPTZControl(bool v)
{
    put([&](C_CamInterface& d) { d.setPTZControl(v); });
}

std::int32_t C_Cam::MinX() const
{
    return call(std::int32_t { 0 }, [&](C_CamInterface& d) { return d.MinX(); });
}

void C_Cam::setMinX(std::int32_t v)
{
    put([&](C_CamInterface& d) { d.setMinX(v); });
}

std::int32_t C_Cam::MxX() const
{
    return call(std::int32_t { 0 }, [&](C_CamInterface& d) { return d.MxX(); });
}

void C_Cam::setMxX(std::int32_t v)
{
    put([&](C_CamInterface& d) { d.setMxX(v); });
}

std::int32_t C_Cam::MinY() const
{
    return call(std::int32_t { 0 }, [&](C_CamInterface& d) { return d.MinY(); });
}

void C_Cam::setMinY(std::int32_t v)
{
    put([&](C_CamInterface& d) { d.setMinY(v); });
}

std::int32_t C_Cam::MxY() const
{
    return call(std::int32_t { 0 }, [&](C_CamInterface& d) { return d.MxY(); });
}

void C_Cam::setMxY(std::int32_t v)
{
    put([&](C_CamInterface& d) { d.setMxY(v); });
}

std::int32_t C_Cam::MinZ() const
{
    return call(std::int32_t { 0 }, [&](C_CamInterface& d) { return d.MinZ(); });
}

void C_Cam::setMinZ(std::int32_t v)
{
    put([&](C_CamInterface& d) { d.setMinZ(v); });
}

std::int32_t C_Cam::MxZ() const
{
    return call(std::int32_t { 0 }, [&](C_CamInterface& d) { return d.MxZ(); });
}

void C_Cam::setMxZ(std::int32_t v)
{
    put([&](C_CamInterface& d) { d.setMxZ(v); });
}

QString C_Cam::BrandConectionString() const
{
    return call(QString(), [&](C_CamInterface& d) { return d.BrandConectionString(); });
}

void C_Cam::setBrandConectionString(const QString& v)
{
    put([&](C_CamInterface& d) { d.setBrandConectionString(v); });
}

QString C_Cam::ModelConectionString() const
{
    return call(QString(), [&](C_CamInterface& d) { return d.ModelConectionString(); });
}

void C_Cam::setModelConectionString(const QString& v)
{
    put([&](C_CamInterface& d) { d.setModelConectionString(v); });
}

QString C_Cam::MACConnectionString() const
{
    return call(QString(), [&](C_CamInterface& d) { return d.MACConnectionString(); });
}

void C_Cam::setMACConnectionString(const QString& v)
{
    put([&](C_CamInterface& d) { d.setMACConnectionString(v); });
}

QString C_Cam::PTZControlConnectionString() const
{
    return call(QString(), [&](C_CamInterface& d) { return d.PTZControlConnectionString(); });
}

void C_Cam::setPTZControlConnectionString(const QString& v)
{
    put([&](C_CamInterface& d) { d.setPTZControlConnectionString(v); });
}

QString C_Cam::PTZPositionConnectionString() const
{
    return call(QString(), [&](C_CamInterface& d) { return d.PTZPositionConnectionString(); });
}

void C_Cam::setPTZPositionConnectionString(const QString& v)
{
    put([&](C_CamInterface& d) { d.setPTZPositionConnectionString(v); });
}

QString C_Cam::RemoteIP() const
{
    return call(QString(), [&](C_CamInterface& d) { return d.RemoteIP(); });
}

void C_Cam::setRemoteIP(const QString& v)
{
    put([&](C_CamInterface& d) { d.setRemoteIP(v); });
}

std::int32_t C_Cam::RemotePort() const
{
    return call(std::int32_t { 0 }, [&](C_CamInterface& d) { return d.RemotePort(); });
}

void C_Cam::setRemotePort(std::int32_t v)
{
    put([&](C_CamInterface& d) { d.setRemotePort(v); });
}

std::int32_t C_Cam::RemotePortProxy() const
{
    return call(std::int32_t { 0 }, [&](C_CamInterface& d) { return d.RemotePortProxy(); });
}

void C_Cam::setRemotePortProxy(std::int32_t v)
{
    put([&](C_CamInterface& d) { d.setRemotePortProxy(v); });
}

QString C_Cam::RemotePwd() const
{
    return call(QString(), [&](C_CamInterface& d) { return d.RemotePwd(); });
}

void C_Cam::setRemotePwd(const QString& v)
{
    put([&](C_CamInterface& d) { d.setRemotePwd(v); });
}

bool C_Cam::UseProxy() const
{
    return call(false, [&](C_CamInterface& d) { return d.UseProxy(); });
}

void C_Cam::setUseProxy(bool v)
{
    put([&](C_CamInterface& d) { d.setUseProxy(v); });
}

bool C_Cam::RemoteMode() const
{
    return call(false, [&](C_CamInterface& d) { return d.RemoteMode(); });
}

void C_Cam::setRemoteMode(bool v)
{
    put([&](C_CamInterface& d) { d.setRemoteMode(v); });
}

QString C_Cam::ExtraOptions() const
{
    return call(QString(), [&](C_CamInterface& d) { return d.ExtraOptions(); });
}

void C_Cam::setExtraOptions(const QString& v)
{
    put([&](C_CamInterface& d) { d.setExtraOptions(v); });
}

QString C_Cam::BaseURL() const
{
    return call(QString(), [&](C_CamInterface& d) { return d.BaseURL(); });
}

QString C_Cam::CheckVideoStatus()
{
    return call(QString(), [&](C_CamInterface& d) { return d.CheckVideoStatus(); });
}

QString C_Cam::GetDateAndTime()
{
    return call(QString(), [&](C_CamInterface& d) { return d.GetDateAndTime(); });
}

QString C_Cam::SetDateAndTime()
{
    return call(QString(), [&](C_CamInterface& d) { return d.SetDateAndTime(); });
}

QString C_Cam::GetRes(std::uint8_t p_Tpe, std::uint8_t p_Std)
{
    return call(QString(), [&](C_CamInterface& d) { return d.GetRes(p_Tpe, p_Std); });
}

std::uint8_t C_Cam::GetResDef()
{
    return call(std::uint8_t { 0 }, [&](C_CamInterface& d) { return d.GetResDef(); });
}

QString C_Cam::GetResWnd(std::uint8_t p_Tpe, std::uint8_t p_Std)
{
    return call(QString(), [&](C_CamInterface& d) { return d.GetResWnd(p_Tpe, p_Std); });
}

QString C_Cam::GetResName(std::uint8_t p_Tpe, std::uint8_t p_Std)
{
    return call(QString(), [&](C_CamInterface& d) { return d.GetResName(p_Tpe, p_Std); });
}

void C_Cam::setResNum(std::uint8_t v)
{
    put([&](C_CamInterface& d) { d.setResNum(v); });
}

std::uint8_t C_Cam::ResNum() const
{
    return call(std::uint8_t { 0 }, [&](C_CamInterface& d) { return d.ResNum(); });
}

QString C_Cam::SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    return call(QString(), [&](C_CamInterface& d) { return d.SnapShotString(p_nm, p_Res, p_comp, p_TVStd); });
}

QString C_Cam::MJPEGConnectionString(
    std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    return call(
        QString(), [&](C_CamInterface& d) { return d.MJPEGConnectionString(p_nm, p_Res, p_Fs, p_comp, p_TVStd); });
}

QString C_Cam::MPEG4ConnectionString(
    std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    return call(QString(),
        [&](C_CamInterface& d) { return d.MPEG4ConnectionString(p_nm, Unicast, p_Res, p_Fs, p_comp, p_TVStd); });
}

QString C_Cam::MxPEGConnectionString(
    std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp, std::uint8_t p_TVStd)
{
    return call(
        QString(), [&](C_CamInterface& d) { return d.MxPEGConnectionString(p_nm, p_Res, p_Fs, p_comp, p_TVStd); });
}

QString C_Cam::VideoByProfileConnectionString(std::uint8_t p_nm, bool Unicast, const QString& p_ProfileName)
{
    return call(
        QString(), [&](C_CamInterface& d) { return d.VideoByProfileConnectionString(p_nm, Unicast, p_ProfileName); });
}

QString C_Cam::MPEG2ConnectionString(std::uint8_t p_nm, bool Unicast)
{
    return call(QString(), [&](C_CamInterface& d) { return d.MPEG2ConnectionString(p_nm, Unicast); });
}

QVariant C_Cam::PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom)
{
    return call(QVariant(), [&](C_CamInterface& d) { return d.PTZMoveTo(pan, tilt, Zoom); });
}

QVariant C_Cam::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom)
{
    return call(QVariant(), [&](C_CamInterface& d) { return d.PTZContinuous(pan, tilt, Zoom); });
}

QVariant C_Cam::PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h)
{
    return call(QVariant(), [&](C_CamInterface& d) { return d.PTZMoveRel(X, Y, w, h); });
}

QVariant C_Cam::PTZMoveDir(std::int16_t Dir)
{
    return call(QVariant(), [&](C_CamInterface& d) { return d.PTZMoveDir(Dir); });
}

QString C_Cam::PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar)
{
    return call(QString(), [&](C_CamInterface& d) { return d.PTZZoomRel(p_Coor, p_Bar); });
}

QString C_Cam::PTZMoveRelBar(std::int16_t wbar, std::int16_t hbar, float X, float Y)
{
    return call(QString(), [&](C_CamInterface& d) { return d.PTZMoveRelBar(wbar, hbar, X, Y); });
}

QString C_Cam::PTZSetPreset(const QString& p_presetname)
{
    return call(QString(), [&](C_CamInterface& d) { return d.PTZSetPreset(p_presetname); });
}

QString C_Cam::PTZDelPreset(const QString& p_presetname)
{
    return call(QString(), [&](C_CamInterface& d) { return d.PTZDelPreset(p_presetname); });
}

QString C_Cam::PTZGotoPreset(const QString& p_presetname)
{
    return call(QString(), [&](C_CamInterface& d) { return d.PTZGotoPreset(p_presetname); });
}

QString C_Cam::PTZGetPresets()
{
    return call(QString(), [&](C_CamInterface& d) { return d.PTZGetPresets(); });
}

QString C_Cam::MoveToHomeDLock()
{
    return call(QString(), [&](C_CamInterface& d) { return d.MoveToHomeDLock(); });
}

QString C_Cam::ActivationConnectionString(const QString& dev)
{
    return call(QString(), [&](C_CamInterface& d) { return d.ActivationConnectionString(dev); });
}

QString C_Cam::IOOutputConnectionString(std::uint8_t IOPort)
{
    return call(QString(), [&](C_CamInterface& d) { return d.IOOutputConnectionString(IOPort); });
}

QString C_Cam::IOInputConnectionString(std::uint8_t IOPort)
{
    return call(QString(), [&](C_CamInterface& d) { return d.IOInputConnectionString(IOPort); });
}

QString C_Cam::AudioParameterString()
{
    return call(QString(), [&](C_CamInterface& d) { return d.AudioParameterString(); });
}

QString C_Cam::AudioReceiveString()
{
    return call(QString(), [&](C_CamInterface& d) { return d.AudioReceiveString(); });
}

QString C_Cam::AudioTransmitString()
{
    return call(QString(), [&](C_CamInterface& d) { return d.AudioTransmitString(); });
}

QVariant C_Cam::AudioConnectionTypeString(std::uint8_t p_Level)
{
    return call(QVariant(), [&](C_CamInterface& d) { return d.AudioConnectionTypeString(p_Level); });
}

QVariant C_Cam::ReleaseControl()
{
    return call(QVariant(), [&](C_CamInterface& d) { return d.ReleaseControl(); });
}

QString C_Cam::RestartConnectionString()
{
    return call(QString(), [&](C_CamInterface& d) { return d.RestartConnectionString(); });
}

QString C_Cam::SetBootPConnectionString()
{
    return call(QString(), [&](C_CamInterface& d) { return d.SetBootPConnectionString(); });
}

QString C_Cam::AudioEnabled()
{
    return call(QString(), [&](C_CamInterface& d) { return d.AudioEnabled(); });
}

QString C_Cam::IrLightOn()
{
    return call(QString(), [&](C_CamInterface& d) { return d.IrLightOn(); });
}

QString C_Cam::IrLightOff()
{
    return call(QString(), [&](C_CamInterface& d) { return d.IrLightOff(); });
}

QString C_Cam::IrCutFilterOn()
{
    return call(QString(), [&](C_CamInterface& d) { return d.IrCutFilterOn(); });
}

QString C_Cam::IrCutFilterOff()
{
    return call(QString(), [&](C_CamInterface& d) { return d.IrCutFilterOff(); });
}

QString C_Cam::BackLightOn()
{
    return call(QString(), [&](C_CamInterface& d) { return d.BackLightOn(); });
}

QString C_Cam::BackLightOff()
{
    return call(QString(), [&](C_CamInterface& d) { return d.BackLightOff(); });
}

QString C_Cam::PTZGetPresetsName(std::int16_t p_NumPreset)
{
    return call(QString(), [&](C_CamInterface& d) { return d.PTZGetPresetsName(p_NumPreset); });
}

QString C_Cam::StartBuffer(const QString& p_BufferName, const QString& p_uri, std::int16_t p_prealarm,
    std::int16_t p_postalarm, std::int16_t p_predelay, std::int16_t p_postdelay)
{
    return call(QString(), [&](C_CamInterface& d) {
        return d.StartBuffer(p_BufferName, p_uri, p_prealarm, p_postalarm, p_predelay, p_postdelay);
    });
}

QString C_Cam::StopBuffer(const QString& p_BufferName)
{
    return call(QString(), [&](C_CamInterface& d) { return d.StopBuffer(p_BufferName); });
}

QString C_Cam::ResetBuffer(const QString& p_BufferName)
{
    return call(QString(), [&](C_CamInterface& d) { return d.ResetBuffer(p_BufferName); });
}

QString C_Cam::GetBufferImage(const QString& p_BufferName, const QVariant& p_Index)
{
    return call(QString(), [&](C_CamInterface& d) { return d.GetBufferImage(p_BufferName, p_Index); });
}

std::int32_t C_Cam::RTSPPort() const
{
    return call(std::int32_t { 0 }, [&](C_CamInterface& d) { return d.RTSPPort(); });
}

void C_Cam::setRTSPPort(std::int32_t v)
{
    put([&](C_CamInterface& d) { d.setRTSPPort(v); });
}

QString C_Cam::GetMotionDetectionLevel(const QString& p_windows)
{
    return call(QString(), [&](C_CamInterface& d) { return d.GetMotionDetectionLevel(p_windows); });
}

QString C_Cam::GetFirmwareVersion()
{
    return call(QString(), [&](C_CamInterface& d) { return d.GetFirmwareVersion(); });
}

QString C_Cam::GetHardwareVersion()
{
    return call(QString(), [&](C_CamInterface& d) { return d.GetHardwareVersion(); });
}

QString C_Cam::GetSerialNumber()
{
    return call(QString(), [&](C_CamInterface& d) { return d.GetSerialNumber(); });
}

QString C_Cam::SetLayout(const QString& p_text)
{
    return call(QString(), [&](C_CamInterface& d) { return d.SetLayout(p_text); });
}

QString C_Cam::SetMulticastConf(std::int32_t p_ProfileID, const QString& p_Address, std::int32_t p_VideoPort,
    std::int32_t p_TTL, std::int32_t p_AudioPort, std::int32_t p_MetaDataPort)
{
    return call(QString(), [&](C_CamInterface& d) {
        return d.SetMulticastConf(p_ProfileID, p_Address, p_VideoPort, p_TTL, p_AudioPort, p_MetaDataPort);
    });
}

QString C_Cam::Brand() const
{
    return call(QString(), [](C_CamInterface& d) { return d.Brand(); });
}

void C_Cam::setBrand(const QString& v)
{
    if (driver_) {
        try {
            if (driver_->Brand() == v)
                return;
        } catch (const std::exception&) {
            return;
        }
    }
    // A new driver starts from its own defaults: nothing of the old one,
    // not even the address, carries over.
    driver_.reset();
    driver_ = CreateCamDriver(v);
}

QString C_Cam::ip() const { return ip_; }

void C_Cam::setip(const QString& v)
{
    ip_ = v;
    const QString address = driverAddress(v);
    put([&](C_CamInterface& d) { d.setip(address); });
}

bool C_Cam::O3C() const { return hasForm(ip_, "O3C("); }
bool C_Cam::MRVP() const { return hasForm(ip_, "MRVP("); }

std::int16_t C_Cam::LoadCfgFromDb()
{
    return call(std::int16_t { -1 }, [](C_CamInterface& d) { return d.LoadCfgFromDb(); });
}

QString C_Cam::H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
    std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t, std::int32_t)
{
    return call(QString(),
        [&](C_CamInterface& d) { return d.H264ConnectionString(p_nm, Unicast, p_Res, p_Fs, p_comp, p_TVStd, 0, 0); });
}

QString C_Cam::H265ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
    std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t, std::int32_t)
{
    QString s = H264ConnectionString(p_nm, Unicast, p_Res, p_Fs, p_comp, p_TVStd);
    s.replace(QStringLiteral("H264"), QStringLiteral("H265"));
    s.replace(QStringLiteral("h264"), QStringLiteral("h265"));
    return s;
}

} // namespace mrv::quillon
