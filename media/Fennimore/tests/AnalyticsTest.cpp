// Kernel loaders, the virtual barrier and the abandoned-object filter. The
// tracking tests use a stand-in kernel library whose foreground is the
// picture itself (white = foreground), so blobs are drawn by hand; the
// crossing and abandoned-object tests also run on the real kernels.
#include "FilterTestUtil.h"

#include "mrv/fennimore/KernelLoaders.h"
#include "mrv/fennimore/MRV_FIAbandonedObjs.h"
#include "mrv/fennimore/MRV_FIVirtualBarrier.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <mrv/test/TestPaths.h>

using namespace mrv::fennimore;
using namespace fennimore_test;

namespace {

// Props block writer.
struct Block {
    // Fields are appended back to back in native byte order with no padding, so a 32-bit field may
    // start at an odd multiple of two.
    std::vector<std::uint8_t> bytes;
    void i16(int v)
    {
        const auto x = static_cast<std::int16_t>(v);
        bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(&x), reinterpret_cast<const std::uint8_t*>(&x) + 2);
    }
    void i32(int v)
    {
        const auto x = static_cast<std::int32_t>(v);
        bytes.insert(bytes.end(), reinterpret_cast<const std::uint8_t*>(&x), reinterpret_cast<const std::uint8_t*>(&x) + 4);
    }
    // Writes the point count, then x and y for each point. Coordinates are thousandths of the
    // picture size, so x = 250 on a 320-pixel picture is column 80.
    void polygon(std::initializer_list<std::pair<int, int>> pts)
    {
        i16(static_cast<int>(pts.size()));
        for (auto [x, y] : pts) {
            i16(x);
            i16(y);
        }
    }
};

// Common head: A, B, C, D, show, exclusion polygons.
Block head(int show, int c = 8, std::vector<std::vector<std::pair<int, int>>> exclusions = {})
{
    // The fixed part takes 18 bytes: two 32-bit values at 0 and 4, two 16-bit values at 8 and 10,
    // the show mode at 12 and the polygon count at 16. Tests that patch bytes by index depend on
    // these offsets.
    Block b;
    b.i32(8);
    b.i32(20);
    b.i16(c);
    b.i16(200);
    b.i32(show);
    b.i16(static_cast<int>(exclusions.size()));
    for (const auto& poly : exclusions) {
        b.i16(static_cast<int>(poly.size()));
        for (auto [x, y] : poly) {
            b.i16(x);
            b.i16(y);
        }
    }
    return b;
}

// Appends regions and then conditions to the common head. Without exclusions the block is 68 bytes
// long and ends with the condition's two region ids, so cutting two bytes off loses the last id.
Block barrierProps(int show, int c = 8, std::vector<std::vector<std::pair<int, int>>> exclusions = {})
{
    Block b = head(show, c, std::move(exclusions));
    b.i16(2); // regions: left half id 1, right half id 2
    b.i16(1);
    // The two regions share the edge at x = 500, which is column 160 of a 320-pixel picture, so an
    // object leaving one enters the other directly.
    b.polygon({{0, 0}, {500, 0}, {500, 1000}, {0, 1000}});
    b.i16(2);
    b.polygon({{500, 0}, {1000, 0}, {1000, 1000}, {500, 1000}});
    b.i16(1); // condition: from region 1 to region 2 reports 77
    b.i16(77);
    b.i16(1);
    b.i16(2);
    while (b.bytes.size() < 28)
        b.i16(0);
    return b;
}

// Appends two 16-bit values to the head. Without exclusions that makes 22 bytes, which the loop
// fills up with zeros to 28.
Block abandonedProps(int show, int rule, int f, std::vector<std::vector<std::pair<int, int>>> exclusions = {})
{
    Block b = head(show, 8, std::move(exclusions));
    b.i16(rule);
    b.i16(f);
    while (b.bytes.size() < 28)
        b.i16(0);
    return b;
}

// A 320 x 240 YV12 picture, black with white boxes (analysis pixels match).
struct Picture {
    // Refers to the chain's own frame instead of copying it, so drawing here is what the next
    // Transform sees. The frame must outlive the picture.
    std::vector<std::uint8_t>& frame;
    void clear() { std::fill(frame.begin(), frame.end(), 0); }
    // Rows are taken as 320 bytes, one per pixel, which suits the luma plane of YV12 and not the
    // packed formats. Nothing is clipped, so callers must keep boxes inside the picture.
    void box(int x, int y, int w, int h)
    {
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i)
                frame[static_cast<std::size_t>(j) * 320 + i] = 255;
    }
};

