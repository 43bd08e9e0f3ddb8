// The dewarp settings of a playback window, without a window.
#include "playback/PlaybackDewarp.h"

#include <QDataStream>

#include <gtest/gtest.h>

#include <cstdint>

using mrv::player::PlaybackDewarp;

namespace {

TEST(PlaybackDewarp, TheFactorIsTheModelsDewarpItemInHundredths)
{
    const struct {
        const char* items;
        std::optional<float> factor;
    } cases[] = {
        {"", PlaybackDewarp::kDefaultFactor},
        {"X=1#Y=2", PlaybackDewarp::kDefaultFactor},
        {"X=1#DEWARP=85", 0.85F},
        {"DEWARP= 12.5 mm#DEWARP=99", 0.125F}, // the first item counts, its number's tail is dropped
        {"A#DEWARP=.5#B", 0.005F},
        {"DEWARP=wide", std::nullopt},
        {"DEWARP=", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        const auto factor = PlaybackDewarp::factorOf(QString::fromLatin1(c.items));
        ASSERT_EQ(factor.has_value(), c.factor.has_value());
        if (factor) {
            EXPECT_FLOAT_EQ(*factor, *c.factor);
        }
    }
}

TEST(PlaybackDewarp, TheBlockCarriesTheViewAndTheFactor)
{
    const QByteArray block = PlaybackDewarp::settingsBlock(0.85F);
    ASSERT_EQ(block.size(), 24);
    // As the filter reads it: in the machine's order, 32-bit numbers.
    QDataStream in(block);
    in.setByteOrder(QSysInfo::ByteOrder == QSysInfo::LittleEndian ? QDataStream::LittleEndian : QDataStream::BigEndian);
    in.setFloatingPointPrecision(QDataStream::SinglePrecision);
    std::int32_t ints[2];
    float floats[4];
    in >> ints[0] >> ints[1] >> floats[0] >> floats[1] >> floats[2] >> floats[3];
    ASSERT_EQ(in.status(), QDataStream::Ok);
    EXPECT_EQ(ints[0], 1); // on
    EXPECT_EQ(ints[1], 0);
    EXPECT_FLOAT_EQ(floats[0], 45); // field of view
    EXPECT_FLOAT_EQ(floats[1], 60); // tilt
    EXPECT_FLOAT_EQ(floats[2], 0);  // pan
    EXPECT_FLOAT_EQ(floats[3], 0.85F);
}

TEST(PlaybackDewarp, HandedOverOnceWithItsFactor)
{
    PlaybackDewarp d;
    EXPECT_FALSE(d.isSet());
    EXPECT_FLOAT_EQ(d.factor(), PlaybackDewarp::kDefaultFactor);
    d.setHandedOver(0.5F);
    EXPECT_TRUE(d.isSet());
    EXPECT_FLOAT_EQ(d.factor(), 0.5F);
}

} // namespace
