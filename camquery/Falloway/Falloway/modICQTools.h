#pragma once
// The query control's brand number (CAMBRANDENUM) of a driver brand key,
// as the detections set it before each request.
#include <QString>

#include <cstdint>

namespace mrv::falloway {

// The make's row of the camera makes (mrv/makes) holds it. Exact
// comparison; today "AXIS" 1, "SONY" 2, "PANASONIC" 3, "BOSCH" 4,
// "MORVANE" 2, "CANON" 5, "MOBOTIX" 6, "PELCO" 7, "EQUITEL" 8, "CISCO" 9,
// "HONEYWELL" 10, "DLINK" 11, "ARECONT" 12, "PLANET" 13, "SAMSUNG" 14,
// "HIKVISION" and "TRUVISION" 15, "ONVIF" 16, "ZTE" 17; any other key 0.
// The second argument is not used.
int32_t GetCamQueryBrand(const QString& brandKey, const QString& unused = QString());

} // namespace mrv::falloway
