#pragma once
// C_DLink: the driver of brand key "DLINK", cameras and video servers. The
// HTTP API generation picks the request forms: the older models share the
// camctrl/dido interface, generations 6, 7 and 9 the /config/ pages.
#include "Quillon/CgiBinForms.h"

namespace mrv::quillon {

class C_DLink : public CgiBinForms {
public:
    C_DLink();

    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;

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
    QString IrLightOn() override;
    QString IrLightOff() override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString GetDateAndTime() override;
    QString SetDateAndTime() override;
    QString RestartConnectionString() override;

private:
    // Generations 6, 7 and 9 answer on the /config/ pages.
    bool configGeneration() const;
    QString liveStream(std::uint8_t p_nm, bool Unicast, bool h264) const;
    QString config(const char* page) const;
};

} // namespace mrv::quillon
