// The text events along a recording's time line, without a window.
#include "playback/PlaybackTexts.h"

#include <gtest/gtest.h>

using mrv::player::PlaybackTexts;

namespace {

constexpr std::int64_t kSecond = PlaybackTexts::kTicksPerSecond;
constexpr std::int64_t kSame = PlaybackTexts::kSameTicks;

PlaybackTexts texts(std::initializer_list<PlaybackTexts::Event> events)
{
    PlaybackTexts t;
    for (const auto& e : events)
        t.append(e);
    return t;
}

TEST(PlaybackTexts, TheTextOfAMomentLastsTwoSecondsAndALaterOneWins)
{
    const std::int64_t s = 100 * kSecond;
    const PlaybackTexts t = texts({{s, QStringLiteral(" gate ")}, {s + kSecond, QStringLiteral("door")},
                                   {s + 10 * kSecond, QStringLiteral("late")}});
    const struct {
        std::int64_t at;
        const char* text;
    } cases[] = {
        {s - kSame - 1, ""},          {s - kSame, "gate"},     {s + kSecond - kSame - 1, "gate"},
        {s + kSecond, "door"},        {s + 3 * kSecond + kSame, "door"},
        {s + 3 * kSecond + kSame + 1, ""}, {s + 10 * kSecond, "late"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(t.textAt(c.at), QString::fromLatin1(c.text)) << (c.at - s);
}

TEST(PlaybackTexts, NextAndPreviousPassOverTheTextShownNow)
{
    const std::int64_t s = 100 * kSecond;
    const PlaybackTexts t = texts({{s, QStringLiteral("a")}, {s + 10 * kSecond, QStringLiteral("b")}});
    EXPECT_EQ(t.nextAfter(s - kSecond), s);
    EXPECT_EQ(t.nextAfter(s), s + 10 * kSecond); // the same moment is not "after"
    EXPECT_EQ(t.nextAfter(s + 10 * kSecond), std::nullopt);
    // b is shown from its time for two seconds: going back from there finds a.
    EXPECT_EQ(t.previousBefore(s + 11 * kSecond), s);
    EXPECT_EQ(t.previousBefore(s + 12 * kSecond + kSame), s + 10 * kSecond);
    EXPECT_EQ(t.previousBefore(s + kSecond), std::nullopt);
}

TEST(PlaybackTexts, MarksStandAtWholeSecondsFromTheOriginsSecond)
{
    // Seconds before the epoch of the clock round down as after it.
    const PlaybackTexts t = texts({{-kSecond / 2, {}}, {0, {}}, {kSecond * 3 / 2, {}}, {10 * kSecond, {}}});
    EXPECT_EQ(t.markPositions(0, 10, 105), (QList<int>{-10, 0, 10, 100}));
    // A slider without a span counts as one second.
    EXPECT_EQ(texts({{kSecond, {}}}).markPositions(0, 0, 25), (QList<int>{20}));
}

} // namespace
