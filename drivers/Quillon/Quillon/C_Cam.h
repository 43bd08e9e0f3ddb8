#pragma once
// C_Cam: the camera front class (ProgID "Quillon.C_Cam"). Programs set Brand
// first, then Model (and call LoadCfgFromDb), channel, credentials, address,
// ports and relay settings, and ask for request strings. It opens no
// connection. It holds one driver, chosen by the brand key, and forwards each
// member to it; no member ever throws: a failing member, or a member called
// before Brand, gives "", 0, false or an empty variant.
#include <cstdint>
#include <memory>

#include <QString>
#include <QVariant>

namespace mrv::quillon {

class C_CamInterface;

class C_Cam {
public:
    static constexpr const char* kProgId = "Quillon.C_Cam";
    static constexpr const char* kClassId = "{9D364ACC-59F7-46D8-9173-5671951451BC}";

    C_Cam();
    ~C_Cam();
    C_Cam(const C_Cam&) = delete;
    C_Cam& operator=(const C_Cam&) = delete;

    // Another key (case significant) replaces the driver and drops every
    // setting made on it; the same key keeps it.
    QString Brand() const;
    void setBrand(const QString& v);
    QString Model() const;
    void setModel(const QString& v);
    std::uint8_t nm() const;
    void setnm(std::uint8_t v);
    std::uint8_t num() const;
    void setnum(std::uint8_t v);
    QString Usr() const;
    void setUsr(const QString& v);
    QString Pwd() const;
    void setPwd(const QString& v);
    // Kept as written; the driver gets it without an "O3C(...)" or
    // "MRVP(...)" wrapping.
    QString ip() const;
    void setip(const QString& v);
    std::int32_t Port() const;
    void setPort(std::int32_t v);
    bool PTZ() const;
    void setPTZ(bool v);
    bool BackLight() const;
    void setBackLight(bool v);
    bool IrCutFilter() const;
    void setIrCutFilter(bool v);
    bool IrLight() const;
    void setIrLight(bool v);
    bool PTZControl() const;
    void setPTZControl(bool v);
    std::int32_t MinX() const;
    void setMinX(std::int32_t v);
    std::int32_t MxX() const;
    void setMxX(std::int32_t v);
    std::int32_t MinY() const;
    void setMinY(std::int32_t v);
    std::int32_t MxY() const;
    void setMxY(std::int32_t v);
    std::int32_t MinZ() const;
    void setMinZ(std::int32_t v);
    std::int32_t MxZ() const;
    void setMxZ(std::int32_t v);
    QString BrandConectionString() const;
    void setBrandConectionString(const QString& v);
    QString ModelConectionString() const;
    void setModelConectionString(const QString& v);
    QString MACConnectionString() const;
    void setMACConnectionString(const QString& v);
    QString PTZControlConnectionString() const;
    void setPTZControlConnectionString(const QString& v);
    QString PTZPositionConnectionString() const;
    void setPTZPositionConnectionString(const QString& v);
    QString RemoteIP() const;
    void setRemoteIP(const QString& v);
    std::int32_t RemotePort() const;
    void setRemotePort(std::int32_t v);
    std::int32_t RemotePortProxy() const;
    void setRemotePortProxy(std::int32_t v);
    QString RemotePwd() const;
    void setRemotePwd(const QString& v);
    bool UseProxy() const;
    void setUseProxy(bool v);
    bool RemoteMode() const;
    void setRemoteMode(bool v);
    QString ExtraOptions() const;
    void setExtraOptions(const QString& v);
    QString BaseURL() const;
    QString CheckVideoStatus();
    QString GetDateAndTime();
    QString SetDateAndTime();
    // 0 when the model was loaded; -1 when loading failed or there is no driver.
    std::int16_t LoadCfgFromDb();
    QString GetRes(std::uint8_t p_Tpe, std::uint8_t p_Std = 0);
    std::uint8_t GetResDef();
    QString GetResWnd(std::uint8_t p_Tpe, std::uint8_t p_Std = 0);
    QString GetResName(std::uint8_t p_Tpe, std::uint8_t p_Std = 0);
    void setResNum(std::uint8_t v);
    std::uint8_t ResNum() const;
    QString SnapShotString(std::uint8_t p_nm = 0, std::uint8_t p_Res = 255, std::uint8_t p_comp = 50,
                           std::uint8_t p_TVStd = 0);
    QString MJPEGConnectionString(std::uint8_t p_nm = 0, std::uint8_t p_Res = 255, std::uint8_t p_Fs = 25,
                                  std::uint8_t p_comp = 50, std::uint8_t p_TVStd = 0);
    QString MPEG4ConnectionString(std::uint8_t p_nm = 0, bool Unicast = true, std::uint8_t p_Res = 255,
                                  std::uint8_t p_Fs = 25, std::uint8_t p_comp = 50, std::uint8_t p_TVStd = 0);
    // The driver always gets bitrate and GOV length 0, so that it chooses them.
    QString H264ConnectionString(std::uint8_t p_nm = 0, bool Unicast = true, std::uint8_t p_Res = 255,
                                 std::uint8_t p_Fs = 25, std::uint8_t p_comp = 50, std::uint8_t p_TVStd = 0,
                                 std::int32_t p_Bitrate = 0, std::int32_t p_GOVLen = 0);
    QString MxPEGConnectionString(std::uint8_t p_nm = 0, std::uint8_t p_Res = 255, std::uint8_t p_Fs = 25,
                                  std::uint8_t p_comp = 50, std::uint8_t p_TVStd = 0);
    QString VideoByProfileConnectionString(std::uint8_t p_nm = 0, bool Unicast = true,
                                           const QString& p_ProfileName = {});
    QString MPEG2ConnectionString(std::uint8_t p_nm = 0, bool Unicast = true);
    // An invalid QVariant is an omitted argument.
    QVariant PTZMoveTo(const QVariant& pan = {}, const QVariant& tilt = {}, const QVariant& Zoom = {});
    QVariant PTZContinuous(std::int16_t pan = 0, std::int16_t tilt = 0, std::int16_t Zoom = 0);
    QVariant PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h);
    QVariant PTZMoveDir(std::int16_t Dir);
    QString PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar);
    QString PTZMoveRelBar(std::int16_t wbar, std::int16_t hbar, float X, float Y);
    QString PTZSetPreset(const QString& p_presetname);
    QString PTZDelPreset(const QString& p_presetname);
    QString PTZGotoPreset(const QString& p_presetname);
    QString PTZGetPresets();
    QString MoveToHomeDLock();
    QString ActivationConnectionString(const QString& dev);
    QString IOOutputConnectionString(std::uint8_t IOPort);
    QString IOInputConnectionString(std::uint8_t IOPort);
    QString AudioParameterString();
    QString AudioReceiveString();
    QString AudioTransmitString();
    QVariant AudioConnectionTypeString(std::uint8_t p_Level);
    QVariant ReleaseControl();
    QString RestartConnectionString();
    QString SetBootPConnectionString();
    QString AudioEnabled();
    QString IrLightOn();
    QString IrLightOff();
    QString IrCutFilterOn();
    QString IrCutFilterOff();
    QString BackLightOn();
    QString BackLightOff();
    QString PTZGetPresetsName(std::int16_t p_NumPreset);
    QString StartBuffer(const QString& p_BufferName, const QString& p_uri = {}, std::int16_t p_prealarm = -1,
                        std::int16_t p_postalarm = -1, std::int16_t p_predelay = -1, std::int16_t p_postdelay = -1);
    QString StopBuffer(const QString& p_BufferName);
    QString ResetBuffer(const QString& p_BufferName);
    QString GetBufferImage(const QString& p_BufferName, const QVariant& p_Index = 0);
    std::int32_t RTSPPort() const;
    void setRTSPPort(std::int32_t v);
    QString GetMotionDetectionLevel(const QString& p_windows = {});
    bool O3C() const;
    bool MRVP() const;
    QString GetFirmwareVersion();
    QString GetHardwareVersion();
    QString GetSerialNumber();
    QString SetLayout(const QString& p_text);
    QString SetMulticastConf(std::int32_t p_ProfileID, const QString& p_Address, std::int32_t p_VideoPort,
                             std::int32_t p_TTL = 10, std::int32_t p_AudioPort = 65534,
                             std::int32_t p_MetaDataPort = 65533);
    // The H.264 string with "H264"/"h264" turned into "H265"/"h265".
    QString H265ConnectionString(std::uint8_t p_nm = 0, bool Unicast = true, std::uint8_t p_Res = 255,
                                 std::uint8_t p_Fs = 25, std::uint8_t p_comp = 50, std::uint8_t p_TVStd = 0,
                                 std::int32_t p_Bitrate = 0, std::int32_t p_GOVLen = 0);

private:
    template <typename R, typename F>
    R call(R empty, F&& f) const;
    template <typename F>
    void put(F&& f);

    std::unique_ptr<C_CamInterface> driver_;
    QString ip_;
};

} // namespace mrv::quillon
