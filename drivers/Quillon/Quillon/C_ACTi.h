#pragma once
// C_ACTi: the driver of brand key "ACTI", cameras and video servers. Streams
// are asked from the camera's HTTP server on the RTSP port ("/?vfmt=..."),
// commands go to "/cgi-bin/cmd/". The generation let is ignored.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_ACTi : public C_DriverTemplate {
public:
    C_ACTi();

    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString ActivationConnectionString(const QString& dev) override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QString IOOutputConnectionString(std::uint8_t IOPort) override;
    QString BackLightOn() override;
    QString BackLightOff() override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;
    QString IrLightOn() override;
    QString IrLightOff() override;
    QString GetDateAndTime() override;
    QString SetDateAndTime() override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString RestartConnectionString() override;

private:
    QString stream(std::uint8_t p_nm, bool Unicast, const char* format) const;
    QString encoder(const char* command) const;
};

} // namespace mrv::quillon
