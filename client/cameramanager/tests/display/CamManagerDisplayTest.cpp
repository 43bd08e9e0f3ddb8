// The camera manager inside the operator client on a real X display (Xvfb
// with openbox): a double click that the window system delivers on a camera
// of the list opens its viewer, which shows the camera's live picture.
#include "mrvdisplaytest/TestInstallation.h"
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

// Yellow, cyan and magenta in large areas, as the stream's colour bars.
bool showsColourBars(const QImage& picture)
{
    int yellow = 0, cyan = 0, magenta = 0;
    for (int y = 0; y < picture.height(); y += 2)
        for (int x = 0; x < picture.width(); x += 2) {
            const QRgb p = picture.pixel(x, y);
            const int r = qRed(p), g = qGreen(p), b = qBlue(p);
            yellow += r > 150 && g > 150 && b < 80;
            cyan += r < 80 && g > 150 && b > 150;
            magenta += r > 150 && g < 80 && b > 150;
        }
    return yellow > 2000 && cyan > 2000 && magenta > 2000;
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
    for (const QString& sql :
         {QStringLiteral("update ref set port=%1, rtspport=%1 where nm='Demo camera'").arg(port),
          QStringLiteral("update cxprofiles set stream=5 where camid in (select cod from ref where nm='Demo camera')"),
          // The camera list in details, so that the selected row is drawn
          // across the list.
          QStringLiteral("delete from prms where nm='vwmode'"),
          QStringLiteral("insert into prms (nm,val) values ('vwmode','12')"),
          // Wide enough for every column.
          QStringLiteral("insert into desk (uid,tpe,l,t,w,h,prm,chld) values ('root',10,10,10,900,400,0,1)")}) {
        const ToolRun r = home.mrvtool({"db", "exec", sql});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }

    QProcess* caldrix = nullptr;
    const QString main = startLoggedIn(x, home, QStringLiteral("caldrix"), QStringLiteral("^Caldrix v"), &caldrix);
    ASSERT_FALSE(main.isEmpty()) << "no main window";
    ASSERT_TRUE(x.activate(main));

    // The manager lists the camera first and selects it.
    std::optional<QPoint> row;
    const QDeadlineTimer deadline(kWindowWait);
    while (!row && !deadline.hasExpired()) {
        row = selectedCameraRow(x.picture(main));
        if (!row)
            QThread::msleep(200);
    }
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
    EXPECT_TRUE(bars) << "the double click showed no live picture";
    EXPECT_EQ(endProgram(caldrix), 0);
}
