// The speeds of fast play, without a window.
#include "playback/FastPlaySpeed.h"

#include <gtest/gtest.h>

using mrv::player::FastPlaySpeed;

namespace {

TEST(FastPlaySpeed, EveryMenuChoiceGivesTheSpeedItsCaptionShows)
{
    const QList<FastPlaySpeed::Choice> menu = FastPlaySpeed::menu();
    ASSERT_EQ(menu.size(), 11);
    // Runs parallel to the menu; the 0 at index 5 only holds the separator's place and is never
    // compared, as an entry without a key is skipped.
    const float speeds[] = {2, 4, 8, 16, 32, 0, 0.5F, 0.25F, 0.125F, 0.0625F, 0.03125F};
    for (qsizetype i = 0; i < menu.size(); ++i) {
        SCOPED_TRACE(menu[i].caption.toStdString());
        if (menu[i].key.isEmpty()) {
            EXPECT_EQ(menu[i].caption, QStringLiteral("-"));
            continue;
        }
        const auto speed = FastPlaySpeed::ofMenuKey(menu[i].key);
        ASSERT_TRUE(speed);
        EXPECT_FLOAT_EQ(*speed, speeds[i]);
        // The way back from speed to caption must agree too: 0.125 gives "X1/8" again.
        EXPECT_EQ(FastPlaySpeed::label(*speed), menu[i].caption);
    }
}

TEST(FastPlaySpeed, AKeyOfNoSpeedGivesNone)
{
    // After the prefix come nothing, zero, a negative, a zero divisor and a word.
    for (const char* key : {"PlaySpeed#", "PlaySpeed#0", "PlaySpeed#-2", "PlaySpeed#1/0", "PlaySpeed#fast"})
        EXPECT_FALSE(FastPlaySpeed::ofMenuKey(QString::fromLatin1(key))) << key;
}

TEST(FastPlaySpeed, TheShuttleDoublesTheSpeedWithEveryStepEitherWay)
{
    const struct {
        int state;
        // The speed is 2^(|state| - 1), so the sign drops out: -7 gives 2^6 = 64.
        float speed;
    } cases[] = {{1, 1}, {2, 2}, {-2, 2}, {4, 8}, {-7, 64}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(FastPlaySpeed::ofShuttle(c.state), c.speed) << c.state;
    // A speed read off no menu still shows as a whole number or a fraction.
    EXPECT_EQ(FastPlaySpeed::label(1), QStringLiteral("X1"));
    // 1 / 0.3 is about 3.33, shown with the whole divisor 3.
    EXPECT_EQ(FastPlaySpeed::label(0.3F), QStringLiteral("X1/3"));
}

} // namespace
