// A floating window on a desktop with a panel, sized beyond the screen
// before the window manager has framed it: it settles with its frame filling
// the work area, not beyond it.
#include "mrvdisplaytest/SiteChecks.h"
#include "mrvdisplaytest/TestInstallation.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::displaytest;

class ShellWindowOnADesktop : public ::testing::TestWithParam<QSize> {};

TEST_P(ShellWindowOnADesktop, AWindowSizedBeyondTheScreenBeforeItIsFramedSettlesInsideTheWorkArea)
{
    const QSize screen = GetParam();
    XDisplay x(screen.width(), screen.height());
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    ASSERT_TRUE(x.startTray()) << x.error().toStdString();
    const QString probe = QString(mrv::test::built("bin/shell_window_probe"));
    const QString suffix = QStringLiteral("-%1").arg(screen.width());
    const struct {
        QStringList arguments;
        const char* screenshot;
    } cases[] = {{{"--size", "1920,1080"}, "shell-window-sized-after-show"},
                 {{"--size", "1920,1080", "--before-show"}, "shell-window-sized-before-show"}};
    for (const auto& [arguments, screenshot] : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        QProcess* p = x.start(probe, arguments, x.environment());
        const QString w = x.waitForWindow(QStringLiteral("^Probe$"), p->processId());
        ASSERT_FALSE(w.isEmpty());
        const QStringList problems = windowProblems(x, w);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
        // And it takes what the area holds, not the size it had before.
        EXPECT_EQ(x.outerRect(w).size(), x.workArea().size());
        EXPECT_TRUE(saveScreenshot(x.screenPicture(), QString::fromLatin1(screenshot) + suffix));
        p->terminate();
        ASSERT_TRUE(p->waitForFinished(60000));
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ShellWindowOnADesktop, ::testing::Values(QSize(1280, 800), QSize(1024, 768)),
                         [](const auto& info) {
                             return QStringLiteral("at%1x%2").arg(info.param.width()).arg(info.param.height()).toStdString();
                         });
