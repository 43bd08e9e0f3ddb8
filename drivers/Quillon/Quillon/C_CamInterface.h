#pragma once
// C_CamInterface: what every camera driver of the library offers. The front
// class C_Cam talks to drivers only through this interface. A driver never
// opens a connection: each member stores a setting or builds one request
// string (an HTTP URL on the camera's base URL, a stream connection string,
// a virtual command for the camera query control, or a plain word).
//
// Conventions every implementation follows:
// - p_nm: 0 means the driver's own channel nm; a later stream configuration
//   is asked for with nm + 16 * stream number.
// - p_Res: index into the model's resolution table; 255 means the model's
//   default resolution.
// - p_TVStd / p_Std: 0 selects the first resolution table (PAL), any other
//   value the second (NTSC).
// - A member the make does not support returns "" (an empty variant for the
//   variant members).
// - A member that cannot build its string throws; the front class turns that
//   into the empty value of the member's result type.
#include <cstdint>

#include <QString>
#include <QVariant>

namespace mrv::quillon {

class C_CamInterface {
public:
    virtual ~C_CamInterface() = default;

    // Contract variables, each a read/write property (write may do work).
    virtual QString Brand() const = 0;
    virtual void setBrand(const QString& v) = 0;
    virtual QString Model() const = 0;
    virtual void setModel(const QString& v) = 0;
    virtual std::uint8_t nm() const = 0;
    virtual void setnm(std::uint8_t v) = 0;
    virtual std::uint8_t num() const = 0;
    virtual void setnum(std::uint8_t v) = 0;
    virtual QString Usr() const = 0;
    virtual void setUsr(const QString& v) = 0;
    virtual QString Pwd() const = 0;
    virtual void setPwd(const QString& v) = 0;
    virtual QString ip() const = 0;
    virtual void setip(const QString& v) = 0;
    virtual std::int32_t Port() const = 0;
    virtual void setPort(std::int32_t v) = 0;
    virtual std::int32_t RTSPPort() const = 0;
    virtual void setRTSPPort(std::int32_t v) = 0;
    virtual bool PTZ() const = 0;
    virtual void setPTZ(bool v) = 0;
    virtual bool BackLight() const = 0;
    virtual void setBackLight(bool v) = 0;
    virtual bool IrCutFilter() const = 0;
    virtual void setIrCutFilter(bool v) = 0;
    virtual bool IrLight() const = 0;
    virtual void setIrLight(bool v) = 0;
    virtual bool PTZControl() const = 0;
    virtual void setPTZControl(bool v) = 0;
    virtual std::int32_t MinX() const = 0;
    virtual void setMinX(std::int32_t v) = 0;
    virtual std::int32_t MxX() const = 0;
    virtual void setMxX(std::int32_t v) = 0;
    virtual std::int32_t MinY() const = 0;
    virtual void setMinY(std::int32_t v) = 0;
    virtual std::int32_t MxY() const = 0;
    virtual void setMxY(std::int32_t v) = 0;
    virtual std::int32_t MinZ() const = 0;
    virtual void setMinZ(std::int32_t v) = 0;
    virtual std::int32_t MxZ() const = 0;
    virtual void setMxZ(std::int32_t v) = 0;
    virtual QString BrandConectionString() const = 0;
    virtual void setBrandConectionString(const QString& v) = 0;
    virtual QString ModelConectionString() const = 0;
    virtual void setModelConectionString(const QString& v) = 0;
    virtual QString MACConnectionString() const = 0;
    virtual void setMACConnectionString(const QString& v) = 0;
    virtual QString PTZControlConnectionString() const = 0;
    virtual void setPTZControlConnectionString(const QString& v) = 0;
    virtual QString PTZPositionConnectionString() const = 0;
    virtual void setPTZPositionConnectionString(const QString& v) = 0;
    virtual QString RemoteIP() const = 0;
    virtual void setRemoteIP(const QString& v) = 0;
    virtual std::int32_t RemotePort() const = 0;
    virtual void setRemotePort(std::int32_t v) = 0;
    virtual std::int32_t RemotePortProxy() const = 0;
    virtual void setRemotePortProxy(std::int32_t v) = 0;
    virtual QString RemotePwd() const = 0;
    virtual void setRemotePwd(const QString& v) = 0;
    virtual bool UseProxy() const = 0;
    virtual void setUseProxy(bool v) = 0;
    virtual bool RemoteMode() const = 0;
    virtual void setRemoteMode(bool v) = 0;
    virtual QString ExtraOptions() const = 0;
    virtual void setExtraOptions(const QString& v) = 0;

