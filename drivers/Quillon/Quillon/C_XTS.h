#pragma once
// C_XTS: the driver of brand key "XTS". CGI requests under "/config/"
// (snapshot, PTZ, presets, outputs, infrared light, identity, restart and
// clock), MJPEG by profile, and MPEG-4 and H.264 over RTSP on
// "/rtpvideo<profile>.sdp".
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_XTS : public C_DriverTemplate {
public:
    C_XTS();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZDelPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString ActivationConnectionString(const QString& dev) override;
    QString IOOutputConnectionString(std::uint8_t IOPort) override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QString IrLightOn() override;
    QString IrLightOff() override;
    QString RestartConnectionString() override;
    QString GetDateAndTime() override;
    QString SetDateAndTime() override;

private:
    QString config(const QString& page) const;
    // The profile of p_nm's stream, counted from 1.
    QString profile(std::uint8_t p_nm) const;
    // "/config/ptz_preset.cgi?name=" key "&act=" action.
    QString preset(const QString& p_presetname, const char* action) const;
};

} // namespace mrv::quillon
