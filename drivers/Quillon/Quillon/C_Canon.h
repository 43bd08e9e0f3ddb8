#pragma once
// C_Canon: the driver of brand key "CANON". The camera's "/-wvhttp-01-"
// interface, a parameter interface under "/cgi-bin/", and RTSP/RTP streams on
// "/rtpstream/config<n>"; the form follows the HTTP API generation (1 to 3).
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Canon : public C_DriverTemplate {
public:
    C_Canon();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString VideoByProfileConnectionString(std::uint8_t p_nm, bool Unicast, const QString& p_ProfileName) override;
    QString BrandConectionString() const override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString PTZPositionConnectionString() const override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;
    QString RestartConnectionString() override;
    QString SetBootPConnectionString() override;
    QVariant PTZMoveTo(const QVariant& pan, const QVariant& tilt, const QVariant& Zoom) override;
    QVariant PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t Zoom) override;
    QVariant PTZMoveRel(std::int16_t X, std::int16_t Y, std::int16_t w, std::int16_t h) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString PTZZoomRel(std::int16_t p_Coor, std::int16_t p_Bar) override;
    QString ActivationConnectionString(const QString& dev) override;
    QString IOOutputConnectionString(std::uint8_t IOPort) override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QString GetDateAndTime() override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;

private:
    QString wv(const QString& path) const;
};

} // namespace mrv::quillon
