// The dewarp settings of a playback window, without a window.
#include "playback/PlaybackDewarp.h"

#include <gtest/gtest.h>

using mrv::player::PlaybackDewarp;

namespace {

// Items are parted by '#'. Text without a DEWARP item gives the default factor, but an item with
// no number, as in DEWARP=wide, gives none; 85 becomes 85 / 100 = 0.85.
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
        // The assertion above stops the test unless both optionals agree, so c.factor holds a
        // value here too.
        if (factor) {
            EXPECT_FLOAT_EQ(*factor, *c.factor);
        }
    }
}

TEST(PlaybackDewarp, HandedOverOnceWithItsFactor)
{
    PlaybackDewarp d;
    EXPECT_FALSE(d.isSet());
    // The factor can be read before any hand-over, so only isSet tells a default from a value
    // handed over.
    EXPECT_FLOAT_EQ(d.factor(), PlaybackDewarp::kDefaultFactor);
    d.setHandedOver(0.5F);
    EXPECT_TRUE(d.isSet());
    EXPECT_FLOAT_EQ(d.factor(), 0.5F);
}

} // namespace
