#pragma once
// C_Bosch: the driver of brand key "BOSCH". Camera commands are the virtual
// commands that the camera query control's Bosch handler carries out over the
// camera's own protocol ("/getmodel", "/setoutput?output=..&state=..",
// "/movedir?camera=..&dir=..", "/setdate?date=yyyyMMddHHmmss", ...). Streams
// name "/h264" or "/mpeg4" paths, which select the Bosch stream client's
// codec; images come from the camera's web server. The generation let is
// ignored.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Bosch : public C_DriverTemplate {
public:
    C_Bosch();

    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString PTZPositionConnectionString() const override;
    QString GetDateAndTime() override;
    QString SetDateAndTime() override;
    QString CheckVideoStatus() override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;
    QString RestartConnectionString() override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QString ActivationConnectionString(const QString& dev) override;
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QVariant PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h) override;
    QVariant PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom) override;
    QString PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZDelPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString PTZGetPresets() override;
    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;

private:
    // BaseURL + path + "?camera=" + the camera number.
    QString command(const char* path) const;
    QString image(std::uint8_t p_nm, std::uint8_t p_Res, const char* otherSize);
    QString stream(std::uint8_t p_nm, bool Unicast, const char* path, const char* extra) const;
};

} // namespace mrv::quillon
