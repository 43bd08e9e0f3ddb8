#pragma once
// C_Vivotek: the driver of brand key "VIVOTEK", cameras and video servers.
// The HTTP API generation picks the request forms; models of generation 5 and
// 7 name one live stream per channel (live2.sdp, ...) instead of a channel
// folder, which the driver remembers when the model is set or loaded.
#include "Quillon/CgiBinForms.h"

namespace mrv::quillon {

class C_Vivotek : public CgiBinForms {
public:
    C_Vivotek();

    void setModel(const QString& v) override;
    std::int16_t LoadCfgFromDb() override;

    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString SetMulticastConf(std::int32_t p_ProfileID, const QString& p_Address, std::int32_t p_VideoPort,
                             std::int32_t p_TTL, std::int32_t p_AudioPort, std::int32_t p_MetaDataPort) override;

    QVariant PTZMoveDir(std::int16_t Dir) override;
    QVariant PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom) override;
    QString PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar) override;
    QString PTZPositionConnectionString() const override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZDelPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString PTZGetPresets() override;
    QString ActivationConnectionString(const QString& dev) override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QString IOOutputConnectionString(std::uint8_t IOPort) override;
    QString BackLightOn() override;
    QString BackLightOff() override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;
    QString GetFirmwareVersion() override;
    QString GetHardwareVersion() override;
    QString GetSerialNumber() override;
    QString SetLayout(const QString& p_text) override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString GetDateAndTime() override;
    QString SetDateAndTime() override;
    QString RestartConnectionString() override;

    bool perChannelLive() const { return perChannelLive_; }

private:
    QString liveStream(std::uint8_t p_nm, bool Unicast, const char* codecSuffix) const;
    QString channelPrefix() const;
    // Generations 3, 5, 6 and 7 share the parameter interface of newer models.
    bool parameterGeneration() const;
    std::uint8_t channelValue() const { return perChannelLive_ ? 0 : cameraNumber(); }
    std::uint8_t streamValue() const { return perChannelLive_ ? cameraNumber() - 1 : 0; }
    QString setParam(const char* item) const;

    bool perChannelLive_ = false;
};

} // namespace mrv::quillon
