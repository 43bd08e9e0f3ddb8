// The frame thumbnail strip on recordings written by the recorder: which
// frames the five cells show, the keys, the wheel, the zoom, what the
// decoder is fed, and the binding's checks.
#include "BrowserFixture.h"

#include "browser/frmImageList.h"

#include "mrvlogin/frmPassword.h"
#include "mrvuserlog/UserLogWriter.h"

#include "recording/CRecording.h"

#include <QLineEdit>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QLabel>
#include <QWheelEvent>

namespace mrv::player::test {
namespace {

// A JPEG recording of `frames` frames as recording 1 of camera 1.
struct Strip {
    // Declared first and so destroyed last: the database and folder outlive the recording and the
    // strip that use them.
    BrowserHome home;
    mrv::brennix::CRecording rec;
    // Guarded because the window can delete itself when binding is refused; the pointer then turns
    // null and the destructor has nothing left to delete.
    QPointer<frmImageList> list = new frmImageList;
    explicit Strip(int frames, const char* rs = "")
    {
        const QString base = writeRecording(home.path(QStringLiteral("rec")), 0, frames);
        // The rs argument ends up in the row as the recording's access password; the empty default
        // gives a recording that opens without a prompt.
        home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,\"file\",rs,whenexpired) values "
                                    "(1,1,1,46000,?,?,-1)")
                  << base + ".dsc" << QString::fromLatin1(rs));
        EXPECT_EQ(rec.LoadRecording(base.toStdString() + ".dsc"), 0);
        list->setRecID(1);
    }
    ~Strip()
    {
        // Runs before the members are destroyed, so the window goes while the recording it was
        // bound to by address still exists.
        if (list)
            delete list.data();
    }
    // Frame numbers of the cells from left to right, with 0 for a hidden cell; real frames count
    // from 1, so the two cannot be confused.
    QList<std::int32_t> shown() const
    {
        QList<std::int32_t> out;
        for (int i = 0; i < frmImageList::kCells; ++i)
            out << (list->cellVisible(i) ? list->cellFrame(i) : 0);
        return out;
    }
    void key(Qt::Key k) { QTest::keyClick(list->picMosaic, k); }
};

TEST(ImageList, ActiveFrameFillsFiveCellsAroundIt)
{
    struct Case {
        int total, active;
        QList<std::int32_t> shown;
        int selected;
    };
    // The active frame sits in the middle cell unless that would run past an end. With 12 frames
    // and frame 11 active the strip would start at 9, but the last possible start is 8, so 8 to 12
    // are shown and the selection moves to cell 3. With 3 frames the last two cells stay hidden.
    const Case cases[] = {
        {3, 3, {1, 2, 3, 0, 0}, 2}, {12, 1, {1, 2, 3, 4, 5}, 0}, {12, 2, {1, 2, 3, 4, 5}, 1},
        {12, 10, {8, 9, 10, 11, 12}, 2}, {12, 11, {8, 9, 10, 11, 12}, 3}, {12, 12, {8, 9, 10, 11, 12}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " frames at " << c.active);
        Strip s(c.total);
        ASSERT_TRUE(s.list->setRecDSC(&s.rec));
        // Attached after binding, so the single signal expected below comes from setActiveFrame
        // alone.
        QSignalSpy click(s.list.data(), &frmImageList::ImageClick);
        s.list->setActiveFrame(c.active);
        EXPECT_EQ(s.shown(), c.shown);
        EXPECT_EQ(s.list->selectedCell(), c.selected);
        ASSERT_EQ(click.size(), 1);
        EXPECT_EQ(click.at(0).at(0).toInt(), c.active);
    }
    Strip s(3);
    ASSERT_TRUE(s.list->setRecDSC(&s.rec));
    s.list->setActiveFrame(1);
    EXPECT_TRUE(s.list->cellText(0).contains(QLatin1Char('\n'))) << "date and time on two lines";
}

