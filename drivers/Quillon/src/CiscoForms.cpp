#include "Quillon/CiscoForms.h"

#include "Quillon/Convert.h"

#include <cmath>

namespace mrv::quillon {

CiscoForms::CiscoForms(QString brandKey)
    : C_DriverTemplate(std::move(brandKey), 2)
{
}

int CiscoForms::snapshotQuality(std::uint8_t p_comp)
{
    return clampQuality(static_cast<int>(std::nearbyint(p_comp / 20.0)), 1, 5);
}

QString CiscoForms::cgiSnapshot(std::uint8_t p_Res, std::uint8_t p_comp) const
{
    return BaseURL() + "/img/snapshot.cgi?quality=" + dec(snapshotQuality(p_comp))
        + (p_Res == 255 ? QString() : "&size=" + dec(p_Res));
}

QString CiscoForms::mediaSav(const char* scheme) const { return streamAddress(scheme, false) + "/img/media.sav"; }

} // namespace mrv::quillon
