// The status message over the picture: its letters, where it stands, its
// blinking, and a snapshot's message over the recording's.
#include "liveviewer/ViewerStatusMessage.h"

#include "desktoptest/DesktopTest.h"

#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

using mrv::client::ViewerStatusMessage;

namespace {

// The message gets its surroundings through two callbacks that read place and recording at the
// moment of the call, so a test changes them by plain assignment. The message is declared last
// because it is built on the widget, and so it is also destroyed before the widget and the values
// its callbacks read.
struct Window {
    Window()
        : message(widget, [this] { return place; }, [this] { return recording; })
    {
        widget.resize(400, 300);
    }
    // The blink timer firing `times` times.
    void tick(int times)
    {
        // Calling tick directly keeps the tests independent of real time and of a running event
        // loop.
        for (int i = 0; i < times; ++i)
            message.tick();
    }
    QWidget widget;
    ViewerStatusMessage::Place place{200, 280};
    bool recording = false;
    ViewerStatusMessage message;
};

} // namespace

TEST(ViewerStatusMessage, TheLettersSitAboveTheBottomLineAndFollowThePicturesHeight)
{
    // Qt needs the application object before any QWidget is created, so this must precede Window.
    mrv::desktoptest::ensureApp();
    Window w;
    w.message.recordingStarted();
    QLabel* label = w.message.label();
    EXPECT_EQ(label->parentWidget(), &w.widget);
    EXPECT_EQ(label->toolTip(), QStringLiteral("REC"));
    EXPECT_EQ(label->x(), 2);
    // QRect::bottom() is top + height - 1, hence the + 1. With place {200, 280} the label's lower
    // edge is at 278, two pixels above the given line.
    EXPECT_EQ(label->geometry().bottom() + 1, 280 - 2);
    const int small = label->height();
    // Assigning place moves nothing by itself; draw() picks up the new values. The first going
    // from 200 to 600 makes the label taller, the second puts its lower edge at 248.
    w.place = {600, 250};
    w.message.draw();
    EXPECT_GT(label->height(), small);
    EXPECT_EQ(label->geometry().bottom() + 1, 250 - 2);
    EXPECT_FALSE(label->mask().isEmpty()) << "only the letters show";
}

TEST(ViewerStatusMessage, RecordingBlinksAndPauseToggles)
{
    mrv::desktoptest::ensureApp();
    Window w;
    w.recording = true;
    w.message.recordingStarted();
    // Blinking starts in the hidden phase: the first tick shows the letters and the second hides
    // them again.
    EXPECT_TRUE(w.message.blinking());
    EXPECT_FALSE(w.message.shown());
    w.tick(1);
    EXPECT_TRUE(w.message.shown());
    w.tick(1);
    EXPECT_FALSE(w.message.shown());
    // The result is the opposite of the argument: false gives true and PAUSE, true gives false and
    // REC.
    EXPECT_TRUE(w.message.pausePressed(false));
    EXPECT_EQ(w.message.mode(), ViewerStatusMessage::kStatusPause);
    EXPECT_EQ(w.message.label()->toolTip(), QStringLiteral("PAUSE"));
    EXPECT_FALSE(w.message.pausePressed(true));
    EXPECT_EQ(w.message.mode(), ViewerStatusMessage::kStatusRec);
    w.message.stop();
    EXPECT_FALSE(w.message.blinking());
    EXPECT_FALSE(w.message.shown());
    // Stopped at the size limit: steady until the next recording.
    w.message.showSteady(ViewerStatusMessage::kStatusRecTooLarge);
    EXPECT_TRUE(w.message.shown());
    EXPECT_FALSE(w.message.blinking());
    EXPECT_EQ(w.message.label()->toolTip(), QStringLiteral("REC TOO LARGE"));
}

// A snapshot's message lasts eight blinks over whatever showed before,
// which then comes back as it was (blinking only while a recording runs);
// a pause meanwhile takes effect when it ends.
TEST(ViewerStatusMessage, ASnapshotsMessageCoversTheRecordingsForEightBlinks)
{
    mrv::desktoptest::ensureApp();
    // The last row never starts a recording, yet ends in kStatusRec: that is the mode at rest,
    // neither shown nor blinking.
    const struct {
        bool recording;
        bool ok;
        bool pauseMeanwhile;
        ViewerStatusMessage::Mode after;
        bool blinksAfter;
    } cases[] = {
        {true, true, false, ViewerStatusMessage::kStatusRec, true},
        {true, false, true, ViewerStatusMessage::kStatusPause, true},
        {false, true, false, ViewerStatusMessage::kStatusRec, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.recording << c.ok << c.pauseMeanwhile);
        Window w;
        w.recording = c.recording;
        if (c.recording)
            w.message.recordingStarted();
        w.message.snapshotTaking();
        w.message.snapshotTaken(c.ok);
        EXPECT_EQ(w.message.mode(),
                  c.ok ? ViewerStatusMessage::kStatusSnapshotOk : ViewerStatusMessage::kStatusSnapshotError);
        // A snapshot's message blinks even when no recording runs.
        EXPECT_TRUE(w.message.blinking());
        if (c.pauseMeanwhile) {
            EXPECT_TRUE(w.message.pausePressed(false));
            EXPECT_NE(w.message.mode(), ViewerStatusMessage::kStatusPause) << "the snapshot's message stays";
        }
        // One tick short of the limit the snapshot's message must still be in place; the next tick
        // brings back the earlier mode, or the pause pressed meanwhile.
        w.tick(ViewerStatusMessage::kSnapshotTicks - 1);
        EXPECT_NE(w.message.mode(), c.after);
        w.tick(1);
        EXPECT_EQ(w.message.mode(), c.after);
        // The restored message starts hidden in every row; blinking() tells whether later ticks
        // will show it.
        EXPECT_FALSE(w.message.shown());
        EXPECT_EQ(w.message.blinking(), c.blinksAfter);
    }
}
