#include "Falloway/SerialPtz.h"

#include "Falloway/UrlParts.h"
#include "mrv/ptz/SerialFrames.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>

namespace mrv::falloway {
namespace {

constexpr int kFullSpeed = 255;
constexpr int kZoomDeadZone = 15;

int scaled(int value)
{
    return std::clamp(value, -100, 100) * 255 / 100;
}

bool directionBits(std::string dir, int& bits)
{
    struct Word {
        const char* name;
        int bits;
    };
    static const Word words[] = {
        {"upleft", ptz::kUp | ptz::kLeft}, {"up", ptz::kUp}, {"upright", ptz::kUp | ptz::kRight},
        {"left", ptz::kLeft}, {"right", ptz::kRight}, {"downleft", ptz::kDown | ptz::kLeft}, {"down", ptz::kDown},
        {"downright", ptz::kDown | ptz::kRight}, {"wide", ptz::kWide}, {"tele", ptz::kTele}, {"stop", 0},
    };
    for (char& c : dir)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const Word& w : words) {
        if (dir == w.name) {
            bits = w.bits;
            return true;
        }
    }
    return false;
}

bool hexBytes(const std::string& text, std::vector<std::uint8_t>& out)
{
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])) || !std::isxdigit(static_cast<unsigned char>(text[i + 1])))
            return false;
        out.push_back(static_cast<std::uint8_t>(std::strtoul(text.substr(i, 2).c_str(), nullptr, 16)));
    }
    return true;
}

} // namespace

bool readSerialPtz(SerialPtzCommand command, std::string_view q, SerialPtz& out)
{
    out = SerialPtz{};
    try {
        out.camera = numberParam(q, "camera", 0);
        switch (command) {
        case SerialPtzCommand::MoveDir:
            out.send = directionBits(queryParam(q, "dir"), out.op);
            out.first = out.second = kFullSpeed;
            return true;
        case SerialPtzCommand::ContinuousPtz: {
            const int pan = scaled(numberParam(q, "pan", 0));
            const int tilt = scaled(numberParam(q, "tilt", 0));
            const int zoomValue = numberParam(q, "zoom", 0);
            const int zoom = std::abs(std::clamp(zoomValue, -100, 100)) < kZoomDeadZone ? 0 : scaled(zoomValue);
            out.op = (pan < 0 ? ptz::kLeft : pan > 0 ? ptz::kRight : 0) | (tilt < 0 ? ptz::kDown : tilt > 0 ? ptz::kUp : 0)
                | (zoom < 0 ? ptz::kWide : zoom > 0 ? ptz::kTele : 0);
            out.first = std::abs(pan);
            out.second = std::abs(tilt);
            return true;
        }
        case SerialPtzCommand::GotoPreset:
        case SerialPtzCommand::SetPreset:
            out.op = command == SerialPtzCommand::GotoPreset ? ptz::kPresetGo : ptz::kPresetSet;
            out.first = numberParam(q, "preset", 0);
            return true;
        case SerialPtzCommand::PtzCommand:
            return hexBytes(queryParam(q, "command"), out.bytes);
        }
    } catch (const NumberOutOfRange&) {
        return false;
    }
    return false;
}

} // namespace mrv::falloway
