#include "mrv/makes/CameraMakes.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <string>

namespace mrv::makes {
namespace {

using Judge = ClockAnswer::Judge;
using PC = PresetCall;
using PR = PositionReply;
using IO = IoAnswer;

constexpr PtzMode ptz(std::int32_t mask) { return {mask, 0, 0, 0, 0}; }
constexpr PtzMode ptz(std::int32_t mask, std::uint8_t generation, std::int32_t generationMask)
{
    return {mask, generation, generationMask, 0, 0};
}
constexpr ModelDefaults models(bool multicast, std::int32_t mjpeg, std::int32_t mpeg4, std::int32_t h264,
                               std::int32_t mxpeg, std::int32_t general)
{
    return {true, multicast, mjpeg, mpeg4, h264, mxpeg, general};
}
constexpr ClockAnswer clock(Judge judge, bool emptyAccepted = false, const char* token = nullptr,
                            const char* secondToken = nullptr)
{
    return {judge, emptyAccepted, token, secondToken};
}

// key, driver, camera control, query control, PTZ pad, preset call (viewer,
// tours), position reply, clock answer, model defaults, I/O answers.
const Make kMakes[] = {
    {"AXIS", "AXIS", 0, 1, ptz(127), PC::Name, PC::Name, PR::PanTiltZoom, clock(Judge::Token, false, "OK"),
     models(true, 7, 0, 7, 0, 7), IO::Axis},
    {"SONY", "SONY", 2, 2, ptz(127), PC::Number, PC::Number, PR::Sony, clock(Judge::AnyAnswer, true),
     models(true, 1, 0, 0, 0, 2), IO::Sony},
    {"PANASONIC", "PANASONIC", 1, 3, {74, 3, 90, 4, 90}, PC::Number, PC::Number, PR::Panasonic,
     clock(Judge::Token, false, "0"), models(false, 2, 0, 0, 0, 2), IO::Panasonic},
    // A clock set goes over the encoder's own protocol, whose result is the
    // request's: an empty answer is its success.
    {"BOSCH", "BOSCH", 3, 4, ptz(59), PC::Number, PC::Number, PR::CurrentValue, clock(Judge::AnyAnswer, true),
     models(true, 3, 8, 0, 0, 2), IO::Bosch},
    {"MORVANE", "MORVANE", 2, 2, ptz(0), PC::Number, PC::Number, PR::CurrentValue, {}, models(false, 7, 7, 7, 0, 0), IO::None},
    {"CANON", "CANON", 4, 5, ptz(123, 2, 86), PC::Number, PC::Name, PR::Canon, {}, {}, IO::Canon},
    {"MOBOTIX", "MOBOTIX", 5, 6, ptz(94), PC::Number, PC::Number, PR::CurrentValue, {}, models(false, 1, 0, 0, 0, 0), IO::Mobotix},
    {"LILIN", "LILIN", 19, 0, ptz(58, 2, 10), PC::Number, PC::Number, PR::CurrentValue, clock(Judge::AnyAnswer, true),
     models(false, 3, 0, 0, 0, 2), IO::Lilin},
    {"VIVOTEK", "VIVOTEK", 8, 0, ptz(74), PC::Name, PC::Name, PR::Camctrl,
     clock(Judge::BothTokens, false, "SYSTEM_DATE", "SYSTEM_TIME"), models(true, 12, 8, 0, 0, 0), IO::Vivotek},
    {"ACTI", "ACTI", 9, 0, ptz(58), PC::Number, PC::Number, PR::CurrentValue, clock(Judge::Token, false, "OK"),
     models(true, 4, 0, 0, 0, 0), IO::Acti},
    {"PELCO", "PELCO", 7, 7, ptz(123), PC::Number, PC::Number, PR::PanTiltZoom, {}, {}, IO::PlainNumber},
    {"EQUITEL", "EQUITEL", 0, 8, ptz(59), PC::Number, PC::Number, PR::CurrentValue, {}, {}, IO::None},
    {"CISCO", "CISCO", 10, 9, ptz(0), PC::Number, PC::Number, PR::CurrentValue, {}, {}, IO::Cisco},
    {"HONEYWELL", "HONEYWELL", 11, 10, ptz(123), PC::Number, PC::Number, PR::CurrentValue, {}, {}, IO::PlainNumber},
    {"DLINK", "DLINK", 12, 11, ptz(74, 7, 82), PC::Name, PC::Name, PR::Camctrl, clock(Judge::AnyAnswer), {}, IO::DLink},
    {"SAMSUNG", "SAMSUNG", 15, 14, ptz(59), PC::Number, PC::Number, PR::PanTiltZoomColon, clock(Judge::SamsungToken),
     {}, IO::Samsung},
    {"ARECONT", "ARECONT", 13, 12, ptz(0), PC::Number, PC::Number, PR::CurrentValue, {}, {}, IO::Arecont},
    {"PLANET", "PLANET", 14, 13, ptz(0), PC::Number, PC::Number, PR::CurrentValue, {}, {}, IO::Planet},
    {"TRUEN", "TRUEN", 16, 0, ptz(123), PC::Number, PC::Number, PR::Truen, clock(Judge::Token, false, "OK"), {}, IO::Truen},
    {"3S", "3S", 17, 0, ptz(123), PC::Number, PC::Number, PR::CurrentValue, clock(Judge::CrLf), {}, IO::ThreeS},
    {"SIQURA", "SIQURA", 18, 0, ptz(59, 2, 44), PC::Number, PC::Number, PR::CurrentValue, {}, {}, IO::Siqura},
    {"HIKVISION", "HIKVISION", 20, 15, ptz(59), PC::Number, PC::Number, PR::PanTiltZoom, {}, {}, IO::Hikvision},
    {"FOSCAM", "FOSCAM", 0, 0, ptz(50), PC::Number, PC::Number, PR::CurrentValue, {}, {}, IO::Foscam},
    {"GRANDSTREAM", "GRANDSTREAM", 21, 0, ptz(0), PC::Number, PC::Number, PR::CurrentValue, {}, {}, IO::None},
    {"XTS", "XTS", 22, 0, ptz(59), PC::Number, PC::Number, PR::CurrentValue, clock(Judge::AnyAnswer), {}, IO::Xts},
    {"TRUVISION", "TRUVISION", 20, 15, ptz(59), PC::Number, PC::Number, PR::PanTiltZoom, {}, {}, IO::Hikvision},
    {"NEOCOM", "NEOCOM", 0, 0, ptz(0), PC::Number, PC::Number, PR::CurrentValue, {}, {}, IO::None},
    {"FLIR", "FLIR", 23, 0, ptz(0), PC::Number, PC::Number, PR::CurrentValue, {}, {}, IO::None},
    {"INDIGOVISION", "INDIGOVISION", 0, 0, ptz(127), PC::Number, PC::Number, PR::CurrentValue,
     clock(Judge::AnyAnswer), {}, IO::IndigoVision},
    {"ONVIF", "ONVIF", 24, 16, ptz(59), PC::OnvifToken, PC::OnvifToken, PR::CurrentValue, {}, {}, IO::None},
    {"APEXIS", "APEXIS", 25, 0, ptz(58), PC::Number, PC::Number, PR::CurrentValue, {}, {}, IO::None},
    {"DAHUA", "DAHUA", 0, 0, ptz(59), PC::Number, PC::Number, PR::CurrentValue, {}, {}, IO::Dahua},
    {"QIHAN", "QIHAN", 0, 0, ptz(0), PC::Number, PC::Number, PR::CurrentValue, clock(Judge::Token, false, "OK"), {}, IO::None},
    {"ZTE", "ZTE", 0, 17, ptz(26), PC::Number, PC::Number, PR::CurrentValue, {}, {}, IO::None},
};

std::mutex& addedLock()
{
    static std::mutex m;
    return m;
}

std::vector<Make>& added()
{
    static std::vector<Make> rows;
    return rows;
}

const Make* builtIn(std::string_view key)
{
    for (const Make& m : kMakes)
        if (m.key == key)
            return &m;
    return nullptr;
}

} // namespace

std::int32_t PtzMode::of(std::uint8_t modelGeneration) const
{
    if (generation != 0 && modelGeneration == generation)
        return generationMask;
    if (otherGeneration != 0 && modelGeneration == otherGeneration)
        return otherGenerationMask;
    return mask;
}

std::optional<Make> Find(std::string_view key)
{
    if (const Make* m = builtIn(key))
        return *m;
    std::lock_guard lock(addedLock());
    for (const Make& m : added())
        if (m.key == key)
            return m;
    return std::nullopt;
}

std::vector<Make> All()
{
    std::vector<Make> rows(std::begin(kMakes), std::end(kMakes));
    std::lock_guard lock(addedLock());
    rows.insert(rows.end(), added().begin(), added().end());
    return rows;
}

Registration::Registration(const Make& make) : key_(make.key)
{
    if (make.key.empty() || builtIn(make.key))
        throw std::invalid_argument("camera make already known: " + std::string(make.key));
    std::lock_guard lock(addedLock());
    for (const Make& m : added())
        if (m.key == make.key)
            throw std::invalid_argument("camera make already known: " + std::string(make.key));
    added().push_back(make);
}

Registration::~Registration()
{
    std::lock_guard lock(addedLock());
    auto& rows = added();
    rows.erase(std::remove_if(rows.begin(), rows.end(), [&](const Make& m) { return m.key == key_; }), rows.end());
}

} // namespace mrv::makes
