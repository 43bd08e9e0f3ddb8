// The PTZ pad window and the shaped pad: their arithmetic, their controls by
// capability mask, and the events their mouse actions raise.
#include "liveviewer/PtzPadArea.h"
#include "liveviewer/PtzPadSpeeds.h"
#include "liveviewer/PtzPadWindow.h"
#include "liveviewer/PtzZoomBar.h"
#include "liveviewer/ShapedPtzPad.h"

#include "desktoptest/DesktopTest.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include <QtEndian>

#include <algorithm>

using namespace mrv::client;

namespace {

// Delivers a made-up mouse event straight to the widget. sendEvent returns after the handlers have
// run and does not take ownership, so the event can live on the stack. `pos` is in the widget's
// own pixels and may lie outside it.
void mouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
void press(QWidget* w, QPointF pos, Qt::MouseButton b = Qt::LeftButton) { mouse(w, QEvent::MouseButtonPress, pos, b, b); }
// A move names no button that caused it; the buttons held down go into the separate `held` mask,
// which is how a handler tells a drag from a plain move.
void drag(QWidget* w, QPointF pos, Qt::MouseButtons held = Qt::LeftButton) { mouse(w, QEvent::MouseMove, pos, Qt::NoButton, held); }
void release(QWidget* w, QPointF pos, Qt::MouseButton b = Qt::LeftButton) { mouse(w, QEvent::MouseButtonRelease, pos, b, Qt::NoButton); }

// The first argument of each recorded signal as a number, in the order raised. The signal spied on
// must have at least one argument.
std::vector<int> codes(const QSignalSpy& spy)
{
    std::vector<int> out;
    for (const auto& args : spy)
        out.push_back(args.at(0).toInt());
    return out;
}

} // namespace

// Follows a position through the three steps: to a value from -100 to 100 around the centre, to a
// whole number, then through dead zone and limit. For 66 of 133 that is (66 - 66.5) / 66.5 x 100 =
// -0.75, rounded to -1, sent as 0.
TEST(PtzPads, PadValuesRoundHalvesToEvenThenDeadZoneAndClamp)
{
    struct Case {
        double pos, size;
        int expected;
    } cases[] = {
        {133, 133, 100},   // right edge
        {0, 133, -100},    // left edge
        {66, 133, 0},      // a pixel left of the centre: -0.75, dead zone
        {67.5, 133, 2},    // 1.50..: 2, out of the dead zone
        {100.75, 200, 0},  // 0.75 -> 1: dead zone
        {101.25, 200, 0},  // 1.25 -> 1
        {102.5, 200, 2},   // 2.5 -> 2 (even)
        {103.5, 200, 4},   // 3.5 -> 4 (even)
        {97.5, 200, -2},   // -2.5 -> -2
        {250, 200, 100},   // beyond the pad: held at 100
    };
    for (const Case& c : cases) {
        // Rounding has to come before the dead zone: 67.5 of 133 is 1.504, which rounds to 2 and
        // is kept, while a rounded 1 is dropped.
        EXPECT_EQ(PadDeadZoneClamp(PadRound(PadRaw(c.pos, c.size))), c.expected) << c.pos << " / " << c.size;
    }
}

// Checks the curve alone and then with the dead zone behind it. A raw 10 curves to 1 and is sent
// as 0, half way out gives 15, and the ends stay at 100; negative values mirror the positive ones.
TEST(PtzPads, ShapedPadCurveGivesFineSpeedsNearTheCentre)
{
    struct Case {
        int raw, curved, sent;
    } cases[] = {{0, 0, 0},     {2, 0, 0},     {5, 1, 0},     {10, 1, 0},     {25, 4, 4},    {50, 15, 15},
                 {-50, -15, -15}, {75, 40, 40}, {100, 100, 100}, {-100, -100, -100}};
    for (const Case& c : cases) {
        EXPECT_EQ(PadCurve(static_cast<std::int16_t>(c.raw)), c.curved) << c.raw;
        EXPECT_EQ(PadDeadZoneClamp(PadCurve(static_cast<std::int16_t>(c.raw))), c.sent) << c.raw;
    }
}

