#pragma once
// C_Arecont: the driver of brand key "ARECONT". MJPEG and JPEG images with a
// crop window on the sensor, H.264 over RTSP, four device queries and the
// day/night switch. Starts at generation 0 (no stream forms until a model is
// loaded).
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Arecont : public C_DriverTemplate {
public:
    C_Arecont();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString BrandConectionString() const override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString GetMotionDetectionLevel(const QString& p_windows) override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;

private:
    // "res=" word "&quality=" Q ... "&y1=" for the crop window of p_Res.
    QString window(std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd, const QString& fps);
    QString channel(std::uint8_t p_nm) const;
};

} // namespace mrv::quillon
