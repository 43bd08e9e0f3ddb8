#pragma once
// C_Truen: the driver of brand key "TRUEN". Requests under "/httpapi/",
// images and MJPEG under "/capture/", H.264 on "/video<channel>" paths. The
// address is used as set.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Truen : public C_DriverTemplate {
public:
    C_Truen();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString PTZPositionConnectionString() const override;
    QString CheckVideoStatus() override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;
    QVariant PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom) override;
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZDelPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString PTZGetPresets() override;
    QString ActivationConnectionString(const QString& dev) override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QVariant AudioConnectionTypeString(std::uint8_t p_Level) override;
    QString GetDateAndTime() override;
    QString SetDateAndTime() override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;
    QString BackLightOn() override;
    QString BackLightOff() override;

private:
    QString captureChannel(std::uint8_t p_nm) const;
    QString cameraPage(const QString& setting) const;
    QString ptz(const QString& item) const;
    bool tcam370() const;
};

} // namespace mrv::quillon
