#pragma once
// C_Grandstream: the driver of brand key "GRANDSTREAM". H.264 over RTSP and
// MJPEG over HTTP, both numbering the streams in steps of 4, a JPEG snapshot
// and the system information page for the MAC address and the model.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Grandstream : public C_DriverTemplate {
public:
    C_Grandstream();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;

private:
    // 0 for the first stream, 4 for the second, ...
    QString streamId(std::uint8_t p_nm) const;
};

} // namespace mrv::quillon
