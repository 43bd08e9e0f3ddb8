#pragma once
// ParameterClockForms: the family base of the makes that keep their clock
// in the parameter interface (Axis and the makes built on it, Mobotix): the
// clock requests they share and no other make uses, kept out of the driver
// template.
#include "Quillon/C_DriverTemplate.h"

namespace mrv::quillon {

class ParameterClockForms : public C_DriverTemplate {
protected:
    using C_DriverTemplate::C_DriverTemplate;

    // Reading the camera clock, and setting it to the local clock.
    QString axisClockGet() const;
    QString axisClockSet() const;
};

} // namespace mrv::quillon
