#pragma once
// Family bases: the request pieces that one family of makes shares and no
// other make uses, kept out of the driver template (the Cisco family's are
// CiscoForms, beside C_Cisco).
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

// The makes whose pages sit under /cgi-bin/ with the admin parameter pages
// (Vivotek, D-Link, Equitel).
class CgiBinForms : public C_DriverTemplate {
protected:
    using C_DriverTemplate::C_DriverTemplate;

    // "?channel=" and the channel counted from 0 of a still image: p_nm when
    // it names one of several channels, else NM's, else 0.
    QString imageChannelQuery(std::uint8_t p_nm) const;
    // The move item of a camctrl step request for Dir (1 up, 3 left, 4 home,
    // 5 right, 7 down, 9 wide, 10 tele); "" for the others.
    static QString camctrlMove(std::int16_t Dir);
    // The camera clock requests of the system parameter pages (read; set to
    // the local clock as date yyyy/MM/dd and time HH:mm:ss).
    QString systemClockGet() const;
    QString systemClockSet() const;
};

// The makes that speak the video server interface (LiLin, Panasonic).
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

// The makes that keep their clock in the parameter interface (Axis and the
// makes built on it, Mobotix).
class ParameterClockForms : public C_DriverTemplate {
protected:
    using C_DriverTemplate::C_DriverTemplate;

    // Reading the camera clock, and setting it to the local clock.
    QString axisClockGet() const;
    QString axisClockSet() const;
};

} // namespace mrv::quillon
