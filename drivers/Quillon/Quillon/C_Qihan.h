#pragma once
// C_Qihan: the driver of brand key "QIHAN". "/cgi-bin/Param.cgi" and
// "/cgi-bin/System.cgi" requests; video on "/tcp_live/ch" (unicast) and
// "/multicast_live/ch".
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_Qihan : public C_DriverTemplate {
public:
    C_Qihan();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString RestartConnectionString() override;
    QVariant AudioConnectionTypeString(std::uint8_t p_Level) override;
    QString SetDateAndTime() override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;

private:
    QString stream(std::uint8_t p_nm, bool Unicast, const char* hint) const;
};

} // namespace mrv::quillon
