// Serial telemetry frames, byte for byte.
#include "mrv/ptz/SerialFrames.h"

#include <gtest/gtest.h>

namespace mrv::ptz {
namespace {

TEST(SerialFrames, EveryFramingByteForByte)
{
    struct Case {
        const char* what;
        int protocol, op, first, second, camera;
        const char* hex;
    };
    const Case cases[] = {
        {"Pelco-D go to preset 5", kPelcoD, kPresetGo, 5, 0, 1, "FF01000700050D"},
        {"Pelco-D stop", kPelcoD, 0, 255, 255, 1, "FF010000000001"},
        {"Pelco-D set preset 9", kPelcoD, kPresetSet, 9, 0, 3, "FF03000300090F"},
        {"Pelco-D up-left full speed", kPelcoD, kUp | kLeft, 255, 255, 2, "FF02000CFFFF0C"},
        {"Pelco-D zoom in", kPelcoD, kTele, 0, 0, 1, "FF010020000021"},
        // Pelco-P numbers its domes from 0.
        {"Pelco-P right", kPelcoP, kRight, 0x20, 0x10, 2, "A00100022010AF3C"},
        {"Pelco-P go to preset 5", kPelcoP, kPresetGo, 5, 0, 1, "A00000070005AF0D"},
        {"Pelco-P stop", kPelcoP, 0, 9, 9, 1, "A00000000000AF0F"},
        {"short framing go to preset 5", kShortFraming, kPresetGo, 5, 0, 1, "86000007050517"},
        {"short framing set preset 130", kShortFraming, kPresetSet, 130, 0, 1, "86000007040213"},
        {"short framing up-left full speed", kShortFraming, kUp | kLeft, 255, 255, 2, "870001050F780A1E"},
        {"short framing wide, tilt keeps the zoom nibble", kShortFraming, kWide | kDown, 0, 255, 1, "870000057F00141F"},
        {"short framing dome 130", kShortFraming, 0, 0, 0, 130, "870101050000000E"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(hex(frameFor(c.protocol, c.op, c.first, c.second, c.camera)), c.hex) << c.what;
    }
    EXPECT_TRUE(frameFor(7, kLeft, 1, 1, 1).empty());
}

} // namespace
} // namespace mrv::ptz
