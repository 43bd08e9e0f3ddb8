#pragma once
// C_3S: the driver of brand key "3S". Images, motion JPEG, per-camera RTSP
// paths, PTZ with Pelco-P frames, presets, ports and the clock of the 3S web
// interface; every other request is the Axis driver's. Starts at generation 1.
#include "Quillon/C_Axis.h"

namespace mrv::quillon {

class C_3S : public C_Axis {
public:
    C_3S();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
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
    QString SetDateAndTime() override;
    QString IrLightOn() override;
    QString IrLightOff() override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;
    QString BackLightOn() override;
    QString BackLightOff() override;

private:
    QString image(std::uint8_t p_nm, const char* type) const;
    QString cameraStream(std::uint8_t p_nm, bool Unicast, const char* codec) const;
};

} // namespace mrv::quillon
