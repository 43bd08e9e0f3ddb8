// The checks every site scenario makes, each against a window that has the
// fault it looks for and one that has none: a window past the work area or
// under the panel, a title that is a text number, a window whose controls
// are all disabled, a caption cut by its control, a button without text, a
// caption in another language or a text's number, a close from the frame
// the program does not handle, a pop-up menu away from the pointer.
#include "mrvdisplaytest/SiteChecks.h"

#include <gtest/gtest.h>
#include <QDeadlineTimer>
#include <QThread>
#include <mrv/test/TestPaths.h>

using namespace mrv::displaytest;

namespace {

const QString kProbe = QString(mrv::test::built("bin/checks_probe"));

// The one display of the program, with its panel.
XDisplay& display()
{
    static XDisplay x;
    static const bool tray = x.error().isEmpty() && x.startTray();
    (void)tray;
    return x;
}

TEST(SiteChecks, WindowsShowTheirFaults)
{
    XDisplay& x = display();
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    const QRect area = x.workArea();
    ASSERT_LT(area.height(), 800) << "no panel";
    const struct {
        QStringList arguments;
        const char* title;
        QStringList problems; // the beginnings of the problems found
        int moveToY = -1;     // moved there once shown
    } cases[] = {
        {{}, "^Probe$", {}},
        {{"--caption", "1234"}, "^1234$", {"window %1 has a text number for its title"}},
        {{"--disabled"}, "^Probe$", {"every control of window \"Probe\" stays disabled (3)"}},
        // Its lower part under the panel (moved there once shown: the window
        // manager keeps a new window out of the panel's strip).
        {{}, "^Probe$", {"window \"Probe\" at "}, area.bottom() - 100},
        {{"--cut", "label"}, "^Probe$", {"label text \"A caption far too long for its control\" of window \"Probe\" is cut"}},
        {{"--cut", "button"}, "^Probe$", {"button text \"A caption far too long for its control\" of window \"Probe\" is cut"}},
        {{"--cut", "check"}, "^Probe$", {"check box text \"A caption far too long for its control\" of window \"Probe\" is cut"}},
        {{"--cut", "group"}, "^Probe$", {"group box text \"A caption far too long for its control\" of window \"Probe\" is cut"}},
        {{"--cut", "tab"}, "^Probe$", {"tab text \"A caption far too long for its control\" of window \"Probe\" is cut"}},
        {{"--cut", "header"}, "^Probe$", {"column header text \"A caption far too long for its control\" of window \"Probe\" is cut"}},
        // Shortened by the program itself: whole as it is meant.
        {{"--elided"}, "^Probe$", {}},
        {{"--empty-button"}, "^Probe$", {"a button of window \"Probe\" has no text"}},
        {{"--caption-text", "C\u00e1mara"}, "^Probe$", {"check box text \"C\u00e1mara\" of window \"Probe\" is not in the installation's language"}},
        {{"--caption-text", "1077"}, "^Probe$", {"check box text \"1077\" of window \"Probe\" is a text number"}},
        {{"--caption-text", "Camera 12"}, "^Probe$", {}},
        {{"--no-close"}, "^Probe$", {"window \"Probe\" offers a close from its frame that the program does not handle"}},
        {{"--no-close", "--handles-close"}, "^Probe$", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess* probe = x.start(kProbe, c.arguments, x.environment());
        const QString w = x.waitForWindow(QString::fromLatin1(c.title), probe->processId());
        ASSERT_FALSE(w.isEmpty());
        if (c.moveToY >= 0) {
            ASSERT_EQ(x.tool(QStringLiteral("xdotool"), {"windowmove", "--sync", w, "100", QString::number(c.moveToY)}).exitCode, 0);
            const QDeadlineTimer moved(kWindowWait);
            while (x.outerRect(w).bottom() <= area.bottom() && !moved.hasExpired())
                QThread::msleep(100);
        }
        const QStringList found = windowProblems(x, w);
        ASSERT_EQ(found.size(), c.problems.size()) << found.join(QLatin1Char('\n')).toStdString();
        for (qsizetype i = 0; i < found.size(); ++i)
            EXPECT_TRUE(found[i].startsWith(c.problems[i].contains(QLatin1String("%1")) ? c.problems[i].arg(w)
                                                                                           : c.problems[i]))
                << found[i].toStdString();
        probe->terminate();
        ASSERT_TRUE(probe->waitForFinished(60000));
    }
}

TEST(SiteChecks, APopUpMenuOpensAtThePointer)
{
    XDisplay& x = display();
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    const struct {
        QStringList arguments;
        bool atPointer;
    } cases[] = {{{"--at", "200,150"}, true}, {{"--at", "200,150", "--menu-at", "10,10"}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        QProcess* probe = x.start(kProbe, c.arguments, x.environment());
        const QString w = x.waitForWindow(QStringLiteral("^Probe$"), probe->processId());
        ASSERT_FALSE(w.isEmpty());
        ASSERT_TRUE(x.activate(w));
        const QRect r = x.outerRect(w);
        const QPoint at = r.center();
        ASSERT_TRUE(x.clickAt(at.x(), at.y(), 3));
        const QString menu = waitForPopupMenu(x, probe->processId());
        ASSERT_FALSE(menu.isEmpty());
        const QStringList found = popupProblems(x, menu, x.pointer());
        EXPECT_EQ(found.isEmpty(), c.atPointer) << found.join(QLatin1Char('\n')).toStdString();
        probe->terminate();
        ASSERT_TRUE(probe->waitForFinished(60000));
    }
}

} // namespace
