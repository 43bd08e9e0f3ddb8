#include "Quillon/C_Honeywell.h"

#include "Quillon/Convert.h"
#include "Quillon/modFuncs.h"

#include <cmath>
#include <cstdlib>

namespace mrv::quillon {

C_Honeywell::C_Honeywell()
    : C_DriverTemplate(QStringLiteral("HONEYWELL"), 0)
{
}

QString C_Honeywell::identity(const char* oid, const char* command) const
{
    switch (apiGeneration()) {
    case 1: return BaseURL() + "/get.oid?" + QLatin1String(oid);
    case 2: return BaseURL() + "/equip/" + QLatin1String(command);
    case 3: return BaseURL() + "/equip2/" + QLatin1String(command);
    default: return {};
    }
}

QString C_Honeywell::MACConnectionString() const { return identity("2.7", "getmac"); }
QString C_Honeywell::ModelConectionString() const { return identity("2.8", "getmodel"); }

QString C_Honeywell::rtpStream() const
{
    const QString address = streamAddress("rtpu", true);
    switch (apiGeneration()) {
    case 2: return address + "/PRES";
    case 3: return address + "/mpeg4";
    default: return address;
    }
}

QString C_Honeywell::SnapShotString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    if (apiGeneration() == 1)
        return BaseURL() + "/now.jpg";
    if (apiGeneration() == 2 || apiGeneration() == 3)
        return rtpStream();
    return {};
}

QString C_Honeywell::MJPEGConnectionString(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return apiGeneration() == 1 ? BaseURL() + "/now.jpg?snap=spush" : QString();
}

// Always RTP unicast, whatever the caller asks.
QString C_Honeywell::MPEG4ConnectionString(std::uint8_t, bool, std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t)
{
    return rtpStream();
}

// --------------------------------------------------------------------- PTZ

QString C_Honeywell::ptzCommand(std::int32_t mask, std::int32_t first, std::int32_t second) const
{
    const QString frame = BuildPelcoPFrame(mask, first, second, 0);
    if (frame.isEmpty())
        return {};
    return BaseURL() + "/equip/ptzcommand?09" + frame;
}

// Movement mask: 1 left, 2 right, 4 up, 8 down. The speeds 1..100 map to
// the frame's 10..63; larger ones count as 100.
QVariant C_Honeywell::PTZContinuous(std::int16_t pan, std::int16_t tilt, std::int16_t)
{
    auto speed = [](std::int16_t v) -> std::int32_t {
        if (v == 0)
            return 0;
        const int magnitude = std::min(std::abs(static_cast<int>(v)), 100);
        const std::int32_t a = toLong(magnitude * 85 / 100.0 + 15);
        return toLong(a * 63 / 100.0);
    };
    std::int32_t mask = 0;
    if (pan < 0)
        mask |= 1;
    else if (pan > 0)
        mask |= 2;
    if (tilt < 0)
        mask |= 8;
    else if (tilt > 0)
        mask |= 4;
    return ptzCommand(mask, speed(pan), speed(tilt));
}

QVariant C_Honeywell::PTZMoveDir(std::int16_t Dir)
{
    static const std::int32_t kMasks[] = {5, 4, 6, 1, 0, 2, 9, 8, 10, 32, 16};
    return ptzCommand(Dir >= 0 && Dir <= 10 ? kMasks[Dir] : 0, 32, 32);
}

// Presets 0..255 (the frame's data byte).
QString C_Honeywell::PTZGotoPreset(const QString& p_presetname)
{
    return ptzCommand(128, presetKey(p_presetname, 255), 32);
}

QString C_Honeywell::PTZSetPreset(const QString& p_presetname)
{
    return ptzCommand(64, presetKey(p_presetname, 255), 32);
}

// The make has no relative move and no audio word: an empty text.
QVariant C_Honeywell::PTZMoveRel(std::int16_t, std::int16_t, std::int16_t, std::int16_t) { return QString(); }
QVariant C_Honeywell::AudioConnectionTypeString(std::uint8_t) { return QString(); }

} // namespace mrv::quillon