// Collects metadata records. Each one is 10 bytes: a 32-bit kind, a 32-bit payload length and a
// 16-bit payload.
struct Records {
    std::vector<std::pair<int, int>> seen; // (kind, value)
    static int cb(void* user, void* data, int length)
    {
        // EXPECT is used because the ASSERT macros return without a value and cannot be used in a
        // function that returns int.
        EXPECT_EQ(length, 10);
        std::int32_t kind, len;
        std::int16_t value;
        // Copied field by field, since the record comes as an untyped pointer with no promise of
        // alignment.
        std::memcpy(&kind, data, 4);
        std::memcpy(&len, static_cast<std::uint8_t*>(data) + 4, 4);
        std::memcpy(&value, static_cast<std::uint8_t*>(data) + 8, 2);
        EXPECT_EQ(len, 2);
        static_cast<Records*>(user)->seen.emplace_back(kind, value);
        return 0;
    }
};

} // namespace

TEST(KernelLoader, NegotiatesVersionsAndResolvesEntryPoints)
{
    struct Case {
        const char* what;
        const char* path;
        int bind;
        int version;
    } cases[] = {
        {"the suite's kernels", mrv::test::built(MRV_CV_PATH), 0, 1},
        {"versions 0..5", mrv::test::built(FAKECV_V05_PATH), 0, 1},
        {"versions 2..3", mrv::test::built(FAKECV_V23_PATH), 1, -1},
    };
    // Load succeeds even for a library with the wrong versions; the range is judged in Bind. A
    // range of 0..5 settles on 1, while 2..3 does not contain it, so Bind returns 1 and the
    // version reads -1. Unload still has to work after that failure.
    for (const auto& c : cases) {
        VirtualBarrier_DLL loader;
        loader.setLibraryPath(c.path);
        ASSERT_EQ(loader.Load(), 0) << c.what;
        EXPECT_EQ(loader.Bind(-1), c.bind) << c.what;
        EXPECT_EQ(loader.version(), c.version) << c.what;
        EXPECT_EQ(loader.Unload(), 0) << c.what;
    }
}

TEST(KernelLoader, AMissingEntryPointFailsAfterTheOnesBeforeIt)
{
    VirtualBarrier_DLL loader;
    loader.setLibraryPath(mrv::test::built(FAKECV_NOCHECK_PATH));
    ASSERT_EQ(loader.Load(), 0);
    EXPECT_EQ(loader.Bind(-1), 1);
    // Entry points are resolved in the order of these checks, and those already found stay set. A
    // non-null pointer is therefore no sign that Bind succeeded; its return value is.
    EXPECT_NE(loader.MRV_VBARRIER_Init, nullptr);
    EXPECT_NE(loader.MRV_VBARRIER_AddRegion, nullptr);
    EXPECT_NE(loader.MRV_VBARRIER_AddCondition, nullptr);
    EXPECT_EQ(loader.MRV_VBARRIER_CheckConditions, nullptr);
}

TEST(KernelLoader, LoadsOnlyByAbsolutePathFromTheLibraryFolder)
{
    MottionDet_DLL loader;
    // The default is the kernel library beside this library.
    EXPECT_EQ(std::filesystem::path(loader.libraryPath()), std::filesystem::path(mrv::test::built(MRV_CV_PATH)));
    loader.setLibraryPath("libMRV_CV.so"); // a bare name is never searched for
    EXPECT_EQ(loader.Load(), 1);
    loader.setLibraryPath("/nonexistent/libMRV_CV.so");
    EXPECT_EQ(loader.Load(), 1);
    // With nothing loaded, Unload still reports success.
    EXPECT_EQ(loader.Unload(), 0);
}

TEST(ObjectFilters, WithoutTheKernelLibraryTheChainFails)
{
    MRV_FIVirtualBarrier barrier;
    const Block p = barrierProps(0);
    // Props are accepted without any kernel library; the missing file only shows when the chain is
    // initialised.
    ASSERT_EQ(barrier.SetFilterProps(p.bytes.data(), static_cast<int>(p.bytes.size())), 0);
    barrier.setKernelLibrary("/nonexistent/libMRV_CV.so");
    OneFilter f(barrier, 320, 240, IVD_COLOR_YV12);
    EXPECT_EQ(f.init, 1);
}

