#pragma once
// C_Siqura: the driver of brand key "SIQURA". The "/api/" interface (PTZ head
// 1, parameters, events), a "/cgi-bin/" set (generation 2: backlight, filter,
// zoom ratio; presets and steps at other generations than 1 and 3), images on
// "/video.jpg" and streams on "/VideoInput/<channel>/<codec>/<stream>".
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Siqura : public C_DriverTemplate {
public:
    C_Siqura();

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
    QString CheckVideoStatus() override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QVariant AudioConnectionTypeString(std::uint8_t p_Level) override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;
    QString BackLightOn() override;
    QString BackLightOff() override;

private:
    QString stream(std::uint8_t p_nm, bool Unicast, const char* codec) const;
    bool apiForms() const;
};

} // namespace mrv::quillon
