// The device viewer inside the operator client on a real X display (Xvfb
// with openbox): restored from the desktop as a free window, it shows the
// outputs of a 16-port module on loopback, and a right click that the
// window system delivers on a named output opens its menu, whose ON item
// switches the output on the module.
#include "InlineModule.h"

#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include <QDeadlineTimer>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <mrv/test/TestPaths.h>

using namespace mrv::displaytest;

namespace {

// The text rows inside `area`: runs of lines holding dark pixels.
QList<QRect> textRows(const QImage& picture, const QRect& area)
{
    QList<QRect> rows;
    int start = -1;
    for (int y = area.top(); y <= area.bottom() + 1; ++y) {
        bool ink = false;
        for (int x = area.left(); y <= area.bottom() && x <= area.right() && !ink; ++x)
            ink = qGray(picture.pixel(x, y)) < 100;
        if (ink && start < 0)
            start = y;
        if (!ink && start >= 0) {
            rows << QRect(area.left(), start, area.width(), y - start);
            start = -1;
        }
    }
    return rows;
}

// The client's viewable windows that are children of the root (its
// pop-up menus among them).
int viewableWindows(const XDisplay& x)
{
    int n = 0;
    const ToolRun r = x.tool("xwininfo", {"-root", "-children"});
    for (const QByteArray& line : r.out.split('\n')) {
        const QString text = QString::fromLocal8Bit(line).trimmed();
        if (text.contains("(\"caldrix\" \"Caldrix\")") &&
            x.tool("xwininfo", {"-id", text.section(' ', 0, 0)}).out.contains("IsViewable"))
            ++n;
    }
    return n;
}

bool waitUntil(const std::function<bool()>& done)
{
    const QDeadlineTimer deadline(kWindowWait);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(100);
    }
    return true;
}

TEST(DevViewerDisplay, ARightClickOnANamedOutputSwitchesIt)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(QString(mrv::test::built("bin")), false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    devtest::InlineModule module("op", "p@ss");
    const ToolRun added =
        home.mrvtool({"cam", "dev-add", "--name", "Door", "--ip", "127.0.0.1", "--port", QString::number(module.port()),
                      "--user", "op", "--password", "-", "--model", "ioLogik E1210", "--output", "Siren=0"},
                     "p@ss\n");
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    const QString code = QString::fromLatin1(added.out).section(QLatin1Char('='), 1).trimmed();
    ASSERT_EQ(home.mrvtool({"db", "exec",
                            QStringLiteral("insert into desk (uid,tpe,l,t,w,h,prm,chld) values "
                                           "('root',4,300,200,324,277,%1,0)")
                                .arg(code)})
                  .exitCode,
              0);

    QProcess* caldrix = nullptr;
    const QString main = startLoggedIn(x, home, QStringLiteral("caldrix"), QStringLiteral("^Caldrix v"), &caldrix);
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    const QString viewer = x.waitForWindow(QStringLiteral("^Door$"), caldrix->processId());
    ASSERT_FALSE(viewer.isEmpty()) << "the desktop did not restore the device viewer";
    ASSERT_TRUE(waitUntil([&] { return module.openStreams() == 1; })) << "no state stream";
    module.push("0,0", "1,0");

    // The outputs tree (the right half under the labels) lists the module
    // and its ports once the state came.
    const QRect outputs(170, 40, 140, 200);
    QList<QRect> rows;
    ASSERT_TRUE(waitUntil([&] {
        rows = textRows(x.picture(viewer), outputs);
        return rows.size() >= 3;
    })) << "the outputs tree shows no ports";
    const QImage shown = x.picture(viewer);
    saveScreenshot(shown, QStringLiteral("devviewer"));
    // Each port row has its picture before its text.
    const QRect sirenRow(outputs.left(), rows[1].top(), outputs.width(), rows[1].height());
    EXPECT_GE(inkGroups(shown, sirenRow, 3).size(), 2) << "no picture beside the output's name";

    // The first port is the named one: its menu's first item is ON.
    const QPoint siren(outputs.left() + 40, rows[1].center().y());
    const int before = viewableWindows(x);
    ASSERT_EQ(x.tool("xdotool", {"mousemove", "--sync", "--window", viewer, QString::number(siren.x()),
                                 QString::number(siren.y()), "click", "3"})
                  .exitCode,
              0);
    ASSERT_TRUE(waitUntil([&] { return viewableWindows(x) > before; })) << "no menu";
    ASSERT_EQ(x.tool("xdotool", {"key", "--delay", "120", "Down", "Return"}).exitCode, 0);
    EXPECT_TRUE(waitUntil([&] { return module.got("GET /cgi-bin/io/writeoutput.cgi?dev=0&port=0&action=1 "); }))
        << "the menu's ON reached no module";
    EXPECT_EQ(endProgram(caldrix), 0);
}

} // namespace
