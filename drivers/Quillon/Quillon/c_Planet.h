#pragma once
// c_Planet: the driver of brand key "PLANET". The Cisco requests of
// generation 2 in one form for every generation (snapshot, input state,
// model and MAC page, "/img/media.sav" also for multicast), an MJPEG stream
// without frame rate, one output and the day/night filter; no H.264, clock,
// preset or PTZ request.
#include "Quillon/CiscoForms.h"

namespace mrv::quillon {

class c_Planet : public CiscoForms {
public:
    c_Planet();

    QString SnapShotString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString MJPEGConnectionString(std::uint8_t p_nm, std::uint8_t p_Res, std::uint8_t p_Fs, std::uint8_t p_comp,
                                  std::uint8_t p_TVStd) override;
    QString MPEG4ConnectionString(std::uint8_t p_nm, bool Unicast, std::uint8_t p_Res, std::uint8_t p_Fs,
                                  std::uint8_t p_comp, std::uint8_t p_TVStd) override;
    QString ModelConectionString() const override;
    QString MACConnectionString() const override;
    QString IOInputConnectionString(std::uint8_t IOPort) override;
    QString ActivationConnectionString(const QString& dev) override;
    QString IrCutFilterOn() override;
    QString IrCutFilterOff() override;
};

} // namespace mrv::quillon