    // Operations.
    virtual QString BaseURL() const = 0;
    virtual QString CheckVideoStatus() = 0;
    virtual QString GetDateAndTime() = 0;
    virtual QString SetDateAndTime() = 0;
    virtual std::int16_t LoadCfgFromDb() = 0;
    virtual QString GetRes(std::uint8_t p_Tpe, std::uint8_t p_Std) = 0;
    virtual std::uint8_t GetResDef() = 0;
    virtual QString GetResWnd(std::uint8_t p_Tpe, std::uint8_t p_Std) = 0;
    virtual QString GetResName(std::uint8_t p_Tpe, std::uint8_t p_Std) = 0;
    virtual void setResNum(std::uint8_t v) = 0;
    virtual std::uint8_t ResNum() const = 0;
    virtual QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp,
                                   std::uint8_t p_TVStd) = 0;
    virtual QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs,
                                          std::uint8_t p_comp, std::uint8_t p_TVStd) = 0;
    virtual QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                          std::uint8_t p_comp, std::uint8_t p_TVStd) = 0;
    virtual QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                         std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                         std::int32_t p_GOVLen) = 0;
    virtual QString MxPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs,
                                          std::uint8_t p_comp, std::uint8_t p_TVStd) = 0;
    virtual QString VideoByProfileConnectionString(std::uint8_t p_nm, bool Unicast, const QString& p_ProfileName) = 0;
    virtual QString MPEG2ConnectionString(std::uint8_t p_nm, bool Unicast) = 0;
    // An invalid QVariant is a missing argument.
    virtual QVariant PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom) = 0;
    virtual QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) = 0;
    virtual QVariant PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h) = 0;
    virtual QVariant PTZMoveDir(std::int16_t Dir) = 0;
    virtual QString PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar) = 0;
    virtual QString PTZMoveRelBar(std::int16_t wbar, std::int16_t hbar, float X, float Y) = 0;
    virtual QString PTZSetPreset(const QString& p_presetname) = 0;
    virtual QString PTZDelPreset(const QString& p_presetname) = 0;
    virtual QString PTZGotoPreset(const QString& p_presetname) = 0;
    virtual QString PTZGetPresets() = 0;
    virtual QString MoveToHomeDLock() = 0;
    virtual QString ActivationConnectionString(const QString& dev) = 0;
    virtual QString IOOutputConnectionString(std::uint8_t IOPort) = 0;
    virtual QString IOInputConnectionString(std::uint8_t IOPort) = 0;
    virtual QString AudioParameterString() = 0;
    virtual QString AudioReceiveString() = 0;
    virtual QString AudioTransmitString() = 0;
    virtual QVariant AudioConnectionTypeString(std::uint8_t p_Level) = 0;
    virtual QVariant ReleaseControl() = 0;
    virtual QString RestartConnectionString() = 0;
    virtual QString SetBootPConnectionString() = 0;
    virtual QString AudioEnabled() = 0;
    virtual QString IrLightOn() = 0;
    virtual QString IrLightOff() = 0;
    virtual QString IrCutFilterOn() = 0;
    virtual QString IrCutFilterOff() = 0;
    virtual QString BackLightOn() = 0;
    virtual QString BackLightOff() = 0;
    virtual QString PTZGetPresetsName(std::int16_t p_NumPreset) = 0;
    virtual QString StartBuffer(const QString& p_BufferName, const QString& p_uri, std::int16_t p_prealarm,
                                std::int16_t p_postalarm, std::int16_t p_predelay, std::int16_t p_postdelay) = 0;
    virtual QString StopBuffer(const QString& p_BufferName) = 0;
    virtual QString ResetBuffer(const QString& p_BufferName) = 0;
    virtual QString GetBufferImage(const QString& p_BufferName, const QVariant& p_Index) = 0;
    virtual QString GetMotionDetectionLevel(const QString& p_windows) = 0;
    virtual QString GetFirmwareVersion() = 0;
    virtual QString GetHardwareVersion() = 0;
    virtual QString GetSerialNumber() = 0;
    virtual QString SetLayout(const QString& p_text) = 0;
    virtual QString SetMulticastConf(std::int32_t p_ProfileID, const QString& p_Address, std::int32_t p_VideoPort,
                                     std::int32_t p_TTL, std::int32_t p_AudioPort, std::int32_t p_MetaDataPort) = 0;
};

} // namespace mrv::quillon