TEST(ObjectFilters, PropsShorterThanTheirCountsAreRefused)
{
    MRV_FIVirtualBarrier barrier;
    Block p = barrierProps(1);
    // One byte below the 28 that the block builders pad to.
    EXPECT_EQ(barrier.SetFilterProps(p.bytes.data(), 27), 1);
    EXPECT_EQ(barrier.SetFilterProps(p.bytes.data(), static_cast<int>(p.bytes.size()) - 2), 1);
    // This block asks for show mode 2, so that a partly applied block would be visible in
    // showMode() below.
    Block lying = head(2, 8, {{{0, 0}, {10, 10}, {0, 10}}});
    // Patches the low byte of the 16-bit count on a little-endian machine. Forty polygons need at
    // least 80 bytes for their point counts alone, far more than the 40-byte block holds, so the
    // reader must stop at the block's end.
    lying.bytes[16] = 40; // claims 40 exclusion polygons
    while (lying.bytes.size() < 40)
        lying.i16(0);
    EXPECT_EQ(barrier.SetFilterProps(lying.bytes.data(), static_cast<int>(lying.bytes.size())), 1);
    EXPECT_EQ(barrier.showMode(), 0) << "nothing changed";
    MRV_FIAbandonedObjs abandoned;
    EXPECT_EQ(abandoned.SetFilterProps(p.bytes.data(), 20), 1);
}

TEST(ObjectFilters, ShowModeZeroOnlyBlanksTheExclusionPolygons)
{
    // Exclusion: the left quarter of the picture.
    struct Case {
        int colour;
        int bytesPerPixel;
    } cases[] = {{IVD_COLOR_RGB, 3}, {IVD_COLOR_YUY2, 2}, {IVD_COLOR_YV12, 1}};
    for (const auto& c : cases) {
        MRV_FIAbandonedObjs filter;
        filter.setKernelLibrary(mrv::test::built(FAKECV_OK_PATH));
        // The polygon reaches x = 250 of 1000, or 80 of 320 columns, hence the limit in the check
        // below.
        const Block p = abandonedProps(0, 3, 0, {{{0, 0}, {250, 0}, {250, 1000}, {0, 1000}}});
        ASSERT_EQ(filter.SetFilterProps(p.bytes.data(), static_cast<int>(p.bytes.size())), 0);
        OneFilter f(filter, 320, 240, c.colour);
        ASSERT_EQ(f.init, 0);
        std::fill(f.frame.begin(), f.frame.end(), 100);
        ASSERT_EQ(f.chain.Transform(), 0);
        // Steps of 13 and 7 sample the picture instead of testing each pixel. For YUY2 both bytes
        // of a pixel are checked, so chroma is blanked there too.
        for (int y = 0; y < 240; y += 13)
            for (int x = 0; x < 320; x += 7)
                for (int b = 0; b < c.bytesPerPixel; ++b)
                    ASSERT_EQ(f.frame[static_cast<std::size_t>((y * 320 + x) * c.bytesPerPixel + b)], x < 80 ? 0 : 100)
                        << c.colour << " at " << x << "," << y;
        if (c.colour == IVD_COLOR_YV12) {
            // This first chroma sample lies under the polygon, so it shows that blanking in YV12
            // stops at the luma plane.
            EXPECT_EQ(f.frame[320 * 240], 100) << "chroma kept";
        }
    }
}

TEST(ObjectFilters, AbandonedObjectIsReportedOnceWhileItStays)
{
    MRV_FIAbandonedObjs filter;
    filter.setKernelLibrary(mrv::test::built(FAKECV_OK_PATH));
    const Block p = abandonedProps(0, 42, 5);
    ASSERT_EQ(filter.SetFilterProps(p.bytes.data(), static_cast<int>(p.bytes.size())), 0);
    OneFilter f(filter, 320, 240, IVD_COLOR_YV12);
    ASSERT_EQ(f.init, 0);
    Records rec;
    f.chain.SetMetaDataCallback(Records::cb, &rec);
    Picture pic{f.frame};
    // (object present, reports so far)
    const std::pair<bool, std::size_t> steps[] = {{false, 0}, {true, 1}, {true, 1}, {true, 1}, {false, 1}, {true, 2}, {true, 2}};
    // One empty frame is enough to end an object: the box that returns in the sixth frame counts
    // as new and raises the total to 2.
    for (const auto& [present, reports] : steps) {
        pic.clear();
        if (present)
            pic.box(100, 100, 20, 20);
        ASSERT_EQ(f.chain.Transform(), 0);
        EXPECT_EQ(rec.seen.size(), reports);
    }
    for (const auto& [kind, value] : rec.seen) {
        EXPECT_EQ(kind, 10);
        EXPECT_EQ(value, 42);
    }
}

