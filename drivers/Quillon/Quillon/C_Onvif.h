#pragma once
// C_Onvif: the driver of brand key "ONVIF". Streams are pseudo URLs on
// "/onvifvideo?profile=" that the stream clients resolve through the ONVIF
// client; PTZ, presets, outputs and identity are generic commands the camera
// query control turns into ONVIF requests.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Onvif : public C_DriverTemplate {
public:
    C_Onvif();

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
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZDelPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString PTZGetPresets() override;
    QString ActivationConnectionString(const QString& dev) override;
    QVariant AudioConnectionTypeString(std::uint8_t p_Level) override;

private:
    QString stream(std::uint8_t p_nm, const char* scheme, const char* hint) const;
    QString ptz(const char* command) const;
};

} // namespace mrv::quillon
