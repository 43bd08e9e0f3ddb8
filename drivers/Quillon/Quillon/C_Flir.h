#pragma once
// C_Flir: the driver of brand key "FLIR". MJPEG, MPEG-4 and H.264 as RTP
// over RTSP on "/ch<stream>" paths, a JPEG snapshot, and one information
// page for the MAC address and the model.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Flir : public C_DriverTemplate {
public:
    C_Flir();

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

private:
    // scheme "://" [credentials] address ":" RTSP port "/ch" stream
    QString stream(const char* scheme, std::uint8_t p_nm) const;
};

} // namespace mrv::quillon
