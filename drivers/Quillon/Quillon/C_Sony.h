#pragma once
// C_Sony: the driver of brand key "SONY". CGI requests under "/command/"
// (inquiries, camera settings, PTZ with VISCA at generation 1, presets, clock),
// images on "/oneshotimage", MJPEG, and H.264/MPEG-4 as RTSP over HTTP or RTP
// multicast on the camera's HTTP port. The address is used as set.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Sony : public C_DriverTemplate {
public:
    C_Sony();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString BrandConectionString() const override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString PTZPositionConnectionString() const override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;
    QString RestartConnectionString() override;
    QVariant PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom) override;
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;
    QVariant PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar) override;
    QString PTZSetPreset(const QString& p_presetname) override;
    QString PTZDelPreset(const QString& p_presetname) override;
    QString PTZGotoPreset(const QString& p_presetname) override;
    QString PTZGetPresets() override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QString AudioReceiveString() override;
    QString SetDateAndTime() override;
    QString IrLightOn() override;
    QString IrLightOff() override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;
    QString BackLightOn() override;
    QString BackLightOff() override;

private:
    // "&ChannelNO=" nm on models with several channels.
    QString channelSuffix() const;
    QString encoderPart(std::uint8_t stream) const;
    QString imageSuffix() const;
    // The channel a request names for p_nm on models with several channels.
    QString pnmChannel(const char* key, std::uint8_t p_nm) const;
    QString unicastHead() const;
    QString multicastHead() const;
};

} // namespace mrv::quillon