TEST(ObjectFilters, TrackingMergesNearbyBlobsAndCapsTheBlobCount)
{
    MRV_FIAbandonedObjs filter;
    filter.setKernelLibrary(mrv::test::built(FAKECV_OK_PATH));
    const Block p = abandonedProps(0, 1, 0);
    ASSERT_EQ(filter.SetFilterProps(p.bytes.data(), static_cast<int>(p.bytes.size())), 0);
    OneFilter f(filter, 320, 240, IVD_COLOR_YV12);
    ASSERT_EQ(f.init, 0);
    Picture pic{f.frame};
    // One object (after dilation 99..141 x 99..121), then split in two blobs
    // that each lie mostly inside it, close together: merged into one slot.
    pic.clear();
    pic.box(100, 100, 40, 20);
    ASSERT_EQ(f.chain.Transform(), 0);
    pic.clear();
    // Columns 100..118 and 122..140 grow by one pixel on each side to 99..119 and 121..141. A gap
    // of two remains, so two blobs are detected, and their union is again 99..141.
    pic.box(100, 100, 18, 20);
    pic.box(122, 100, 18, 20);
    ASSERT_EQ(f.chain.Transform(), 0);
    // Counts blobs before merging, which is why it says 2 while a single slot is occupied. Right
    // edges are exclusive.
    EXPECT_EQ(filter.detectedCount(), 2);
    int occupied = 0;
    for (int i = 0; i < ObjectAnalyticsFilter::kSlots; ++i)
        if (!filter.slotRect(i).empty()) {
            ++occupied;
            EXPECT_EQ(filter.slotRect(i).left, 99);
            EXPECT_EQ(filter.slotRect(i).right, 141);
        }
    EXPECT_EQ(occupied, 1);

    // 60 separate blobs: only 50 are taken.
    pic.clear();
    // Twelve per row in five rows, 25 pixels apart across and 40 down. Boxes of 4 pixels stay well
    // separated even after growing, so none merge before the cap applies.
    for (int k = 0; k < 60; ++k)
        pic.box(10 + (k % 12) * 25, 10 + (k / 12) * 40, 4, 4);
    ASSERT_EQ(f.chain.Transform(), 0);
    EXPECT_EQ(filter.detectedCount(), 50);
}

