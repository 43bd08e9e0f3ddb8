#pragma once
// C_Panasonic: the driver of brand key "PANASONIC". Generation 2 (and 0
// before the model is loaded) uses the "/Set?Func=", "/Get?Func=" and
// "/nphControlCamera" requests, 3 the "/cgi-bin/camctrl" and "/MediaInput/"
// streams with numbered streams, 4 "/cgi-bin/push", "/cgi-bin/absctrl" and one
// MPEG-4 stream.
#include "Quillon/VideoServerForms.h"

namespace mrv::quillon {

class C_Panasonic : public VideoServerForms {
public:
    C_Panasonic();

    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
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
    QString PTZControlConnectionString() const override;
    QString PTZPositionConnectionString() const override;
    QVariant PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom) override;
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;
    QVariant PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h) override;
    QString PTZMoveRelBar(std::int16_t wbar, std::int16_t hbar, float X, float Y) override;
    QString PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString MoveToHomeDLock() override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZDelPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString PTZGetPresets() override;
    QString PTZGetPresetsName(std::int16_t p_NumPreset) override;
    QString ActivationConnectionString(const QString& dev) override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QString BackLightOn() override;
    QString BackLightOff() override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;
    QString IrLightOn() override;
    QString IrLightOff() override;
    QString GetDateAndTime() override;
    QString SetDateAndTime() override;
    QString RestartConnectionString() override;
    QString SetBootPConnectionString() override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;

private:
    // BaseURL + path on generation 2 models, else "".
    QString second(const char* path) const;
    QString presetNameRequest(const QString& p_presetname) const;
};

} // namespace mrv::quillon
