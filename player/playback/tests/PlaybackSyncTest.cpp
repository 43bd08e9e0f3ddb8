// The windows played together, asked by name for what each kind offers.
#include "PlaybackFixture.h"

#include "playback/PlaybackSync.h"

#include <QWidget>

namespace mrv::player::test {
namespace {

// A window of a kind that offers the flags but no requests.
std::unique_ptr<QWidget> flagged(bool master, bool playing)
{
    auto w = std::make_unique<QWidget>();
    w->setProperty("SyncMaster", master);
    w->setProperty("Playing", playing);
    return w;
}

TEST(PlaybackSync, TheFirstMasterCountsAndAMemberAKindLacksIsFalse)
{
    ensureApp();
    QWidget bare; // offers nothing
    const auto follower = flagged(false, true);
    const auto idle = flagged(true, false);
    const auto playing = flagged(true, true);
    EXPECT_FALSE(PlaybackSync({}).masterPlaying());
    EXPECT_EQ(PlaybackSync({}).master(), nullptr);
    EXPECT_FALSE(PlaybackSync({&bare, follower.get()}).masterPlaying());
    EXPECT_EQ(PlaybackSync({&bare, follower.get()}).master(), nullptr);
    const PlaybackSync both({&bare, idle.get(), playing.get()});
    EXPECT_EQ(both.master(), idle.get());
    EXPECT_TRUE(both.masterPlaying()); // any master that plays
    // A master that offers no requests is left alone.
    both.pauseMaster();
    both.resumeMaster();
    EXPECT_TRUE(idle->property("SyncMaster").toBool());
}

TEST(PlaybackSync, EveryOtherWindowThatCanBeMasterLetsGo)
{
    ensureApp();
    QWidget bare;
    const auto a = flagged(true, false);
    const auto b = flagged(true, false);
    PlaybackSync({&bare, a.get(), b.get()}).releaseMastersBut(b.get());
    EXPECT_FALSE(a->property("SyncMaster").toBool());
    EXPECT_TRUE(b->property("SyncMaster").toBool());
    // A kind that cannot be master gets no flag.
    EXPECT_FALSE(bare.property("SyncMaster").isValid());
}

TEST(PlaybackSync, APlaybackWindowAsMasterPausesAndPlaysOnWhenAsked)
{
    PlaybackHome home;
    frmVideoPlayer master;
    master.setSyncMaster(true);
    const auto other = flagged(true, true);
    const PlaybackSync sync({&master, other.get()});
    ASSERT_EQ(sync.master(), &master);
    sync.resumeMaster();
    EXPECT_TRUE(master.Playing());
    EXPECT_TRUE(sync.masterPlaying());
    sync.pauseMaster();
    EXPECT_FALSE(master.Playing());
}

} // namespace
} // namespace mrv::player::test
