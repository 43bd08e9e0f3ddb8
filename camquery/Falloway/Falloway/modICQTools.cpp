#include "Falloway/modICQTools.h"

#include "Falloway/CamQueryTypes.h"

namespace mrv::falloway {

int32_t GetCamQueryBrand(const QString& brandKey, const QString&)
{
    static const struct {
        const char* key;
        int32_t brand;
    } kBrands[] = {
        {"AXIS", CB_AXIS},       {"SONY", CB_SONY},           {"PANASONIC", CB_PANASONIC}, {"BOSCH", CB_BOSCH},
        {"MORVANE", CB_SONY},    {"CANON", CB_CANON},         {"MOBOTIX", CB_MOBOTIX},     {"PELCO", CB_PELCO},
        {"EQUITEL", CB_EQUITEL}, {"CISCO", CB_CISCO},         {"HONEYWELL", CB_HONEYWELL}, {"DLINK", CB_DLINK},
        {"ARECONT", CB_ARECONT}, {"PLANET", CB_PLANET},       {"SAMSUNG", CB_SAMSUNG},     {"HIKVISION", CB_HIKVISION},
        {"TRUVISION", CB_HIKVISION}, {"ONVIF", CB_ONVIF},     {"ZTE", CB_ZTE},
    };
    for (const auto& b : kBrands)
        if (brandKey == QLatin1String(b.key))
            return b.brand;
    return CB_NONE;
}

} // namespace mrv::falloway
