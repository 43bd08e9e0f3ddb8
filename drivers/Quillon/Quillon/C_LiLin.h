#pragma once
// C_LiLin: the driver of brand key "LILIN". Two request sets, generation 1
// and 2 (a new driver is at 0 and answers neither); H.264 on "/rtsph264"
// paths named by the resolution, MJPEG and images by a resolution word.
#include "Quillon/VideoServerForms.h"

namespace mrv::quillon {

class C_LiLin : public VideoServerForms {
public:
    C_LiLin();

    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MPEG2ConnectionString(std::uint8_t p_nm, bool Unicast) override;
    QString AudioParameterString() override;
    QString AudioReceiveString() override;
    QString AudioTransmitString() override;
    QString AudioEnabled() override;
    QVariant AudioConnectionTypeString(std::uint8_t p_Level) override;
    QString BrandConectionString() const override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString GetDateAndTime() override;
    QString SetDateAndTime() override;
    QString RestartConnectionString() override;
    QString SetBootPConnectionString() override;
    QString MoveToHomeDLock() override;
    QString ActivationConnectionString(const QString& dev) override;
    QString BackLightOn() override;
    QString BackLightOff() override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;
    QString IrLightOn() override;
    QString IrLightOff() override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZDelPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;

private:
    // BaseURL + path on generation 2 models, else "".
    QString second(const char* path) const;
    QString roiset(const QString& p_presetname, bool save) const;
};

} // namespace mrv::quillon