TEST(ImageList, KeysMoveTheSelectionAndScrollAtTheEnds)
{
    Strip s(12);
    ASSERT_TRUE(s.list->setRecDSC(&s.rec));
    QSignalSpy click(s.list.data(), &frmImageList::ImageClick);
    // Shows 1 to 5 with cell 2 selected. Two steps right reach frame 5 in the last cell; the third
    // has no cell left to move to, so the strip shifts to 2 to 6 and the selection stays on cell
    // 4.
    s.list->setActiveFrame(3);
    s.key(Qt::Key_Right);
    s.key(Qt::Key_Right);
    EXPECT_EQ(s.list->selectedCell(), 4);
    s.key(Qt::Key_Right);
    EXPECT_EQ(s.shown(), (QList<std::int32_t>{2, 3, 4, 5, 6})) << "scrolled by one";
    EXPECT_EQ(s.list->selectedCell(), 4);
    EXPECT_EQ(click.last().at(0).toInt(), 6);
    s.list->setActiveFrame(12);
    s.key(Qt::Key_Right);
    EXPECT_EQ(s.shown(), (QList<std::int32_t>{8, 9, 10, 11, 12})) << "nothing after the last frame";
    EXPECT_EQ(click.last().at(0).toInt(), 12) << "the last frame again";
    s.list->setActiveFrame(1);
    // At the first frame neither strip nor selection can change, so the count is what proves that
    // the key still reports frame 1 once more.
    const auto before = click.size();
    s.key(Qt::Key_Left);
    EXPECT_EQ(s.list->selectedCell(), 0);
    EXPECT_EQ(click.size(), before + 1);
    EXPECT_EQ(click.last().at(0).toInt(), 1);
    // Shows 2 to 6 with frame 4 selected. Two steps left reach frame 2 in cell 0, and the third
    // scrolls back to 1 to 5.
    s.list->setActiveFrame(4);
    s.key(Qt::Key_Left);
    s.key(Qt::Key_Left);
    s.key(Qt::Key_Left);
    EXPECT_EQ(s.shown(), (QList<std::int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(click.last().at(0).toInt(), 1);
}

TEST(ImageList, WithoutSelectionRightTakesTheFirstCellLeftNothing)
{
    Strip s(12);
    ASSERT_TRUE(s.list->setRecDSC(&s.rec));
    s.list->setActiveFrame(5);
    // Spreading the strip is what clears the selection; setActiveFrame always leaves one in the
    // cases here.
    s.list->Zoom(4); // 7..12, without a selection
    ASSERT_EQ(s.list->selectedCell(), -1);
    QSignalSpy click(s.list.data(), &frmImageList::ImageClick);
    s.key(Qt::Key_Left);
    EXPECT_EQ(click.size(), 0);
    s.key(Qt::Key_Right);
    EXPECT_EQ(s.list->selectedCell(), 0);
    EXPECT_EQ(click.size(), 1);
}

TEST(ImageList, WheelTurnsBecomeOneArrowKeyEach)
{
    Strip s(12);
    ASSERT_TRUE(s.list->setRecDSC(&s.rec));
    s.list->setActiveFrame(6); // 4..8, the middle cell selected
    int wheels = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* count) : n(count) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Wheel)
                ++*n;
            // Counting must not consume the event, or the strip would never react to the wheel.
            return false;
        }
    } counter(&wheels);
    s.list->installEventFilter(&counter);
    // A delta of 120 is one notch of an ordinary wheel. Events are processed after sending so that
    // anything the wheel has queued takes effect before the checks.
    const auto turn = [&](int delta) {
        QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(s.list.data(), &wheel);
        QCoreApplication::processEvents();
    };
    turn(120);
    EXPECT_EQ(s.list->selectedCell(), 1) << "away from the user: left";
    turn(-240);
    EXPECT_EQ(s.list->selectedCell(), 2) << "a fast turn towards the user: one step right";
    EXPECT_EQ(wheels, 2) << "the window still sees the wheel";
    modImageListWP::UnhookImageList(s.list);
    EXPECT_FALSE(modImageListWP::IsHooked(s.list));
    // While hooked, this same turn moved the selection from cell 2 to cell 1; now it has to stay
    // on 2.
    turn(120);
    EXPECT_EQ(s.list->selectedCell(), 2);
}

TEST(ImageList, DoubleClickSpreadsTheStrip)
{
    Strip s(1000);
    ASSERT_TRUE(s.list->setRecDSC(&s.rec));
    s.list->setActiveFrame(198); // 196..200
    // The last cell holds frame 200 of 1000. The 800 frames after it, divided among five cells,
    // give a step of 160: 200, 360, 520, 680, 840.
    s.list->Zoom(4);
    EXPECT_EQ(s.shown(), (QList<std::int32_t>{200, 360, 520, 680, 840}));
    EXPECT_EQ(s.list->selectedCell(), -1);
    s.list->setActiveFrame(12); // 10..14
    // Cell 1 holds frame 11 and its right neighbour frame 12, so there is no gap to spread and the
    // strip stays as it is.
    s.list->Zoom(1);
    EXPECT_EQ(s.shown(), (QList<std::int32_t>{10, 11, 12, 13, 14})) << "neighbours: nothing";
    s.list->setActiveFrame(12);
    s.list->Zoom(0); // 10..14 -> 10, 11
    EXPECT_EQ(s.shown(), (QList<std::int32_t>{10, 11, 12, 13, 14}));
}

