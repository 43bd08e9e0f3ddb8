// The model icons the library carries: loaded as a host fills its image
// lists, one picture per model type in each list, each a sound bitmap.
#include "ModelBitmaps.h"
#include "ModelRecord.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <vector>
#include <mrv/test/TestPaths.h>

namespace {

std::uint32_t u32(std::string_view b, std::size_t at)
{
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
}

std::uint16_t u16(std::string_view b, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

// Why `bmp` is not an uncompressed `size` x `size` bitmap of `bits` bits per
// pixel as image lists load it; empty when it is one.
std::string checkBitmap(std::string_view bmp, std::uint32_t size, std::uint16_t bits)
{
    if (bmp.size() < 54 || bmp.substr(0, 2) != "BM")
        return "no bitmap file header";
    if (u32(bmp, 2) != bmp.size())
        return "file size " + std::to_string(u32(bmp, 2)) + " in the header, " + std::to_string(bmp.size()) + " bytes";
    if (u32(bmp, 14) != 40)
        return "no BITMAPINFOHEADER";
    if (u32(bmp, 18) != size || u32(bmp, 22) != size)
        return "size " + std::to_string(u32(bmp, 18)) + " x " + std::to_string(u32(bmp, 22));
    if (u16(bmp, 26) != 1 || u16(bmp, 28) != bits)
        return "planes " + std::to_string(u16(bmp, 26)) + ", " + std::to_string(u16(bmp, 28)) + " bits";
    if (u32(bmp, 30) != 0)
        return "compressed";
    const std::uint32_t colours = u32(bmp, 46);
    if (bits == 8 ? colours < 2 || colours > 256 : colours != 0)
        return std::to_string(colours) + " palette entries";
    const std::uint32_t offset = u32(bmp, 10);
    if (offset != 54 + colours * 4)
        return "pixels at " + std::to_string(offset);
    const std::uint32_t stride = (size * bits / 8 + 3) & ~3u;
    if (bmp.size() != offset + stride * size)
        return "pixel data of " + std::to_string(bmp.size() - offset) + " bytes";
    if (bits == 8)
        for (std::size_t i = offset; i < bmp.size(); ++i)
            if (static_cast<unsigned char>(bmp[i]) >= colours && (i - offset) % stride < size)
                return "a pixel beyond the palette";
    return {};
}

// The bitmaps from `first` on, up to the first missing number.
std::vector<std::string_view> loadList(int first)
{
    std::vector<std::string_view> list;
    for (int id = first; !mrv::hawkridge::ModelBitmap(id).empty(); ++id)
        list.push_back(mrv::hawkridge::ModelBitmap(id));
    return list;
}

TEST(ModelBitmaps, OnePictureOfEachModelTypeInBothSizes)
{
    const auto large = loadList(1001);
    const auto small = loadList(2001);
    // The nine model types of data/models.txt (box camera to compact).
    ASSERT_EQ(large.size(), 9u);
    ASSERT_EQ(small.size(), large.size());
    EXPECT_TRUE(mrv::hawkridge::ModelBitmap(1000).empty());
    EXPECT_TRUE(mrv::hawkridge::ModelBitmap(2000).empty());

    std::set<std::string_view> distinct;
    for (std::size_t i = 0; i < large.size(); ++i) {
        // The first large picture keeps its 8-bit palette form.
        EXPECT_EQ(checkBitmap(large[i], 32, i == 0 ? 8 : 24), "") << "bitmap " << 1001 + i;
        EXPECT_EQ(checkBitmap(small[i], 16, 24), "") << "bitmap " << 2001 + i;
        distinct.insert(large[i].substr(54));
        distinct.insert(small[i].substr(54));
    }
    EXPECT_EQ(distinct.size(), 2 * large.size()) << "every model type has a picture of its own";

    // Every model the suite ships names one of them.
    std::ifstream models(mrv::test::source("support/Hawkridge/data/models.txt"));
    ASSERT_TRUE(models);
    int count = 0;
    for (std::string line; std::getline(models, line);) {
        if (line.empty() || line[0] == '#')
            continue;
        mrv::hawkridge::ModelRecord r;
        ASSERT_EQ(mrv::hawkridge::parseModelRecord(line, r), mrv::hawkridge::kModelRecordFields) << line;
        EXPECT_GE(r.iconNumber, 1) << line;
        EXPECT_LE(r.iconNumber, static_cast<int>(large.size())) << line;
        ++count;
    }
    EXPECT_GT(count, 0);
}

} // namespace
