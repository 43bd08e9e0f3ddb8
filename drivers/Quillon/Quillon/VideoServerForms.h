#pragma once
// VideoServerForms: the family base of the makes that speak the video
// server interface (LiLin, Panasonic): the request pieces they share and no
// other make uses, kept out of the driver template.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class VideoServerForms : public C_DriverTemplate {
protected:
    using C_DriverTemplate::C_DriverTemplate;

    // The MPEG-2 address: axmpeghttp through the HTTP port, or axsdp
    // (multicast, no port), with "?camera=" for p_nm on a multi-channel
    // device.
    QString mpeg2Address(std::uint8_t p_nm, bool Unicast) const;
    // The audio requests: getparam, receive, transmit, and whether the
    // serial port carries audio.
    QString audioParameterRequest() const { return BaseURL() + "/axis-cgi/audio/getparam.cgi"; }
    QString audioReceiveRequest() const { return BaseURL() + "/axis-cgi/audio/receive.cgi"; }
    QString audioTransmitRequest() const { return BaseURL() + "/axis-cgi/audio/transmit.cgi"; }
    QString audioEnabledRequest() const { return BaseURL() + "/axis-cgi/admin/getparam.cgi?Comport.OperationMode"; }
    QString brandParameterRequest() const { return BaseURL() + "/axis-cgi/admin/getparam.cgi?root.BRAND.BRAND"; }
    QString bootpOffRequest() const { return BaseURL() + "/axis-cgi/admin/setparam.cgi?root.Network.BOOTPEnable=no"; }
};

} // namespace mrv::quillon
