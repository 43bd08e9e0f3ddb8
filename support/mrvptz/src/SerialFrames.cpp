#include "mrv/ptz/SerialFrames.h"

namespace mrv::ptz {
namespace {

bool isPreset(int op)
{
    return op == kPresetSet || op == kPresetGo;
}

// The command bits Pelco-P and Pelco-D share.
std::uint8_t pelcoCommand(int op)
{
    std::uint8_t cmd = 0;
    if (op & kLeft)
        cmd |= 0x04;
    if (op & kRight)
        cmd |= 0x02;
    if (op & kUp)
        cmd |= 0x08;
    if (op & kDown)
        cmd |= 0x10;
    if (op & kTele)
        cmd |= 0x20;
    if (op & kWide)
        cmd |= 0x40;
    return cmd;
}

// Command, data 1 and data 2 of both Pelco framings.
void pelcoBody(int op, int first, int second, std::uint8_t& cmd, std::uint8_t& d1, std::uint8_t& d2)
{
    cmd = d1 = d2 = 0;
    if (op == 0)
        return;
    if (isPreset(op)) {
        cmd = op == kPresetSet ? 0x03 : 0x07;
        d2 = static_cast<std::uint8_t>(first);
        return;
    }
    cmd = pelcoCommand(op);
    d1 = static_cast<std::uint8_t>(first);
    d2 = static_cast<std::uint8_t>(second);
}

} // namespace

Frame pelcoP(int op, int first, int second, std::uint8_t address)
{
    std::uint8_t cmd, d1, d2;
    pelcoBody(op, first, second, cmd, d1, d2);
    Frame f{0xA0, address, 0x00, cmd, d1, d2, 0xAF, 0x00};
    for (int i = 0; i < 7; ++i)
        f[7] ^= f[i];
    return f;
}

Frame pelcoD(int op, int first, int second, std::uint8_t address)
{
    std::uint8_t cmd, d1, d2;
    pelcoBody(op, first, second, cmd, d1, d2);
    Frame f{0xFF, address, 0x00, cmd, d1, d2, 0x00};
    unsigned sum = 0;
    for (int i = 1; i <= 5; ++i)
        sum += f[i];
    f[6] = static_cast<std::uint8_t>(sum & 0xFF);
    return f;
}

Frame shortFraming(int op, int first, int second, int camera)
{
    const auto address = static_cast<std::uint8_t>(camera - 1);
    Frame f;
    if (isPreset(op)) {
        f = {0, 0, 0, 0x07, static_cast<std::uint8_t>(op == kPresetSet ? 0x04 : 0x05),
             static_cast<std::uint8_t>(first % 128), 0};
    } else {
        f = {0, 0, 0, 0x05, 0, 0, 0, 0};
        const auto pan4 = static_cast<std::uint8_t>((first * 15 / 255) & 0x0F);
        const auto tilt4 = static_cast<std::uint8_t>((second * 15 / 255) & 0x0F);
        if (op & kTele) {
            f[6] |= 0x20;
            f[4] = 0x70;
        }
        if (op & kWide) {
            f[6] |= 0x10;
            f[4] = 0x70;
        }
        if (op & kLeft) {
            f[6] |= 0x02;
            f[5] |= static_cast<std::uint8_t>(pan4 * 8);
        }
        if (op & kRight) {
            f[6] |= 0x01;
            f[5] |= static_cast<std::uint8_t>(pan4 * 8);
        }
        if (op & kUp) {
            f[6] |= 0x08;
            f[4] |= tilt4;
        }
        if (op & kDown) {
            f[6] |= 0x04;
            f[4] |= tilt4;
        }
    }
    f[0] = static_cast<std::uint8_t>(0x80 + f.size() - 1);
    f[1] = static_cast<std::uint8_t>(address >> 7);
    f[2] = static_cast<std::uint8_t>(address % 128);
    unsigned sum = 0;
    for (size_t i = 0; i + 1 < f.size(); ++i)
        sum += f[i];
    f.back() = static_cast<std::uint8_t>(sum % 128);
    return f;
}

Frame frameFor(int protocol, int op, int first, int second, int camera)
{
    switch (protocol) {
    case kPelcoP:
        return pelcoP(op, first, second, static_cast<std::uint8_t>(camera - 1));
    case kPelcoD:
        return pelcoD(op, first, second, static_cast<std::uint8_t>(camera));
    case kShortFraming:
        return shortFraming(op, first, second, camera);
    default:
        return {};
    }
}

std::string hex(const Frame& frame)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : frame) {
        out += digits[b >> 4];
        out += digits[b & 0x0F];
    }
    return out;
}

} // namespace mrv::ptz
