// What the viewer keeps of the stream it plays: the picture size the
// control reports, the codec header a recording needs, the key-frame check.
#include "liveviewer/ViewerStreamState.h"

#include <gtest/gtest.h>

using mrv::client::ViewerStreamState;

TEST(ViewerStreamState, TheReportedSizeIsShownAtFullFrameProportions)
{
    // A picture far too flat or too narrow has its short side doubled for display: 704x240 is
    // shown as 704x480 and 120x400 as 240x400. The received column keeps the numbers as they came.
    const struct {
        const char* info;
        bool taken;
        const char* size;
        QSize received;
    } cases[] = {
        {"640x360", true, "640x360", {640, 360}},
        {"h264 640x360", true, "640x360", {640, 360}},
        {"704x240", true, "704x480", {704, 240}}, // a half frame
        {"120X400", true, "240x400", {120, 400}},
        {"no size", false, "", {}},
        {"640x", false, "", {}},
        {"axb", false, "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        ViewerStreamState state;
        EXPECT_EQ(state.takeSize(QString::fromLatin1(c.info), nullptr, 0), c.taken);
        EXPECT_EQ(state.size(), QString::fromLatin1(c.size));
        // A refused text leaves the size unset: the empty braces give a default QSize, which is
        // -1x-1 and invalid, not 0x0.
        EXPECT_EQ(state.receivedSize(), c.received);
    }
    // Another camera starts from nothing.
    ViewerStreamState state;
    ASSERT_TRUE(state.takeSize(QStringLiteral("640x360"), nullptr, 0));
    state.clear();
    EXPECT_TRUE(state.size().isEmpty());
    EXPECT_FALSE(state.receivedSize().isValid());
}

TEST(ViewerStreamState, SizeTextsAreReadAndSwappedForAnInvertedCamera)
{
    EXPECT_EQ(ViewerStreamState::SizeOf("640x480", false), QSize(640, 480));
    // Outer blanks, blanks around the separator and a capital X are accepted; the inverted flag
    // then swaps the sides, so 640x480 gives 480x640.
    EXPECT_EQ(ViewerStreamState::SizeOf(" 640 X 480 ", true), QSize(480, 640));
    // The zero needs a check of its own in SizeOf, because Qt counts QSize(0, 480) as valid.
    for (const char* bad : {"", "640", "0x480", "-1x2", "ax2"})
        EXPECT_FALSE(ViewerStreamState::SizeOf(bad, false).isValid()) << bad;
}

TEST(ViewerStreamState, OnlyStreamsOfDependentFramesLookForTheirHeader)
{
    // An H.264 key frame: parameter sets, then the picture.
    const QByteArray sps = QByteArray::fromHex("0000000167640028acd940");
    // Each unit carries its own 00000001 start code, so the expected header, sps + pps, is simply
    // the front part of the key frame.
    const QByteArray pps = QByteArray::fromHex("0000000168ebe3cb22c0");
    const QByteArray idr = QByteArray::fromHex("0000000165888400");
    const struct {
        std::uint8_t kind;
        const char* brand;
        // looks: the frame is asked for and the second call finds the header; doneAtOnce: the
        // first call already ends the search; done: the state after both calls.
        bool looks, doneAtOnce, done;
    } cases[] = {
        {0, "AXIS", false, false, false}, {7, "MOBOTIX", false, false, false}, {8, "MOBOTIX", false, false, false},
        {5, "AXIS", true, false, true},   {3, "BOSCH", false, true, true}, // Bosch MPEG-4 needs none
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.kind));
        ViewerStreamState state;
        state.setStream(1, c.kind);
        // The encoder number sits above the low four bits: encoder 1 with kind 5 gives 16 + 5 =
        // 21.
        EXPECT_EQ(state.type(), 16 + c.kind);
        bool asked = false;
        // A picture without a frame yet, then the key frame.
        EXPECT_EQ(state.lookForHeader(c.brand,
                                      [&]() -> std::optional<QByteArray> {
                                          asked = true;
                                          // No frame yet must not end the search, or the key frame
                                          // in the next call would go unread.
                                          return std::nullopt;
                                      }),
                  c.doneAtOnce);
        EXPECT_EQ(asked, c.looks);
        // True comes only from the call that ends the search, so kind 3, finished by the first
        // call, gives false here.
        EXPECT_EQ(state.lookForHeader(c.brand, [&] { return std::optional(sps + pps + idr); }), c.looks);
        EXPECT_EQ(state.headerDone(), c.done);
        // The picture data after the parameter sets is not part of the header.
        EXPECT_EQ(state.header(), c.looks ? sps + pps : QByteArray());
    }
    // A frame without parameter sets leaves it looking; a new stream looks again.
    ViewerStreamState state;
    state.setStream(0, 5);
    EXPECT_FALSE(state.lookForHeader("AXIS", [&] { return std::optional(idr); }));
    EXPECT_TRUE(state.lookForHeader("AXIS", [&] { return std::optional(sps + pps + idr); }));
    EXPECT_FALSE(state.lookForHeader("AXIS", [&] { return std::optional(sps + pps + idr); })) << "found once";
    state.restart();
    EXPECT_FALSE(state.headerDone());
}

TEST(ViewerStreamState, TheFirstPictureOfEachConnectionIsTold)
{
    ViewerStreamState state;
    EXPECT_TRUE(state.waitingForPicture());
    state.countPicture();
    EXPECT_TRUE(state.pictureHandled());
    EXPECT_FALSE(state.waitingForPicture());
    state.countPicture();
    // Only the first picture after a start or restart gives true; later ones are counted but not
    // announced.
    EXPECT_FALSE(state.pictureHandled());
    EXPECT_TRUE(state.pictureLogged());
    state.connectionEnded();
    state.restartPictures();
    EXPECT_TRUE(state.waitingForPicture());
    state.countPicture();
    EXPECT_TRUE(state.pictureHandled());
    // Two pictures before the restart and one after: restartPictures leaves the running total
    // alone.
    EXPECT_EQ(state.picturesShown(), 3);
}

TEST(ViewerStreamState, TheKeyFrameAnswerTellsWhetherTheDistanceIsWrong)
{
    using Answer = ViewerStreamState::KeyFrameAnswer;
    const struct {
        // The table passes explicit lengths because the zero bytes would otherwise end the literal
        // at once.
        QByteArray answer;
        // The answer is a four-byte number, high byte first: 0x0A is 10, the wanted distance,
        // while 0x1E is 30 and wrong.
        Answer taken;
        bool pending;
    } cases[] = {
        {QByteArray("\x00\x00\x00\x0A", 4), Answer::Right, false},
        {QByteArray("\x00\x00\x00\x1E", 4), Answer::Wrong, false},
        {QByteArray("\x0A", 1), Answer::None, true}, // no distance: still asked
        {QByteArray(), Answer::None, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer.toHex().toStdString());
        ViewerStreamState state;
        state.startKeyFrameCheck();
        EXPECT_EQ(state.takeKeyFrameAnswer(c.answer), c.taken);
        EXPECT_EQ(state.keyFrameCheckPending(), c.pending);
    }
    ViewerStreamState state;
    state.startKeyFrameCheck();
    // A restart drops the open question, so startKeyFrameCheck has to be called again for the new
    // stream.
    state.restart();
    EXPECT_FALSE(state.keyFrameCheckPending());
}
