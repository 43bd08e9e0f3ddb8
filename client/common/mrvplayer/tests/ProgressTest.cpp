// The progress windows: bars that take only 0..100, and Cancel that only
// ever turns on.
#include "desktoptest/DesktopTest.h"
#include "mrvplayer/frmProgresBar.h"
#include "mrvplayer/frmProgresBar2.h"
#include "mrvplayer/frmprogress.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace mrv::player;

namespace {

// Sends the same steps through all three setters. Their order matters, since an ignored value must
// show what the step before left.
TEST(ProgressWindows, BarsTakeOnlyValuesFrom0To100)
{
    mrv::desktoptest::ensureApp();
    mrv::player::frmprogress progress;
    mrv::player::frmProgresBar2 two;
    struct Step {
        int set;
        int shown;
    };
    // From 40: out-of-range values leave the bar where it was.
    const Step steps[] = {{40, 40}, {101, 40}, {-1, 40}, {0, 0}, {100, 100}, {1000, 100}};
    for (const Step& s : steps) {
        progress.SetVal(s.set);
        two.SetValPartial(s.set);
        two.SetValTotal(s.set);
        // 101 after 40 tells ignoring from clamping, because a clamping bar would show 100.
        EXPECT_EQ(progress.Pb->value(), s.shown) << s.set;
        EXPECT_EQ(two.pbPartial->value(), s.shown) << s.set;
        EXPECT_EQ(two.pbTotal->value(), s.shown) << s.set;
    }
    progress.setMsg(QStringLiteral("Deleting"));
    EXPECT_EQ(progress.Label1->text(), QStringLiteral("Deleting"));
}

// Presses each button twice: the flag must stay on and not toggle, while the signal is raised once
// for each press.
TEST(ProgressWindows, CancelStaysOnAndEachPressRaisesCancelled)
{
    mrv::desktoptest::ensureApp();
    mrv::player::frmProgresBar one;
    mrv::player::frmProgresBar2 two;
    // Shown first, because the check at the end is that both are still visible.
    one.show();
    two.show();
    EXPECT_FALSE(one.Cancel());
    EXPECT_FALSE(two.Cancel());
    // Connected before the first press, or the count would fall short of 2.
    QSignalSpy cancelled(&two, &mrv::player::frmProgresBar2::Cancelled);
    for (int i = 0; i < 2; ++i) {
        QTest::mouseClick(one.cmdCancel, Qt::LeftButton);
        QTest::mouseClick(two.cmdCancel, Qt::LeftButton);
    }
    EXPECT_TRUE(one.Cancel());
    EXPECT_TRUE(two.Cancel());
    EXPECT_EQ(cancelled.count(), 2);
    // Escape does not close the windows: their caller does.
    QTest::keyClick(&one, Qt::Key_Escape);
    // Escape ends in QDialog's reject(), which both windows override with an empty body.
    QTest::keyClick(&two, Qt::Key_Escape);
    EXPECT_TRUE(one.isVisible());
    EXPECT_TRUE(two.isVisible());
}

} // namespace
