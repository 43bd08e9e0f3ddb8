#include "Quillon/modFuncs.h"

#include "mrv/makes/CameraMakes.h"
#include "mrv/ptz/SerialFrames.h"

#include "Quillon/C_3S.h"
#include "Quillon/C_ACTi.h"
#include "Quillon/C_Apexis.h"
#include "Quillon/C_Arecont.h"
#include "Quillon/C_Axis.h"
#include "Quillon/C_Bosch.h"
#include "Quillon/C_Canon.h"
#include "Quillon/C_Cisco.h"
#include "Quillon/C_Dahua.h"
#include "Quillon/C_DLink.h"
#include "Quillon/C_Equitel.h"
#include "Quillon/C_Flir.h"
#include "Quillon/C_Foscam.h"
#include "Quillon/C_Grandstream.h"
#include "Quillon/C_Hikvision.h"
#include "Quillon/C_Honeywell.h"
#include "Quillon/C_IndigoVision.h"
#include "Quillon/C_LiLin.h"
#include "Quillon/C_Mobotix.h"
#include "Quillon/C_Morvane.h"
#include "Quillon/C_Moxa.h"
#include "Quillon/C_Neocom.h"
#include "Quillon/C_Onvif.h"
#include "Quillon/C_Panasonic.h"
#include "Quillon/C_Pelco.h"
#include "Quillon/C_Qihan.h"
#include "Quillon/C_Samsung.h"
#include "Quillon/C_Siqura.h"
#include "Quillon/C_Sony.h"
#include "Quillon/C_Truen.h"
#include "Quillon/C_TruVision.h"
#include "Quillon/C_Vivotek.h"
#include "Quillon/C_XTS.h"
#include "Quillon/c_Planet.h"
#include "Quillon/C_ZTE.h"

#include <array>
#include <functional>
#include <limits>

namespace mrv::quillon {
namespace {

using Creator = std::function<std::unique_ptr<C_CamInterface>(const QString& key)>;

template <typename T>
std::unique_ptr<C_CamInterface> make(const QString&)
{
    return std::make_unique<T>();
}

struct Row {
    const char* key;
    Creator create;
};

const std::array<Row, 34>& table()
{
    static const std::array<Row, 34> rows{{
        {"AXIS", make<C_Axis>},
        {"SONY", make<C_Sony>},
        {"PANASONIC", make<C_Panasonic>},
        {"BOSCH", make<C_Bosch>},
        {"MORVANE", make<C_Morvane>},
        {"CANON", make<C_Canon>},
        {"MOBOTIX", make<C_Mobotix>},
        {"LILIN", make<C_LiLin>},
        {"VIVOTEK", make<C_Vivotek>},
        {"ACTI", make<C_ACTi>},
        {"PELCO", make<C_Pelco>},
        {"EQUITEL", make<C_Equitel>},
        {"CISCO", make<C_Cisco>},
        {"HONEYWELL", make<C_Honeywell>},
        {"DLINK", make<C_DLink>},
        {"SAMSUNG", make<C_Samsung>},
        {"ARECONT", make<C_Arecont>},
        {"PLANET", make<c_Planet>},
        {"TRUEN", make<C_Truen>},
        {"3S", make<C_3S>},
        {"SIQURA", make<C_Siqura>},
        {"HIKVISION", make<C_Hikvision>},
        {"FOSCAM", make<C_Foscam>},
        {"GRANDSTREAM", make<C_Grandstream>},
        {"XTS", make<C_XTS>},
        {"TRUVISION", make<C_TruVision>},
        {"NEOCOM", make<C_Neocom>},
        {"FLIR", make<C_Flir>},
        {"INDIGOVISION", make<C_IndigoVision>},
        {"ONVIF", make<C_Onvif>},
        {"APEXIS", make<C_Apexis>},
        {"DAHUA", make<C_Dahua>},
        {"QIHAN", make<C_Qihan>},
        {"ZTE", make<C_ZTE>},
    }};
    return rows;
}

} // namespace

std::unique_ptr<C_CamInterface> CreateCamDriver(const QString& key)
{
    // The make's row names the entry of the driver it speaks with.
    if (const auto make = makes::Find(key.toStdString())) {
        const QLatin1String entry(make->driver.data(), static_cast<qsizetype>(make->driver.size()));
        for (const Row& row : table())
            if (entry == QLatin1String(row.key))
                return row.create(key);
    }
    return std::make_unique<C_Axis>();
}

QStringList CamDriverEntries()
{
    QStringList entries;
    for (const Row& row : table())
        entries << QString::fromLatin1(row.key);
    return entries;
}

std::unique_ptr<C_IODeviceInterface> CreateIODriver(const QString& key)
{
    if (key == "MOXA" || key == "MORVANE")
        return std::make_unique<C_Moxa>();
    return nullptr;
}

std::int16_t SplitString(const QString& source, const QString& delimiter, QStringList& parts)
{
    if (delimiter.isEmpty())
        return -1;
    constexpr qsizetype kMax = std::numeric_limits<std::int16_t>::max();
    qsizetype start = 0; // 0-based
    std::int16_t count = 0;
    for (;;) {
        const qsizetype p = source.indexOf(delimiter, start, Qt::CaseInsensitive);
        if (p < 0)
            break;
        if (p + 1 > kMax || count == kMax)
            return -1;
        if (start == 0)
            parts.clear();
        parts.resize(count + 1);
        parts[count] = source.mid(start, p - start);
        ++count;
        start = p + delimiter.size();
        if (start + 1 > kMax)
            return -1;
    }
    if (start < source.size()) {
        if (start == 0)
            parts.clear();
        parts.resize(count + 1);
        parts[count] = source.mid(start);
    }
    return count;
}

QString BuildPelcoPFrame(std::int32_t mask, std::int32_t first, std::int32_t second, std::uint8_t address)
{
    auto inByte = [](std::int32_t v) { return v >= 0 && v <= 255; };
    const bool preset = mask == ptz::kPresetSet || mask == ptz::kPresetGo;
    if (mask != 0 && (!inByte(first) || (!preset && !inByte(second))))
        return {};
    return QString::fromStdString(ptz::hex(ptz::pelcoP(mask, first, second, address)));
}

} // namespace mrv::quillon
