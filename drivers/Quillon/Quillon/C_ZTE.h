#pragma once
// C_ZTE: the driver of brand key "ZTE". The H.264 stream over RTSP (unicast
// only; it is also the snapshot), backlight compensation, one output, step
// moves and the ".gch" pages read for the MAC address and the model. One
// more "O3C(...)" wrapper of the address is taken off.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class C_ZTE : public C_DriverTemplate {
public:
    C_ZTE();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString H264ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                 std::uint8_t p_comp, std::uint8_t p_TVStd, std::int32_t p_Bitrate,
                                 std::int32_t p_GOVLen) override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QVariant PTZMoveDir(std::int16_t Dir) override;
    QString ActivationConnectionString(const QString& dev) override;
    QVariant AudioConnectionTypeString(std::uint8_t p_Level) override;
    QString BackLightOn() override;
    QString BackLightOff() override;
};

} // namespace mrv::quillon
