#include "wyq11.h"

#include <gtest/gtest.h>

#include <cstdint>

// Keys protect recordings already on disk: these values must never change.
TEST(Key, KnownKeys)
{
    const struct {
        const char* password;
        std::uint32_t key;
    } cases[] = {
        {"", 0x00000004},          // the empty password's first character counts as 64
        {"!", 0x00000004},         // so does any character outside the key alphabet
        {"a", 0xA0000000},         // value 10 << 28, and 10 >> 4 = 0
        {"_", 0xF0000003},         // value 63: two top bits drop out, 63 >> 4 = 3
        {"ab", 0xAB000000},
        {"0123456789", 0x01234567},
        {"ZZZZZZZZ", 0xEEEEEEEE},   // neighbouring positions overlap
        {"Secret!9", 0x6EDBF90A},
        {"pass word", 0x9BD8219A},
    };
    for (const auto& c : cases)
        EXPECT_EQ(static_cast<std::uint32_t>(GetKey(c.password)), c.key) << '"' << c.password << '"';
}

TEST(Key, OnlyTheFirstEightCharactersCount)
{
    EXPECT_EQ(GetKey("ZZZZZZZZtail"), GetKey("ZZZZZZZZ"));
    EXPECT_EQ(GetKey("abcdefgh1"), GetKey("abcdefgh2"));
    EXPECT_NE(GetKey("abcdefg1"), GetKey("abcdefg2"));
}
