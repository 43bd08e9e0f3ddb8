// The keyboard hook's keys for the alarm windows' camera viewers, one
// console per user, and the REMOTE item's password.
#include "ConsoleFixture.h"

#include "liveviewer/ViewerTexts.h"
#include "liveviewer/frmCamViewerb.h"

#include <QKeyEvent>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <mrv/test/TestPaths.h>

using namespace varnethtest;
using mrv::client::frmCamViewerb;

namespace {

// Counts the Ctrl+T presses that reach a window.
struct CtrlT : QObject {
    // Installed on a viewer, the filter sees each event before the viewer does, so a press
    // swallowed on the way is never counted.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress) {
            const auto* k = static_cast<QKeyEvent*>(e);
            // Control is tested as one bit, so Ctrl+Shift+T counts too, while a plain T does not.
            if (k->key() == Qt::Key_T && (k->modifiers() & Qt::ControlModifier))
                ++seen;
        }
        // False lets the event go on to the viewer: the filter only watches.
        return false;
    }
    int seen = 0;
};

TEST(Keys, EscapeTwiceAndCtrlTAsTheViewersOwnT)
{
    ConsoleHome h;
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    ASSERT_TRUE(mdl_main::KeyboardHookInstalled());
    // Two viewers built alike; only the first is put in freeWindows, so any difference in their
    // keys comes from that list.
    frmCamViewerb alarmViewer(nullptr, nullptr, mrv::client::ViewerTexts::AlarmConsole());
    frmCamViewerb otherViewer(nullptr, nullptr, mrv::client::ViewerTexts::AlarmConsole());
    h.main()->freeWindows = [&] { return std::vector<QWidget*>{&alarmViewer}; };

    for (frmCamViewerb* v : {&alarmViewer, &otherViewer}) {
        const bool listed = v == &alarmViewer;
        SCOPED_TRACE(listed ? "an alarm window" : "a viewer of no alarm");
        v->show();
        v->activateWindow();
        QApplication::setActiveWindow(v);
        ASSERT_TRUE(spinUntil([&] { return QApplication::activeWindow() == v; }));
        QSignalSpy escapes(v, &mrv::windows::ShellWindow::escapePressed);
        QTest::keyClick(v, Qt::Key_Escape);
        // The posted key comes after the key itself.
        QCoreApplication::processEvents();
        // A listed viewer gets the key itself and a posted one, hence two signals, the second
        // waited for. For the other, the events already processed would have brought any extra
        // Escape, so the count must still be one.
        if (listed)
            EXPECT_TRUE(spinUntil([&] { return escapes.count() == 2; })) << escapes.count();
        else
            EXPECT_EQ(escapes.count(), 1);

        CtrlT counter;
        v->installEventFilter(&counter);
        QTest::keyClick(v, Qt::Key_T, Qt::ControlModifier);
        // For the listed viewer Ctrl+T is taken before delivery and the filter sees none; the
        // other receives it unchanged.
        EXPECT_EQ(counter.seen, listed ? 0 : 1);
        v->removeEventFilter(&counter);
    }
    // The lambda holds a reference to alarmViewer, which is destroyed before h, so it is dropped
    // while both still exist.
    h.main()->freeWindows = nullptr;
    mdl_main::ExitApp();
    EXPECT_FALSE(mdl_main::KeyboardHookInstalled());
}

TEST(StartUp, ASecondConsoleOfTheUserBringsTheFirstForwardAndEnds)
{
    ConsoleHome h("0", nullptr); // pop-up mode: the list window hidden
    ASSERT_EQ(h.start(), mdl_main::kRunning);
    ASSERT_FALSE(h.main()->isVisible());
    QProcess second;
    // With the same environment the second process runs as a console of the same home.
    second.setProcessEnvironment(h.home.environment());
    second.start(QString(mrv::test::program("varneth")), {});
    ASSERT_TRUE(second.waitForStarted());
    // The first console lives in this process, so its events must keep running while the second
    // one starts and ends.
    ASSERT_TRUE(spinUntil([&] { return second.state() == QProcess::NotRunning; }, 120000))
        << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    // It was hidden before the second process started, so that start is what showed it.
    EXPECT_TRUE(h.main()->isVisible());
    EXPECT_TRUE(mdl_main::Mailslot() != nullptr); // still the one reader
}

TEST(StartUp, RemotePasswordsComeFromStandardInput)
{
    // Each item has "-" in its password's place, and the input lines go to the items in order: the
    // first to REMOTE, the second to LOGIN.
    ConsoleHome h;
    // No server answers on port 1: the start ends, the values were read.
    const int r = h.start({QStringLiteral("REMOTE#x#127.0.0.1#1#-"), QStringLiteral("LOGIN#ana#-")},
                          "remote pass\nana pass\n");
    EXPECT_NE(r, mdl_main::kRunning);
    EXPECT_TRUE(mdl_main::State().RemoteMode);
    EXPECT_EQ(mdl_main::State().RemotePort, 1);
    EXPECT_EQ(mdl_main::State().RemotePassword, QStringLiteral("remote pass"));
    EXPECT_EQ(mdl_main::State().LoginPassword, QStringLiteral("ana pass"));
}

} // namespace
