#pragma once
// C_IndigoVision: the driver of brand key "INDIGOVISION". CGI programs under
// "/cgi-bin/"; H.264 on "/h264" ("/h264_2" .. for further streams), MJPEG on
// "/jpeg"; outputs are switched with the output pulse pattern texts.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_IndigoVision : public C_DriverTemplate {
public:
    C_IndigoVision();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;
    QVariant PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom) override;
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZDelPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString PTZGetPresets() override;
    QString ActivationConnectionString(const QString& dev) override;
    QString IOOutputConnectionString(std::uint8_t IOPort) override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QVariant AudioConnectionTypeString(std::uint8_t p_Level) override;
    QString GetDateAndTime() override;
    QString SetDateAndTime() override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;
    QString BackLightOn() override;
    QString BackLightOff() override;

private:
    QString ptz(const QString& query) const;
};

} // namespace mrv::quillon
