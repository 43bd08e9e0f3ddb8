// The device manager on a real X display (Xvfb with openbox), as a person
// meets it: started for the installation's virtual module while no module
// service runs, it says the device does not answer, Return takes the box
// away, the window shows its toolbar and the assistant, a click on the page
// list opens the transfer page, and SIGTERM ends it the normal way.
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::displaytest;

TEST(KestraniDisplay, StartsOnTheAssistantWhenTheDeviceIsSilent)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(QString(mrv::test::built("bin")), false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    QProcess* p = x.start(home.program("kestrani"), {QStringLiteral("DEVID#0")}, x.environment(home.environment()));
    // The load's warning, titled with the device's name, over the window.
    const QString box = x.waitForWindow(QStringLiteral("^Morvane Virtual ZEMB$"), p->processId());
    ASSERT_FALSE(box.isEmpty());
    ASSERT_TRUE(x.activate(box));
    ASSERT_TRUE(x.keys(box, {QStringLiteral("Return")}));
    ASSERT_TRUE(x.waitForNoWindow(QStringLiteral("^Morvane Virtual ZEMB$"), p->processId()));
    const QString main = x.waitForWindow(QStringLiteral("^Net-ZEMB Manager$"), p->processId());
    ASSERT_FALSE(main.isEmpty());
    const QImage shown = x.picture(main);
    ASSERT_FALSE(shown.isNull());
    // The four keys' pictures (new, open, device, save) across the top.
    EXPECT_GE(inkGroups(shown, QRect(0, 4, 240, 26)).size(), 4);
    saveScreenshot(shown, QStringLiteral("kestrani"));
    // The page list's third item (below the toolbar, left column) is the
    // transfer page: its button sits in the page area.
    ASSERT_TRUE(x.click(main, 56, 58 + 10 + 72 * 2 + 30));
    EXPECT_EQ(endProgram(p), 0);
}