TEST(ObjectFilters, BarrierChecksFromTheThirdCentreAndReportsTheCrossing)
{
    MRV_FIVirtualBarrier barrier;
    barrier.setKernelLibrary(mrv::test::built(FAKECV_OK_PATH));
    const Block p = barrierProps(1); // C = 8: tested from the third centre on
    ASSERT_EQ(barrier.SetFilterProps(p.bytes.data(), static_cast<int>(p.bytes.size())), 0);
    OneFilter f(barrier, 320, 240, IVD_COLOR_YV12);
    ASSERT_EQ(f.init, 0);
    Records rec;
    f.chain.SetMetaDataCallback(Records::cb, &rec);
    // RTLD_NOLOAD returns a handle only if the library is already in the process, so this must
    // follow the chain's initialisation. It gives access to the same copy, and the same counter,
    // that the filter uses.
    void* fake = dlopen(mrv::test::built(FAKECV_OK_PATH), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(fake, nullptr);
    const int* checks = static_cast<const int*>(dlsym(fake, "fake_check_calls"));
    ASSERT_NE(checks, nullptr);
    // The counter belongs to the loaded library and may not start at zero, so the test compares
    // differences.
    const int before = *checks;
    Picture pic{f.frame};
    // A box moving right by 10 pixels a frame, across the middle at 160.
    for (int step = 0; step < 10; ++step) {
        pic.clear();
        pic.box(100 + 10 * step, 100, 20, 20);
        ASSERT_EQ(f.chain.Transform(), 0);
        // Steps 0 and 1 add no check, step 2 adds the first and step 9 brings the total to 8.
        EXPECT_EQ(*checks - before, std::max(0, step - 1)) << "step " << step;
    }
    dlclose(fake);
    // The centre is at 110 + 10 x step, so it reaches 160 at step 5. The four later frames also
    // lie past the middle but must not report again.
    ASSERT_EQ(rec.seen.size(), 1u);
    EXPECT_EQ(rec.seen[0].first, 9);
    EXPECT_EQ(rec.seen[0].second, 160); // first centre at or past the middle
}

TEST(ObjectFilters, RealKernelsReportALineCrossing)
{
    MRV_FIVirtualBarrier barrier;
    barrier.setKernelLibrary(mrv::test::built(MRV_CV_PATH));
    const Block p = barrierProps(0, 4);
    ASSERT_EQ(barrier.SetFilterProps(p.bytes.data(), static_cast<int>(p.bytes.size())), 0);
    OneFilter f(barrier, 320, 240, IVD_COLOR_RGB);
    ASSERT_EQ(f.init, 0);
    Records rec;
    f.chain.SetMetaDataCallback(Records::cb, &rec);
    auto paint = [&](int squareX) {
        for (int y = 0; y < 240; ++y)
            for (int x = 0; x < 320; ++x) {
                // The squareX >= 0 test matters: without it, paint(-1) would still draw a strip at
                // the left edge and teach it as background.
                const bool sq = squareX >= 0 && x >= squareX && x < squareX + 30 && y >= 100 && y < 130;
                std::uint8_t* px = &f.frame[static_cast<std::size_t>((y * 320 + x) * 3)];
                // The background is eight grey bands from 40 to 110, so the square at 230 stands
                // out against each of them.
                px[0] = px[1] = px[2] = sq ? 230 : static_cast<std::uint8_t>(40 + (x / 40) * 10);
            }
    };
    for (int i = 0; i < 30; ++i) { // the background is learnt
        paint(-1);
        ASSERT_EQ(f.chain.Transform(), 0);
    }
    // The square's centre is x + 15, which passes the middle between x = 140 and x = 148. The last
    // position, 276, keeps the whole square inside the picture.
    for (int x = 20; x < 280; x += 8) {
        paint(x);
        ASSERT_EQ(f.chain.Transform(), 0);
    }
    // How many reports the real kernels give is left open; what counts is that there is one and
    // that each carries the condition's 77.
    ASSERT_FALSE(rec.seen.empty());
    for (const auto& [kind, value] : rec.seen) {
        EXPECT_EQ(kind, 9);
        EXPECT_EQ(value, 77);
    }
}

TEST(ObjectFilters, ShowModeOneDrawsOverThePicture)
{
    MRV_FIVirtualBarrier barrier;
    barrier.setKernelLibrary(mrv::test::built(FAKECV_OK_PATH));
    const Block p = barrierProps(1, 0, {{{900, 900}, {1000, 900}, {1000, 1000}, {900, 1000}}});
    ASSERT_EQ(barrier.SetFilterProps(p.bytes.data(), static_cast<int>(p.bytes.size())), 0);
    OneFilter f(barrier, 320, 240, IVD_COLOR_RGB);
    ASSERT_EQ(f.init, 0);
    // Returns ints so that a failed comparison prints numbers and not characters.
    auto px = [&](int x, int y) {
        const std::uint8_t* q = &f.frame[static_cast<std::size_t>((y * 320 + x) * 3)];
        return std::vector<int>{q[0], q[1], q[2]};
    };
    for (int i = 0; i < 2; ++i) {
        // Repainted before each pass, because the filter draws its overlay into this same frame.
        std::fill(f.frame.begin(), f.frame.end(), 60);
        for (int y = 50; y < 70; ++y)
            for (int x = 50; x < 70; ++x)
                std::memset(&f.frame[static_cast<std::size_t>((y * 320 + x) * 3)], 255, 3);
        ASSERT_EQ(f.chain.Transform(), 0);
    }
    EXPECT_EQ(px(10, 10), (std::vector<int>{60, 60, 60})) << "the picture shows through";
    EXPECT_EQ(px(160, 120), (std::vector<int>{0, 128, 0})) << "region outline";
    EXPECT_EQ(px(310, 230), (std::vector<int>{0, 0, 0})) << "exclusion polygon";
    // The object covers 50..70 and grows to 49..71, so row 49 is the rectangle's top line. Bytes
    // are in blue, green, red order.
    EXPECT_EQ(px(60, 49), (std::vector<int>{0, 0, 255})) << "first slot's rectangle in red";
    EXPECT_EQ(px(60, 60), (std::vector<int>{0, 0, 255})) << "its track through the centres";
    // Lies inside the object but off both the rectangle and the track at 60,60, so the original
    // white must survive.
    EXPECT_EQ(px(53, 53), (std::vector<int>{255, 255, 255})) << "the object itself";
}
