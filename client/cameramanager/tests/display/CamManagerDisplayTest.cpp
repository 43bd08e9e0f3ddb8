// The camera manager inside the operator client on a real X display (Xvfb
// with openbox): a double click that the window system delivers on a camera
// of the list opens its viewer, which shows the camera's live picture; the
// viewer's preset, PTZ pad and connection profile pop-ups open by a click on
// their keys. A right click on a camera opens its menu, whose properties key
// opens the camera's properties window over the main window; Finish there
// updates the camera.
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include "TestPeers.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QImage>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <mrv/test/TestPaths.h>

using namespace mrv::displaytest;

namespace {

struct Run {
    int y = 0, left = 0, right = 0;
};

// Runs of one bright colour that is no grey, on each line.
QList<std::pair<QRgb, Run>> colourRuns(const QImage& image)
{
    QList<std::pair<QRgb, Run>> out;
    for (int y = 0; y < image.height(); ++y) {
        int x = 0;
        while (x < image.width()) {
            const QRgb c = image.pixel(x, y);
            int end = x;
            while (end + 1 < image.width() && image.pixel(end + 1, y) == c)
                ++end;
            const int top = std::max({qRed(c), qGreen(c), qBlue(c)});
            const int spread = top - std::min({qRed(c), qGreen(c), qBlue(c)});
            if (end - x >= 30 && spread > 60 && top > 150)
                out.append({c, Run{y, x, end}});
            x = end + 1;
        }
    }
    return out;
}

// The selected first row of the camera list in the main window's picture:
// the caption bar over both lists and the selected row are drawn in the
// selection colour; the row starts right of the groups list.
std::optional<QPoint> selectedCameraRow(const QImage& picture)
{
    const auto runs = colourRuns(picture);
    // The caption bar: a colour wide over a dozen lines running (a title bar
    // changes its colour from line to line); its caption text splits it.
    QHash<QRgb, QList<Run>> wide;
    for (const auto& [colour, run] : runs)
        if (run.right - run.left >= 200)
            wide[colour] << run;
    std::optional<QRgb> selection;
    Run label{0, 1 << 30, 0};
    for (auto it = wide.cbegin(); it != wide.cend() && !selection; ++it) {
        // The first stretch of a dozen lines or more is the caption bar.
        int start = -1, previous = -2;
        for (qsizetype i = 0; i <= it->size(); ++i) {
            const int y = i < it->size() ? (*it)[i].y : -10;
            if (y == previous)
                continue;
            if (y != previous + 1) {
                if (start >= 0 && previous - start + 1 >= 12) {
                    selection = it.key();
                    label.y = previous;
                    for (const Run& r : *it)
                        if (r.y >= start && r.y <= previous) {
                            label.left = std::min(label.left, r.left);
                            label.right = std::max(label.right, r.right);
                        }
                    break;
                }
                start = y;
            }
            previous = y;
        }
    }
    if (!selection)
        return std::nullopt;
    int first = -1, last = -1, left = 0, right = 0;
    for (const auto& [colour, run] : runs) {
        if (colour != *selection || run.y <= label.y + 1 || run.left < label.left + 150 || run.right > label.right)
            continue;
        if (first >= 0 && run.y > last + 1)
            break;
        if (first < 0) {
            first = run.y;
            left = run.left;
            right = run.right;
        }
        last = run.y;
    }
    if (first < 0)
        return std::nullopt;
    return QPoint((left + right) / 2, (first + last) / 2);
}

// The bounds of the colour bars' yellow bar in the picture.
QRect yellowBar(const QImage& picture)
{
    QRect bar;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) > 150 && qGreen(p) > 150 && qBlue(p) < 80)
                bar |= QRect(x, y, 1, 1);
        }
    return bar;
}

// The program's viewable windows other than `main`: the pop-ups the window
// manager leaves alone (children of the root) and its framed windows (pads).
QStringList otherWindows(const XDisplay& x, const QString& main, qint64 pid)
{
    QStringList out;
    const ToolRun framed = x.tool("xdotool", {"search", "--onlyvisible", "--pid", QString::number(pid), "--name", "."});
    for (const QByteArray& id : framed.out.split('\n'))
        if (!id.trimmed().isEmpty() && QString::fromLatin1(id.trimmed()) != main)
            out << QString::fromLatin1(id.trimmed());
    const ToolRun r = x.tool("xwininfo", {"-root", "-children"});
    for (const QByteArray& line : r.out.split('\n')) {
        const QString text = QString::fromLocal8Bit(line).trimmed();
        if (!text.contains("(\"caldrix\" \"Caldrix\")"))
            continue;
        const QString id = text.section(' ', 0, 0);
        const QString decimal = QString::number(id.toLongLong(nullptr, 16));
        if (decimal != main && !out.contains(decimal) && x.tool("xwininfo", {"-id", id}).out.contains("IsViewable"))
            out << decimal;
    }
    return out;
}