// Applies a capability mask to a fresh window and compares the enabled options, the view chosen,
// the zoom control offered and the arrows. The view decides the zoom control as well: the pad view
// comes with the bar, the arrow view with the buttons.
TEST(PtzPads, CapabilityMaskChoosesControlsAndView)
{
    mrv::desktoptest::ensureApp();
    struct Case {
        std::int32_t mask;
        bool opt1Enabled, opt2Enabled, opt1Checked, padShown, zoomBarShown, zoomButtonsShown, straight, diagonal, hold;
    } cases[] = {
        {127, true, true, true, true, true, false, true, true, true},
        {2 | 8, false, true, false, false, false, true, true, false, false},
        {1 | 4, true, false, true, true, true, false, false, false, false},
        {4, true, true, false, false, false, true, false, false, false}, // arrow view; the zoom bar re-enables option 1
    };
    for (const Case& c : cases) {
        PtzPadWindow pad;
        QStringList log;
        // Catches the user log in a list, as number and text joined by a colon.
        pad.writeUserLog = [&](std::int32_t id, const QString& text) { log << QString::number(id) + ":" + text; };
        // The name is set before the mode because the log entry expected below holds both the name
        // and the view that the mask chose.
        pad.CamNm(QStringLiteral("Gate"));
        pad.PTZMode(c.mask);
        // The window is not shown in this test, so isVisible would be false throughout;
        // isVisibleTo tells what would appear once it is.
        const auto shown = [&](QWidget* w) { return w->isVisibleTo(&pad); };
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(pad.option1()->isEnabled(), c.opt1Enabled);
        EXPECT_EQ(pad.option2()->isEnabled(), c.opt2Enabled);
        EXPECT_EQ(pad.option1()->isChecked(), c.opt1Checked);
        EXPECT_EQ(pad.option2()->isChecked(), !c.opt1Checked);
        EXPECT_EQ(shown(pad.padFrame()), c.padShown);
        EXPECT_EQ(shown(pad.arrowFrame()), !c.padShown);
        EXPECT_EQ(shown(pad.zoomBarBox()), c.zoomBarShown);
        EXPECT_EQ(shown(pad.zoomButtons()), c.zoomButtonsShown);
        // The arrows are numbered row by row from 0 at the top left: odd numbers are the straight
        // directions, the corners are the diagonals, and 4 in the middle is home, which stays
        // enabled under all four masks.
        for (int i : {1, 3, 5, 7})
            EXPECT_EQ(pad.dir(i)->isEnabled(), c.straight) << i;
        for (int i : {0, 2, 6, 8})
            EXPECT_EQ(pad.dir(i)->isEnabled(), c.diagonal) << i;
        EXPECT_TRUE(pad.dir(4)->isEnabled());
        EXPECT_EQ(pad.holdMode(), c.hold);
        // The chosen view is logged with the camera.
        const QString view = mrv::lang::mdl_ml::GetTextOrEnglish(c.opt1Checked ? 171 : 172);
        // Stops here on a wrong count, since the next line reads the first entry.
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0], "5077:" + view + "\t" + mrv::lang::mdl_ml::GetTextOrEnglish(144) + "\tGate");
    }
}

