// The scheduler on a real X display (Xvfb with openbox), driven as a person
// would: it starts with and without logins, its main window shows a picture
// on every toolbar key, a second start brings the minimised window back
// instead of opening another, and SIGTERM ends it.
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));
const QString kMainTitle = QStringLiteral("^Scheduler");

XDisplay& display()
{
    static XDisplay x;
    return x;
}

} // namespace

TEST(SchedulerDisplay, StartsWithLoginsOffAndOnAndEndsOnSigterm)
{
    ASSERT_TRUE(display().error().isEmpty()) << display().error().toStdString();
    for (const bool logins : {false, true}) {
        TestInstallation home(kBin, logins);
        ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
        QProcess* scheduler = nullptr;
        const QString main = startLoggedIn(display(), home, QStringLiteral("scheduler"), kMainTitle, &scheduler);
        ASSERT_FALSE(main.isEmpty()) << "no main window, logins " << logins;
        EXPECT_EQ(endProgram(scheduler), 0);
        EXPECT_TRUE(display().waitForNoWindow(kMainTitle));
    }
}

TEST(SchedulerDisplay, EveryKeyShowsAPictureAndASecondStartRaisesTheWindow)
{
    XDisplay& x = display();
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    QProcess* scheduler = nullptr;
    const QString main = startLoggedIn(x, home, QStringLiteral("scheduler"), kMainTitle, &scheduler);
    ASSERT_FALSE(main.isEmpty());
    ASSERT_TRUE(x.waitForStates(main, {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}, {}));

    // Add, delete, graph, processes, programs, log, service.
    constexpr qsizetype kKeys = 7;
    const QImage picture = x.pictureWithToolbar(main, kKeys);
    ASSERT_FALSE(picture.isNull());
    const ToolbarKeys keys = toolbarKeys(picture);
    ASSERT_EQ(keys.keys.size(), kKeys) << "the toolbar's keys are not apart";
    EXPECT_EQ(keysWithoutPicture(picture, keys), QList<int>{}) << "keys showing their caption alone";
    EXPECT_TRUE(saveScreenshot(picture, QStringLiteral("scheduler")));

    ASSERT_TRUE(x.minimize(main));
    ASSERT_TRUE(x.waitForStates(main, {"ICONIC"}, {}));
    QProcess* second = x.start(home.program(QStringLiteral("scheduler")), {}, home.environment());
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->waitForFinished(120000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(x.waitForStates(main, {"MAXIMIZED_VERT"}, {"ICONIC"}));
    EXPECT_EQ(endProgram(scheduler), 0);
}
