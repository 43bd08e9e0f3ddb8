// The filters a host wants and their settings, without a pipeline.
#include "MorvaneCamControl/FilterSettings.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <cstring>

using mrv::camctrl::FilterSettings;

namespace {

TEST(FilterSettings, AChangeOfTheWantedSetIsToldOnce)
{
    FilterSettings f;
    EXPECT_EQ(f.wanted(), 0u);
    EXPECT_TRUE(f.want(0x200, true));
    EXPECT_FALSE(f.want(0x200, true)); // already wanted: the renderer stays
    EXPECT_TRUE(f.want(0x01, true));
    EXPECT_EQ(f.wanted(), 0x201u);
    EXPECT_TRUE(f.want(0x200, false));
    EXPECT_FALSE(f.want(0x200, false));
    EXPECT_FALSE(f.wants(0x200));
    EXPECT_TRUE(f.wants(0x01));
}

TEST(FilterSettings, EachKeptFilterHasItsBitAndTheOthersNone)
{
    const std::uint32_t bits[FilterSettings::kIds] = {0, 0x40, 0x100, 0x200, 0x400, 0x800, 0, 0x01, 0, 0x20, 0x80};
    for (short id = 0; id < FilterSettings::kIds; ++id)
        EXPECT_EQ(FilterSettings::bitOf(id), bits[id]) << id;
    EXPECT_EQ(FilterSettings::bitOf(20), 0u);
    EXPECT_EQ(FilterSettings::bitOf(-1), 0u);
}

TEST(FilterSettings, ABlockIsKeptWhenTheFiltersCopyHoldsIt)
{
    FilterSettings f;
    // The dewarp filter (3) keeps 24 bytes, the text overlay (1) 1024.
    EXPECT_TRUE(f.fits(3, 24));
    EXPECT_FALSE(f.fits(3, 25));
    EXPECT_TRUE(f.fits(1, 1024));
    EXPECT_FALSE(f.fits(6, 1)); // keeps none
    EXPECT_FALSE(f.fits(11, 0));
    QByteArray block(24, '\x05');
    f.keep(3, block);
    EXPECT_EQ(f.kept(3), block);
    EXPECT_EQ(f.keptBytes(3).size(), 24u);
    const std::uint8_t steered[2] = {1, 2};
    f.replace(3, steered, sizeof steered);
    EXPECT_EQ(f.kept(3), QByteArray("\x01\x02", 2));
    EXPECT_TRUE(f.kept(-1).isEmpty());
    EXPECT_TRUE(f.kept(11).isEmpty());
}

TEST(FilterSettings, TheMotionBlockSetsThePacingAndTheRateTheFilterTakes)
{
    FilterSettings f;
    QByteArray block("\x01\x02\x03\x00", 4); // a rate of 0: two analyses a second
    f.keep(7, block);
    EXPECT_EQ(f.motion().intervalMs, 500);
    EXPECT_EQ(static_cast<std::uint8_t>(block[3]), 2);
    EXPECT_EQ(f.motion().rateByte, 2);
    EXPECT_EQ(f.kept(7), block);
    // A block too short for a rate keeps the pacing.
    QByteArray tiny("\x01", 1);
    f.keep(7, tiny);
    EXPECT_EQ(f.kept(7), tiny);
    EXPECT_EQ(f.motion().intervalMs, 500);
}

TEST(FilterSettings, TheLevelsBlockAndTheMirrorMode)
{
    FilterSettings f;
    f.setLevels(16, 235, 1.5);
    const auto block = f.levelsBlock();
    short black = 0, white = 0;
    double gamma = 0;
    std::memcpy(&black, block.data(), 2);
    std::memcpy(&white, block.data() + 2, 2);
    std::memcpy(&gamma, block.data() + 4, 8);
    EXPECT_EQ(black, 16);
    EXPECT_EQ(white, 235);
    EXPECT_DOUBLE_EQ(gamma, 1.5);
    EXPECT_EQ(FilterSettings::mirrorMode(false, false), 0);
    EXPECT_EQ(FilterSettings::mirrorMode(false, true), 0);
    EXPECT_EQ(FilterSettings::mirrorMode(true, false), 1);
    EXPECT_EQ(FilterSettings::mirrorMode(true, true), 2);
}

TEST(FilterSettings, AHostsPropsAreTheBytesOfTheirValue)
{
    const struct {
        QVariant props;
        qsizetype size;
    } cases[] = {
        {QVariant(), 0},
        {QVariant::fromValue(std::nullptr_t{}), 0},
        {QVariant::fromValue<short>(7), 2},
        {QVariant(7), 4},
        {QVariant(7.0F), 4},
        {QVariant(7.0), 8},
        {QVariant(QByteArray("abc")), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.props.typeName() ? c.props.typeName() : "none");
        QByteArray out("old");
        ASSERT_TRUE(FilterSettings::bytesOf(c.props, out));
        EXPECT_EQ(out.size(), c.size);
    }
    QByteArray out;
    FilterSettings::bytesOf(QVariant(1.5), out);
    double value = 0;
    std::memcpy(&value, out.constData(), sizeof value);
    EXPECT_DOUBLE_EQ(value, 1.5);
    EXPECT_FALSE(FilterSettings::bytesOf(QVariant(QStringLiteral("text")), out));
}

} // namespace