TEST(ImageList, CodedFramesDecodeFromTheKeyFrameOrOnFromTheLast)
{
    BrowserHome home;
    // 6 s at 10 fps with a key frame every 40 frames (1, 41), no B-frames.
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        GTEST_SKIP() << "no ffmpeg";
    const QString clip = home.path(QStringLiteral("gop40.h264"));
    QProcess ff;
    // Equal maximum and minimum key frame distances, with scene cut detection off, pin the key
    // frames to 1 and 41 of the 60 frames. Without B-frames the decoding order matches the frame
    // numbers, which the expected lists rely on.
    ff.start(QStringLiteral("ffmpeg"), {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=10", "-t", "6",
                                        "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "40", "-keyint_min", "40",
                                        "-sc_threshold", "0", "-bf", "0", "-f", "h264", clip});
    ASSERT_TRUE(ff.waitForFinished(300000));
    ASSERT_EQ(ff.exitCode(), 0) << ff.readAllStandardError().toStdString();
    const QString base = home.path(QStringLiteral("rec/gop40"));
    const auto w = home.tool({"rec", "write", base, "--from", clip, "--format", "h264", "--fps", "10"});
    ASSERT_EQ(w.code, 0) << w.err.toStdString();
    const QString dsc = base + QStringLiteral(".dsc");
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,\"file\",whenexpired) values "
                                "(1,1,1,46000,?,-1)")
              << dsc);
    struct Case {
        int before; // the strip's last frame before the jump
        QList<std::int32_t> decoded;
    };
    // Both cases jump to a strip starting at frame 50, whose key frame is 41. From 38 the decoder
    // has not reached that key frame and must start at 41; from 45 it is already past it and can
    // carry on with 46.
    const Case cases[] = {{38, {41, 42, 43, 44, 45, 46, 47, 48, 49, 50}}, {45, {46, 47, 48, 49, 50}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        // A new recording and a new strip for each case, so no decoder position carries over from
        // the previous one.
        mrv::brennix::CRecording rec;
        ASSERT_EQ(rec.LoadRecording(dsc.toStdString()), 0);
        ASSERT_EQ(rec.GetPrevIFrameNum(50), 41);
        frmImageList list;
        list.setRecID(1);
        ASSERT_TRUE(list.setRecDSC(&rec));
        // The active frame takes the middle cell, two before the last: 36 shows 34 to 38.
        list.setActiveFrame(c.before - 2); // the strip ends at `before`
        ASSERT_EQ(list.cellFrame(4), c.before);
        QList<std::int32_t> decoded;
        // Set after the first positioning, so the list holds just the frames fed to the decoder by
        // the jump.
        list.decodeSpy = [&](std::int32_t frame) { decoded << frame; };
        list.setActiveFrame(52); // 50..54
        QList<std::int32_t> expected = c.decoded;
        expected << 51 << 52 << 53 << 54;
        EXPECT_EQ(decoded, expected);
        // Every cell shows its picture, not the black of a failed decode.
        for (int cell = 0; cell < frmImageList::kCells; ++cell) {
            const QImage shown = list.Img[cell]->pixmap().toImage();
            // The test pattern is colourful, whereas a black cell would have a single colour, so a
            // low threshold is enough to tell them apart.
            EXPECT_TRUE(mrv::desktoptest::grabContent(shown).colours > 16) << "cell " << cell;
        }
        decoded.clear();
        // The strip moves from 50 to 54 on to 51 to 55; four pictures are already there and frame
        // 55 directly follows the last one decoded.
        list.ScrollThumbnails(true);
        EXPECT_EQ(decoded, QList<std::int32_t>{55}) << "a step forward decodes one frame";
    }
}

TEST(ImageList, BindingChecksRowAndPassword)
{
    {
        Strip s(5, "Pw-1");
        s.home.asOperator(kSeesAll);
        // Queued before binding because setRecDSC waits in the modal password prompt, and the
        // answer has to come from within that wait.
        QTimer::singleShot(0, [] {
            auto* prompt = qobject_cast<mrv::login::frmPassword*>(QApplication::activeModalWidget());
            ASSERT_NE(prompt, nullptr);
            EXPECT_EQ(prompt->lblMsg->text(), text(392)) << "the access password is asked for";
            // Differs from the stored password only in the case of its first letter, which is
            // enough to be refused.
            prompt->TxtPwd->setText(QStringLiteral("pw-1"));
            QTest::keyClick(prompt, Qt::Key_Return);
        });
        EXPECT_FALSE(s.list->setRecDSC(&s.rec));
        EXPECT_EQ(s.home.boxes.shown, (QStringList{text(1027), text(1028)}));
        // The window is removed by a deferred delete, which ordinary event processing outside a
        // running event loop does not carry out, so it is flushed explicitly before the pointer is
        // checked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(s.list, nullptr) << "the window closed";
    }
    {
        Strip s(5, "Pw-1");
        EXPECT_TRUE(s.list->setRecDSC(&s.rec)) << "root is not asked";
        EXPECT_TRUE(s.home.boxes.shown.isEmpty());
    }
    {
        Strip s(5);
        // Without this row binding fails although the recording itself is loaded. Just the closing
        // message 1028 appears; 1027 belongs to the wrong password above.
        s.home.exec("delete from ref where cod=1");
        EXPECT_FALSE(s.list->setRecDSC(&s.rec));
        EXPECT_EQ(s.home.boxes.shown, QStringList{text(1028)});
    }
}

} // namespace
} // namespace mrv::player::test