// The zoom area's label and its buttons' tooltips come from the operator's
// texts, as a translator changed them.
TEST(PtzPads, TheZoomAreaSaysItsWordsInTheOperatorsLanguage)
{
    mrv::desktoptest::TestHome home;
    const QHash<std::int32_t, QString> texts{{20506, "Zum"}, {20111, "Zum fuera"}, {20112, "Zum dentro"}};
    // Loaded before the window is made, so that it is built with the changed texts. The same table
    // supplies the expected words.
    home.loadChangedTexts(texts);
    PtzPadWindow pad;
    QStringList labels;
    for (const QLabel* label : pad.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_TRUE(labels.contains(texts[20506])) << labels.join(" / ").toStdString();
    EXPECT_EQ(pad.wideButton()->toolTip(), texts[20111]);
    EXPECT_EQ(pad.teleButton()->toolTip(), texts[20112]);
}

// Each arrow and zoom key shows its sign in a font the installation has,
// not a missing-glyph box.
TEST(PtzPads, EveryKeysSignIsInAnInstalledFont)
{
    mrv::desktoptest::ensureApp();
    PtzPadWindow pad;
    QList<QPushButton*> keys{pad.wideButton(), pad.teleButton()};
    for (int i = 0; i < 9; ++i)
        keys << pad.dir(i);
    const QStringList families = QFontDatabase::families();
    for (const QPushButton* key : keys) {
        // toUcs4 gives whole code points, so a sign outside the basic plane is not split into two
        // halves. value(0) yields 0 for a key without text instead of reading past the end.
        const char32_t sign = key->text().toUcs4().value(0);
        const bool drawn = std::any_of(families.cbegin(), families.cend(), [&](const QString& family) {
            QFont f(family);
            // Without this Qt may take a missing glyph from another font, and a family could seem
            // to have a sign that it lacks.
            f.setStyleStrategy(QFont::NoFontMerging);
            return QFontMetrics(f).inFontUcs4(sign);
        });
        EXPECT_TRUE(drawn) << "U+" << std::hex << static_cast<unsigned>(sign);
    }
}

// Under mask 127 a click raises two codes, the button's own and then a stop: -1 after an arrow, -2
// after a zoom button. Under the step masks it raises the button's code alone, and home sends just
// 4 in both modes.
TEST(PtzPads, ArrowAndZoomButtonsByMode)
{
    mrv::desktoptest::ensureApp();
    struct Case {
        const char* what;
        std::int32_t mask;
        int button; // 0..8 arrows, 9 wide, 10 tele
        std::vector<int> raised;
    } cases[] = {
        {"hold up", 127, 1, {1, -1}},
        {"hold tele", 127, 10, {10, -2}},
        {"hold wide", 127, 9, {9, -2}},
        {"hold home", 127, 4, {4}},
        {"step up", 2 | 8 | 16, 1, {1}},
        {"step down-right", 2 | 8 | 16, 8, {8}},
        {"step wide", 2 | 8, 9, {9}},
        {"step home", 2 | 8, 4, {4}},
    };
    for (const Case& c : cases) {
        PtzPadWindow pad;
        pad.PTZMode(c.mask);
        pad.show();
        // Attached after the mode is set and the window shown, so the list holds what the view
        // switch and the click raise and nothing from the setup.
        QSignalSpy raised(&pad, &PtzPadWindow::ArrowsClick);
        QPushButton* b = c.button == 9 ? pad.wideButton() : c.button == 10 ? pad.teleButton() : pad.dir(c.button);
        if (pad.option1()->isChecked())
            pad.option2()->click(); // the arrow view shows the arrows and the zoom buttons
        QTest::mouseClick(b, Qt::LeftButton);
        EXPECT_EQ(codes(raised), c.raised) << c.what;
    }
}

TEST(PtzPads, PadWindowReportsChangesAndStopsOnRelease)
{
    mrv::desktoptest::ensureApp();
    PtzPadWindow pad;
    pad.PTZMode(127);
    pad.show();
    QWidget* area = pad.pad();
    QSignalSpy moves(&pad, &PtzPadWindow::PadMove);

    // A right button steers nothing.
    press(area, {10, 10}, Qt::RightButton);
    drag(area, {0, 0}, Qt::RightButton);
    EXPECT_EQ(pad.padX(), 0);
    EXPECT_EQ(pad.padY(), 0);
    release(area, {0, 0}, Qt::RightButton);

    press(area, area->rect().center());
    drag(area, {double(area->width()), 0}); // top right corner
    // wait counts signals raised after it begins, so the report has to come from the event loop
    // and not from inside the drag. The 30 seconds are an upper limit; it returns as soon as a
    // report arrives.
    ASSERT_TRUE(moves.wait(30000));
    EXPECT_EQ(moves.last().at(0).toInt(), 100);
    // The vertical axis points up: the top edge of the pad is +100 and the bottom edge -100.
    EXPECT_EQ(moves.last().at(1).toInt(), 100);
    // Beyond the pad: held at its edge.
    drag(area, {area->width() + 40.0, area->height() + 40.0});
    // Read before waiting: the position held by the window changes with the drag itself, ahead of
    // the report.
    EXPECT_EQ(pad.padX(), 100);
    EXPECT_EQ(pad.padY(), -100);
    ASSERT_TRUE(moves.wait(30000));
    release(area, area->rect().center());
    ASSERT_TRUE(moves.wait(30000));
    EXPECT_EQ(moves.last().at(0).toInt(), 0);
    EXPECT_EQ(moves.last().at(1).toInt(), 0);
    // Each report is a change from the one before.
    for (qsizetype i = 1; i < moves.size(); ++i)
        EXPECT_NE(moves.at(i), moves.at(i - 1));
}

// Runs the same clicks on the zoom bars of both pads. A left press is enough, without a release,
// and the signal carries the place and the width of the bar, from which a receiver can work out
// the proportion.
TEST(PtzPads, ZoomBarClickMovesTheMarkerAndReportsThePlace)
{
    mrv::desktoptest::ensureApp();
    PtzPadWindow pad;
    pad.PTZMode(127);
    // A fixed width makes the reported pair predictable: place 100 of 140.
    pad.zoomBar()->resize(140, 27);
    ShapedPtzPad shaped;
    shaped.zoomBar()->resize(140, 8);
    // The bar of the shaped pad puts its marker one pixel further left, so a click at 100 leaves
    // it at 99 there and at 100 in the pad window.
    for (auto [bar, markerShift] : {std::pair<PtzZoomBar*, int>{pad.zoomBar(), 0}, {shaped.zoomBar(), -1}}) {
        QSignalSpy clicks(bar, &PtzZoomBar::clicked);
        press(bar, {100, 3}, Qt::RightButton);
        EXPECT_EQ(clicks.size(), 0);
        press(bar, {100, 3});
        ASSERT_EQ(clicks.size(), 1);
        EXPECT_EQ(clicks[0].at(0).toInt(), 100);
        EXPECT_EQ(clicks[0].at(1).toInt(), 140);
        EXPECT_EQ(bar->markerX(), 100 + markerShift);
    }
    // The shaped pad passes its bar's click on as a signal of its own, with the same place.
    QSignalSpy relayed(&shaped, &ShapedPtzPad::ZoomClickRel);
    press(shaped.zoomBar(), {7, 3});
    ASSERT_EQ(relayed.size(), 1);
    EXPECT_EQ(relayed[0].at(0).toInt(), 7);
}

TEST(PtzPads, ShapedPadIsCutToItsOutlineAndCurvesItsMoves)
{
    mrv::desktoptest::ensureApp();
    ShapedPtzPad shaped;
    shaped.show();
    const QRegion outline = shaped.mask();
    ASSERT_FALSE(outline.isEmpty());
    // The outline has to stay within 147 x 101 pixels; the points below probe single places inside
    // and outside it.
    EXPECT_TRUE(QRect(0, 0, 147, 101).contains(outline.boundingRect()));
    EXPECT_FALSE(outline.contains(QPoint(0, 0)));    // a rounded corner
    EXPECT_TRUE(outline.contains(QPoint(73, 40)));   // the pad
    EXPECT_TRUE(outline.contains(QPoint(73, 95)));   // the bar
    EXPECT_FALSE(outline.contains(QPoint(1, 100)));  // beside the bar

    QWidget* area = shaped.pad();
    QSignalSpy moves(&shaped, &ShapedPtzPad::PadMove);
    // Kept as a fraction so that an odd height still gives exactly the centre, and the vertical
    // value stays 0.
    const double cy = area->height() / 2.0;
    press(area, {area->width() / 2.0, cy});
    // x at three quarters: raw 50, sent 15; y at the centre.
    drag(area, {area->width() * 0.75, cy});
    ASSERT_TRUE(moves.wait(30000));
    EXPECT_EQ(moves.last().at(0).toInt(), 15);
    EXPECT_EQ(moves.last().at(1).toInt(), 0);
    drag(area, {0, 0});
    ASSERT_TRUE(moves.wait(30000));
    EXPECT_EQ(moves.last().at(0).toInt(), -100);
    EXPECT_EQ(moves.last().at(1).toInt(), 100);
    // Release: the stop at once, with any button.
    const qsizetype before = moves.size();
    // Released in the corner, where the position alone would give -100 and 100, so the zeros below
    // can come only from the release.
    release(area, {0, 0}, Qt::RightButton);
    // Checked without waiting: the stop is raised inside the release call, unlike the moves, which
    // come later. A count off by one would mean a second report.
    ASSERT_EQ(moves.size(), before + 1);
    EXPECT_EQ(moves.last().at(0).toInt(), 0);
    EXPECT_EQ(moves.last().at(1).toInt(), 0);
}

// Damages one property of valid region data at a time and expects an empty region for each.
TEST(PtzPads, MalformedRegionDataGivesNoOutline)
{
    const QByteArray good = PadMaskData();
    // The offsets patched below lie within the first 32 bytes, so this must hold before anything
    // is written there.
    ASSERT_GT(good.size(), 32);
    // Shows that the undamaged data does give a region; otherwise the empty results below would
    // prove nothing.
    EXPECT_FALSE(RegionFromData(good).isEmpty());
    // Overwrites four bytes, lowest first, in a copy; `good` stays intact for the next case.
    // Offset 0 holds the header size, 4 the type and 8 the number of rectangles.
    const auto patched = [&](int at, qint32 value) {
        QByteArray b = good;
        qToLittleEndian(value, b.data() + at);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray data;
    } cases[] = {
        {"empty", {}},
        {"header cut", good.left(20)},
        {"wrong header size", patched(0, 40)},
        {"not rectangles", patched(4, 2)},
        {"more rectangles than bytes", patched(8, 1000000)},
        {"negative count", patched(8, -1)},
    };
    // The count must be checked against the bytes present: a million rectangles would be read past
    // the end, and -1 would turn into a huge number if taken as unsigned.
    for (const Case& c : cases)
        EXPECT_TRUE(RegionFromData(c.data).isEmpty()) << c.what;
}

TEST(PtzPads, ClosingRaisesUnloadOnce)
{
    mrv::desktoptest::ensureApp();
    // Made with new because the window deletes itself on closing, which an object on the stack
    // must not do.
    auto* pad = new PtzPadWindow;
    auto* shaped = new ShapedPtzPad;
    QSignalSpy padUnload(pad, &PtzPadWindow::Unload);
    QSignalSpy shapedUnload(shaped, &ShapedPtzPad::Unload);
    pad->show();
    shaped->show();
    pad->close(); // deletes itself
    shaped->close();
    // Read from the spies, as the windows must not be touched after closing. Exactly one signal is
    // expected from each, so an owner that reacts to it does so once.
    EXPECT_EQ(padUnload.size(), 1);
    EXPECT_EQ(shapedUnload.size(), 1);
}
