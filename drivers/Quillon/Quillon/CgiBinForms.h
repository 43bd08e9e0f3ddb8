#pragma once
// CgiBinForms: the family base of the makes whose pages sit under /cgi-bin/
// with the admin parameter pages (Vivotek, D-Link, Equitel): the request
// pieces they share and no other make uses, kept out of the driver template.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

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

} // namespace mrv::quillon