// The program's windows that came up since `before` was taken, once there
// is one (or the wait is over).
QStringList newWindows(const XDisplay& x, const QString& main, qint64 pid, const QStringList& before)
{
    QStringList opened;
    const QDeadlineTimer popped(kWindowWait);
    while (opened.isEmpty() && !popped.hasExpired()) {
        for (const QString& w : otherWindows(x, main, pid))
            if (!before.contains(w))
                opened << w;
        if (opened.isEmpty())
            QThread::msleep(100);
    }
    return opened;
}

// The camera list in details, so that the selected row is drawn across the
// list, and wide enough for every column.
const QStringList kDetailsList = {
    QStringLiteral("delete from prms where nm='vwmode'"),
    QStringLiteral("insert into prms (nm,val) values ('vwmode','12')"),
    QStringLiteral("insert into desk (uid,tpe,l,t,w,h,prm,chld) values ('root',10,10,10,900,400,0,1)"),
};

// The selected first row of the camera list once the manager shows it.
std::optional<QPoint> waitForSelectedCameraRow(const XDisplay& x, const QString& main)
{
    std::optional<QPoint> row;
    const QDeadlineTimer deadline(kWindowWait);
    while (!row && !deadline.hasExpired()) {
        row = selectedCameraRow(x.picture(main));
        if (!row)
            QThread::msleep(200);
    }
    return row;
}

// The client started on `home` after `statements` changed its database:
// its main window, active; empty when a step failed.
QString startClient(XDisplay& x, const TestInstallation& home, const QStringList& statements, QProcess** caldrix)
{
    for (const QString& sql : statements) {
        const ToolRun r = home.mrvtool({"db", "exec", sql});
        if (r.exitCode != 0) {
            ADD_FAILURE() << sql.toStdString() << ": " << r.err.toStdString();
            return {};
        }
    }
    const QString main = startLoggedIn(x, home, QStringLiteral("caldrix"), QStringLiteral("^Caldrix v"), caldrix);
    if (main.isEmpty() || !x.activate(main))
        return {};
    return main;
}

} // namespace

TEST(CamManagerDisplay, ADoubleClickOnACameraShowsItsLivePicture)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(QString(mrv::test::built("bin")), false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();

    // The camera's stream from the RTSP peer, at the path its driver asks.
    mrv::testpeers::PeerProcess peer;
    const int port = peer.start({"/usr/bin/python3", mrv::test::source("media/testpeers/rtsp_peer.py"), "--alias",
                                 "/axis-media/media.amp=/still"});
    ASSERT_GT(port, 0);
    QProcess* caldrix = nullptr;
    const QString main = startClient(
        x, home,
        QStringList{QStringLiteral("update ref set port=%1, rtspport=%1 where nm='Demo camera'").arg(port),
                    QStringLiteral("update cxprofiles set stream=5 where camid in (select cod from ref where "
                                   "nm='Demo camera')"),
                    // A PTZ model, whose viewer has the pad and the preset keys.
                    QStringLiteral("update ref set mdl='AXIS Q6135-LE PTZ Network Camera' where nm='Demo camera'")} +
            kDetailsList,
        &caldrix);
    ASSERT_FALSE(main.isEmpty()) << "no main window";

    // The manager lists the camera first and selects it.
    const std::optional<QPoint> row = waitForSelectedCameraRow(x, main);
    ASSERT_TRUE(row) << "no selected camera in the camera manager";
    ASSERT_FALSE(showsColourBars(x.picture(main))) << "the colour bars before any viewer";
    ASSERT_EQ(x.tool("xdotool", {"mousemove", "--sync", "--window", main, QString::number(row->x()),
                                 QString::number(row->y()), "click", "--repeat", "2", "--delay", "80", "1"})
                  .exitCode,
              0);

    // The viewer opens inside the main window and shows the stream's colour
    // bars.
    bool bars = false;
    const QDeadlineTimer shown(kWindowWait);
    while (!bars && !shown.hasExpired()) {
        bars = showsColourBars(x.picture(main));
        if (!bars)
            QThread::msleep(300);
    }
    ASSERT_TRUE(bars) << "the double click showed no live picture";

    // The viewer's toolbar slides out of the strip over the picture; its
    // preset, PTZ pad and connection profile keys open their pop-ups when
    // clicked. The picture starts one bar left of the yellow bar, under the
    // strip; the keys are 25 pixels apart.
    const QRect yellow = yellowBar(x.picture(main));
    const int left = yellow.left() - yellow.width(), top = yellow.top();
    ASSERT_TRUE(x.click(main, left + 40, top - 5));
    const QPoint greyAt(left + 2, top + 24);
    const QDeadlineTimer slid(kWindowWait);
    auto grey = [&] {
        const QRgb p = x.picture(main).pixel(greyAt);
        return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) > 150 && qRed(p) < 250;
    };
    while (!grey() && !slid.hasExpired())
        QThread::msleep(100);
    ASSERT_TRUE(grey()) << "no toolbar under the strip";
    const struct {
        int index;
        const char* key;
    } keys[] = {{3, "prepos"}, {5, "control"}, {6, "resolution"}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        const QStringList before = otherWindows(x, main, caldrix->processId());
        ASSERT_TRUE(x.click(main, left + 16 + 25 * k.index, top + 12));
        const QStringList opened = newWindows(x, main, caldrix->processId(), before);
        ASSERT_EQ(opened.size(), 1) << "the click opened no pop-up";
        const QImage popup = x.picture(opened.first());
        EXPECT_GE(popup.height(), 19);
        EXPECT_GE(popup.width(), 90);
        if (QString::fromLatin1(k.key) == "control") {
            // The pad stays until its key is pressed again.
            ASSERT_TRUE(x.click(main, left + 16 + 25 * k.index, top + 12));
        }
        // Pick lists close by themselves when the mouse never comes.
        const QDeadlineTimer closed(kWindowWait);
        while (otherWindows(x, main, caldrix->processId()).contains(opened.first()) && !closed.hasExpired())
            QThread::msleep(100);
        EXPECT_FALSE(otherWindows(x, main, caldrix->processId()).contains(opened.first()));
    }
    EXPECT_EQ(endProgram(caldrix), 0);
}

