#include "kestrani/DeviceNumbering.h"

#include "Gavrel/CGavrel.h"

#include <gtest/gtest.h>

using namespace mrv::kestrani;

namespace {
mrv::gavrel::CGavrel load(const char* brand, const char* model)
{
    mrv::gavrel::CGavrel p;
    p.setBrand(brand);
    p.setModel(model);
    p.LoadProperties();
    return p;
}
} // namespace

TEST(DeviceNumbering, InputEventsAndOutputs)
{
    const auto zemb = load("MOXA", "Morvane Net-ZEMB 4730K"); // D=4, I=8
    EXPECT_EQ(InputEventNumber(zemb, 1, 1, 0), 72);
    EXPECT_EQ(InputEventNumber(zemb, 0, 4, 7), 39);

    // The installation's virtual module under the suite's own brand: module 1
    // of 256 points, both edges.
    const auto virt = load("MORVANE", "Morvane Virtual ZEMB");
    EXPECT_EQ(virt.ModuleCount(), 1);
    EXPECT_EQ(virt.FirstModule(), 1);
    EXPECT_EQ(virt.InputsPerModule(), 256);
    EXPECT_EQ(virt.FirstInput(), 0);
    EXPECT_TRUE(virt.RisingEdge() && virt.FallingEdge());
    for (int n : {0, 5, 255}) {
        EXPECT_EQ(InputEventNumber(virt, 0, virt.FirstModule(), n), 256 + n);
        EXPECT_EQ(InputEventNumber(virt, 1, virt.FirstModule(), n), 768 + n);
    }
    OutputPoint out;
    ASSERT_TRUE(SplitOutput(virt, 259, out));
    EXPECT_EQ(out.device, 1);
    EXPECT_EQ(out.port, 3);

    // The I/O driver's row keeps its own numbering.
    EXPECT_EQ(load("MOXA", "Morvane Virtual ZEMB").FirstModule(), 0);

    const auto unknown = load("MORVANE", "Nothing");
    EXPECT_EQ(InputEventNumber(unknown, 0, 1, 0), -1);
    EXPECT_FALSE(SplitOutput(unknown, 3, out));
    EXPECT_EQ(NextPowerOfTwo(257), 512);
    EXPECT_EQ(NextPowerOfTwo(33), 64);
    EXPECT_EQ(NextPowerOfTwo(1), 1);
}

// The Net-ZEMB counts its outputs from 1: output 8 of module 1 is
// 8 + 8 = 16, which divided up is output 0 of module 2, not offered.
TEST(DeviceNumbering, OutputsAreReadBackAsOfferedPoints)
{
    const OutputNumbering outputs{4, 1, 8, 1};
    const struct {
        long long disp;
        bool found;
        int module, output;
    } points[] = {{16, true, 1, 8}, {17, true, 2, 1}, {40, true, 4, 8}, {8, false, 0, 0}, {41, false, 0, 0}};
    for (const auto& c : points) {
        OutputPoint out;
        EXPECT_EQ(FindOutput(outputs, c.disp, out), c.found) << c.disp;
        if (c.found) {
            EXPECT_EQ(out.device * 100 + out.port, c.module * 100 + c.output) << c.disp;
        }
    }
    OutputPoint out;
    EXPECT_FALSE(FindOutput({1, 0, 0, 0}, 0, out)) << "a model without outputs";
}
