#include "wyq11.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdint>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>
#include <mrv/test/TestPaths.h>

namespace {

// Bit-at-a-time CRC (MSB first, start 0, no final XOR), independent of tables.
std::uint32_t referenceCrc(const std::vector<std::uint8_t>& data, std::uint32_t poly)
{
    std::uint32_t c = 0;
    for (std::uint8_t b : data) {
        c ^= static_cast<std::uint32_t>(b) << 24;
        for (int k = 0; k < 8; ++k)
            c = (c & 0x80000000u) ? (c << 1) ^ poly : c << 1;
    }
    return c;
}

std::uint32_t crcOf(const std::string& text, int32_t table)
{
    return static_cast<std::uint32_t>(GetCRC(text.data(), static_cast<int32_t>(text.size()), table));
}

} // namespace

TEST(Crc, CheckValueOfTheStandardPolynomial)
{
    const int32_t t = InitCRCTable(0x04C11DB7);
    ASSERT_NE(t, 0);
    EXPECT_EQ(crcOf("123456789", t), 0x89A1897Fu);
    EXPECT_LT(GetCRC("123456789", 9, t), 0); // callers read it as signed
    CloseCRCTable(t);
}

TEST(Crc, MatchesBitwiseReferenceForAnyPolynomial)
{
    std::mt19937 rng(7);
    std::vector<std::uint8_t> data(1000);
    for (auto& b : data)
        b = static_cast<std::uint8_t>(rng());
    // Standard ones, a watermark-like key with the top bit set, an even one.
    for (std::uint32_t poly : {0x04C11DB7u, 0x1EDC6F41u, 0xEEEEEEEEu, 0x80000000u, 0x00000001u}) {
        SCOPED_TRACE(poly);
        const int32_t t = InitCRCTable(static_cast<int32_t>(poly));
        ASSERT_NE(t, 0);
        const std::uint8_t one = 1;
        EXPECT_EQ(static_cast<std::uint32_t>(GetCRC(&one, 1, t)), poly); // entry 1 is the polynomial
        for (std::size_t len : {std::size_t{1}, std::size_t{3}, data.size()}) {
            std::vector<std::uint8_t> part(data.begin(), data.begin() + static_cast<long>(len));
            EXPECT_EQ(static_cast<std::uint32_t>(GetCRC(part.data(), static_cast<int32_t>(len), t)),
                      referenceCrc(part, poly));
        }
        CloseCRCTable(t);
    }
}

TEST(Crc, EmptyZeroAndBadInputsGiveZero)
{
    const int32_t t = InitCRCTable(0x04C11DB7);
    const std::vector<std::uint8_t> zeros(64, 0);
    EXPECT_EQ(GetCRC(zeros.data(), 64, t), 0);
    EXPECT_EQ(GetCRC("abc", 0, t), 0);
    EXPECT_EQ(GetCRC("abc", -5, t), 0);
    EXPECT_EQ(GetCRC("abc", 3, 0), 0);
    EXPECT_EQ(GetCRC("abc", 3, t ^ 0x100), 0); // a handle never handed out
    CloseCRCTable(t);
}

TEST(Crc, RegistryHoldsAHundredTablesAndForgetsClosedHandles)
{
    std::vector<int32_t> tables;
    for (int i = 0; i < 100; ++i) {
        tables.push_back(InitCRCTable(0x04C11DB7));
        ASSERT_NE(tables.back(), 0) << i;
    }
    EXPECT_EQ(InitCRCTable(0x04C11DB7), 0);
    EXPECT_EQ(std::set<int32_t>(tables.begin(), tables.end()).size(), 100u);

    const int32_t closed = tables[42];
    CloseCRCTable(closed);
    CloseCRCTable(closed); // second close does nothing
    EXPECT_EQ(crcOf("123456789", closed), 0u);
    const int32_t reused = InitCRCTable(0x1EDC6F41); // takes the freed slot
    ASSERT_NE(reused, 0);
    EXPECT_NE(reused, closed);
    EXPECT_EQ(crcOf("123456789", closed), 0u); // still unknown after the slot is reused
    EXPECT_NE(crcOf("123456789", reused), 0u);
    EXPECT_EQ(InitCRCTable(0x04C11DB7), 0);
    tables[42] = reused;
    for (int32_t t : tables)
        CloseCRCTable(t);
}

TEST(Crc, ThreadsOpenComputeAndCloseConcurrently)
{
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&wrong] {
            for (int n = 0; n < 500; ++n) {
                const int32_t t = InitCRCTable(0x04C11DB7);
                if (t == 0 || crcOf("123456789", t) != 0x89A1897Fu)
                    ++wrong;
                CloseCRCTable(t);
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong, 0);
}

TEST(Wyq11, EveryFunctionCanBeBoundByName)
{
    void* lib = dlopen(mrv::test::built(WYQ11_LIBRARY), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    for (const char* name : {"InitCRCTable", "GetCRC", "CloseCRCTable", "encode", "strencode", "decode",
                             "Base64Encode", "GetKey", "pingbroadcast", "FreeIPTable"})
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    using InitFn = int32_t (*)(int32_t);
    using CrcFn = int32_t (*)(const void*, int32_t, int32_t);
    using CloseFn = void (*)(int32_t);
    auto init = reinterpret_cast<InitFn>(dlsym(lib, "InitCRCTable"));
    auto crc = reinterpret_cast<CrcFn>(dlsym(lib, "GetCRC"));
    auto close = reinterpret_cast<CloseFn>(dlsym(lib, "CloseCRCTable"));
    const int32_t t = init(0x04C11DB7);
    EXPECT_EQ(static_cast<std::uint32_t>(crc("123456789", 9, t)), 0x89A1897Fu);
    close(t);
    dlclose(lib);
}