TEST(CamManagerDisplay, ARightClickOpensACamerasPropertiesAndFinishUpdatesIt)
{
    XDisplay x;
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    // Logins on: the user log then holds what the operator did.
    TestInstallation home(QString(mrv::test::built("bin")), true);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    QProcess* caldrix = nullptr;
    const QString main = startClient(x, home, kDetailsList, &caldrix);
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    const std::optional<QPoint> row = waitForSelectedCameraRow(x, main);
    ASSERT_TRUE(row) << "no selected camera in the camera manager";

    // The camera's menu at the pointer; its fifth key that can be chosen
    // (after the stream, profile, copy and delete keys) opens the properties.
    const QStringList before = otherWindows(x, main, caldrix->processId());
    ASSERT_EQ(x.tool("xdotool", {"mousemove", "--sync", "--window", main, QString::number(row->x()),
                                 QString::number(row->y()), "click", "3"})
                  .exitCode,
              0);
    ASSERT_EQ(newWindows(x, main, caldrix->processId(), before).size(), 1) << "the right click opened no menu";
    ASSERT_EQ(x.tool("xdotool", {"key", "--delay", "80", "Down", "Down", "Down", "Down", "Down", "Return"}).exitCode, 0);

    // The properties window carries the camera's name and shows its tabs
    // with their pictures: the recordings tab's red dot in the strip.
    const QString props = x.waitForWindow(QStringLiteral("^Demo camera$"), caldrix->processId());
    ASSERT_FALSE(props.isEmpty()) << "no properties window";
    auto redInTabStrip = [](const QImage& picture) {
        int red = 0;
        for (int y = 0; y < std::min(60, picture.height()); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                red += qRed(p) > 180 && qGreen(p) < 90 && qBlue(p) < 90;
            }
        return red >= 20;
    };
    QImage picture;
    const QDeadlineTimer drawn(kWindowWait);
    do {
        picture = x.picture(props);
        if (!redInTabStrip(picture))
            QThread::msleep(200);
    } while (!redInTabStrip(picture) && !drawn.hasExpired());
    EXPECT_TRUE(redInTabStrip(picture)) << "no tab pictures";
    EXPECT_GE(picture.width(), 400);

    // Finish (the window's first key that takes the focus) stores the camera
    // and closes the window; the main window takes input again.
    ASSERT_TRUE(x.keys(props, {QStringLiteral("space")}));
    EXPECT_TRUE(x.waitForNoWindow(QStringLiteral("^Demo camera$"), caldrix->processId()));
    EXPECT_EQ(endProgram(caldrix), 0);
    const ToolRun log = home.mrvtool({"userlog", "dump"});
    ASSERT_EQ(log.exitCode, 0) << log.err.toStdString();
    const QString entries = QString::fromUtf8(log.out);
    const qsizetype opened = entries.indexOf(QLatin1String("entry=5062"));
    const qsizetype updated = entries.indexOf(QLatin1String("entry=5109"));
    const qsizetype closed = entries.indexOf(QLatin1String("entry=5081"), updated);
    EXPECT_TRUE(opened >= 0 && updated > opened && closed > updated) << entries.toStdString();
}
