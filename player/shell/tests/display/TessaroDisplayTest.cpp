// The recording player on a real X display (Xvfb with openbox), driven with
// xdotool as a person would: the start with and without logins, the main
// window with a picture on every toolbar key, and a recording opened from the
// command line in the playback window, the download of the selected
// recording. The player has no kiosk mode:
// its keys are left to the operator client's.
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));
const QString kMainTitle = QStringLiteral("^Recording player");

// One display for the test program.
XDisplay& display()
{
    static XDisplay x;
    return x;
}

QString startTessaro(const TestInstallation& home, QProcess** process)
{
    return startLoggedIn(display(), home, QStringLiteral("tessaro"), kMainTitle, process);
}

// The main window, maximised, once its toolbar shows its eleven keys: the
// window, or empty (with the failure recorded).
QString startWithKeys(const TestInstallation& home, QProcess** process, ToolbarKeys* keys)
{
    const QString main = startTessaro(home, process);
    if (main.isEmpty() || !display().waitForStates(main, {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}, {})) {
        ADD_FAILURE() << "no maximised main window";
        return {};
    }
    *keys = toolbarKeys(display().pictureWithToolbar(main, 11));
    if (keys->keys.size() != 11) {
        ADD_FAILURE() << keys->keys.size() << " toolbar keys";
        return {};
    }
    return main;
}

// The installation's one recording opened from the command line with
// recopenmode `mode`: the window titled `title`, empty (and a failure
// recorded) when none comes.
QString openFromCommandLine(TestInstallation& home, const char* mode, const QString& title, QProcess** process)
{
    EXPECT_TRUE(home.addRecording(QStringLiteral("gate"), 8)) << home.error().toStdString();
    const ToolRun id = home.mrvtool({"db", "query", "select id from recs"});
    EXPECT_EQ(id.exitCode, 0) << id.err.toStdString();
    const QList<QByteArray> rows = id.out.trimmed().split('\n');
    if (rows.size() != 2) { // the heading and the one row
        ADD_FAILURE() << id.out.toStdString();
        return {};
    }
    EXPECT_EQ(home.mrvtool({"db", "exec",
                            QStringLiteral("insert into prms (nm, val) values ('recopenmode', '%1')").arg(mode)})
                  .exitCode,
              0);
    *process = display().start(home.program(QStringLiteral("tessaro")),
                               {QStringLiteral("OPEN#") + QString::fromLatin1(rows[1])}, home.environment());
    return display().waitForWindow(title, (*process)->processId());
}

} // namespace

TEST(TessaroDisplay, StartsWithLoginsOffAndOnAndEndsOnSigterm)
{
    ASSERT_TRUE(display().error().isEmpty()) << display().error().toStdString();
    for (const bool logins : {false, true}) {
        TestInstallation home(kBin, logins);
        ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
        QProcess* tessaro = nullptr;
        const QString main = startTessaro(home, &tessaro);
        ASSERT_FALSE(main.isEmpty()) << "no main window, logins " << logins;
        EXPECT_EQ(endProgram(tessaro), 0);
        EXPECT_TRUE(display().waitForNoWindow(kMainTitle));
    }
}

// Root's main window shows every key of its toolbar with a picture over the
// caption; with the installation's recording in its list, the README's
// picture of the player is this one.
TEST(TessaroDisplay, EveryToolbarKeyShowsAPicture)
{
    XDisplay& x = display();
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    ASSERT_TRUE(home.addRecording(QStringLiteral("gate"), 8)) << home.error().toStdString();
    QProcess* tessaro = nullptr;
    const QString main = startTessaro(home, &tessaro);
    ASSERT_FALSE(main.isEmpty());
    ASSERT_TRUE(x.waitForStates(main, {"MAXIMIZED_VERT", "MAXIMIZED_HORZ"}, {}));

    // Find, refresh, add, delete, download, time line, camera alarms, edge
    // storage, server, information, log.
    constexpr qsizetype kKeys = 11;
    const QImage picture = x.pictureWithToolbar(main, kKeys);
    const ToolbarKeys keys = toolbarKeys(picture);
    ASSERT_FALSE(picture.isNull());
    ASSERT_EQ(keys.keys.size(), kKeys) << "the toolbar's keys are not apart";
    EXPECT_EQ(keysWithoutPicture(picture, keys), QList<int>{}) << "keys showing their caption alone";
    EXPECT_TRUE(saveScreenshot(picture, QStringLiteral("tessaro")));
    EXPECT_EQ(endProgram(tessaro), 0);
}

// With recopenmode 0 a recording named on the command line opens in the
// playback window alone, which shows its picture (the test pattern's colour
// bars) with its frame time, plays at a click on its play key, opens its
// text entry at Ctrl+T and its thumbnail strip at a click on the picture;
// ending the program closes it.
TEST(TessaroDisplay, OpensARecordingOfItsCommandLineInThePlaybackWindow)
{
    XDisplay& x = display();
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    QProcess* tessaro = nullptr;
    const QString player = openFromCommandLine(home, "0", QStringLiteral("^Player$"), &tessaro);
    ASSERT_FALSE(player.isEmpty()) << "no playback window";
    bool bars = false;
    const QDeadlineTimer shown(kWindowWait);
    while (!bars && !shown.hasExpired()) {
        bars = showsColourBars(x.picture(player));
        if (!bars)
            QThread::msleep(300);
    }
    EXPECT_TRUE(bars) << "the playback window shows no picture of the recording";

    // The bars on the window's light background, and the frame time in its
    // black box at the top right; a click on the play key moves the time on.
    const QImage still = x.picture(player);
    ASSERT_FALSE(still.isNull());
    EXPECT_GT(qGray(still.pixel(still.width() - 6, 20)), 150) << "the play-mode bar is not on the background";
    const QRect timeBox(still.width() / 2, 46, still.width() / 2 - 8, 18);
    const auto lit = [&](const QImage& picture) {
        int n = 0;
        for (int y = timeBox.top(); y <= timeBox.bottom(); ++y)
            for (int xx = timeBox.left(); xx <= timeBox.right(); ++xx)
                n += qGray(picture.pixel(xx, y)) > 150;
        return n;
    };
    EXPECT_GT(lit(still), 40) << "no frame time to read";
    ASSERT_TRUE(x.click(player, 18, still.height() - 16));
    bool moved = false;
    const QDeadlineTimer playing(kWindowWait);
    while (!moved && !playing.hasExpired()) {
        const QImage now = x.picture(player);
        moved = !now.isNull() && now.copy(timeBox) != still.copy(timeBox);
        if (!moved)
            QThread::msleep(200);
    }
    EXPECT_TRUE(moved) << "the frame time stays after a click on the play key";

    // Ctrl+T in the window in front opens the text entry under the picture,
    // its proposed text selected.
    const int strip = still.height() - 32 - 18 - 11 - 22; // the bars below the text strip
    const QRect entry(2, strip + 3, 60, 16);
    const auto marked = [&](const QImage& picture) {
        int n = 0;
        for (int y = entry.top(); y <= entry.bottom(); ++y)
            for (int xx = entry.left(); xx <= entry.right(); ++xx)
                n += qGray(picture.pixel(xx, y)) > 60;
        return n;
    };
    EXPECT_LT(marked(x.picture(player)), 5) << "the text strip is not empty before Ctrl+T";
    ASSERT_TRUE(x.activate(player));
    bool opened = false;
    const QDeadlineTimer typed(kWindowWait);
    while (!opened && !typed.hasExpired()) {
        // The window takes the key once it knows it is in front (its jog
        // timer looks every 100 ms).
        x.keys(player, {QStringLiteral("ctrl+t")});
        QThread::msleep(300);
        opened = marked(x.picture(player)) > 100;
    }
    EXPECT_TRUE(opened) << "Ctrl+T opened no text entry";

    // A click on the picture opens the thumbnail strip under the window, its
    // cells showing the recording's frames in their colours (the strip may
    // reach past the screen's foot: what shows of it is enough).
    ASSERT_TRUE(x.click(player, still.width() / 2, still.height() / 2));
    const QString thumbnailStrip = x.waitForWindow(QStringLiteral("^Image List$"), tessaro->processId());
    ASSERT_FALSE(thumbnailStrip.isEmpty()) << "no thumbnail strip";
    bool thumbnails = false;
    const QDeadlineTimer filled(kWindowWait);
    while (!thumbnails && !filled.hasExpired()) {
        thumbnails = showsColourBars(x.picture(thumbnailStrip), 125);
        if (!thumbnails)
            QThread::msleep(300);
    }
    EXPECT_TRUE(thumbnails) << "the strip shows no frames";
    EXPECT_EQ(endProgram(tessaro), 0);
    EXPECT_TRUE(x.waitForNoWindow(QStringLiteral("^Player$")));
}

// With recopenmode 2 a recording named on the command line opens in the
// smart search window alone: its picture (the colour bars), a zone laid over
// it at a click on the zone key (the picture shows through it, tinted blue),
// a search at a click on the search key that leaves the window usable, and
// ending the program closes it.
TEST(TessaroDisplay, OpensARecordingOfItsCommandLineInTheSmartSearchWindow)
{
    XDisplay& x = display();
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    QProcess* tessaro = nullptr;
    const QString window = openFromCommandLine(home, "2", QStringLiteral("^Smart search$"), &tessaro);
    ASSERT_FALSE(window.isEmpty()) << "no smart search window";
    bool bars = false;
    const QDeadlineTimer shown(kWindowWait);
    while (!bars && !shown.hasExpired()) {
        bars = showsColourBars(x.picture(window));
        if (!bars)
            QThread::msleep(300);
    }
    EXPECT_TRUE(bars) << "the smart search window shows no picture of the recording";
    const QImage before = x.picture(window);
    ASSERT_FALSE(before.isNull());

    // The zone key heads the left column under the play-mode bar; the zone
    // comes up in the middle of the picture.
    // The picture lies right of the 32-pixel column, between the 29-pixel
    // information strip and the keys over the bar.
    const QPoint middle((32 + before.width()) / 2, (42 + 29 + before.height() - 23 - 129 - 32) / 2);
    ASSERT_TRUE(x.click(window, 15, 42 + 19));
    bool tinted = false;
    const QDeadlineTimer added(kWindowWait);
    QImage after;
    while (!tinted && !added.hasExpired()) {
        after = x.picture(window);
        const QColor was = before.pixelColor(middle), is = after.pixelColor(middle);
        // 150/255 of the picture over 105/255 of light blue.
        tinted = !after.isNull() && std::abs(is.blue() - (was.blue() * 150 + 255 * 105) / 255) <= 12 &&
                 std::abs(is.red() - (was.red() * 150 + 192 * 105) / 255) <= 12;
        if (!tinted)
            QThread::msleep(200);
    }
    EXPECT_TRUE(tinted) << "no zone over the middle of the picture";
    EXPECT_TRUE(saveScreenshot(after, QStringLiteral("tessaro-smartsearch")));

    // A press over the result bar's graph selects a stretch: until the
    // button is let go the pointer stays right of the press, over the graph
    // and inside the bar.
    const auto shell = [&x](const QStringList& args) {
        QMap<QString, int> v;
        const ToolRun r = x.tool(QStringLiteral("xdotool"), args);
        for (const QByteArray& line : r.out.split('\n'))
            if (const int eq = line.indexOf('='); eq > 0)
                v[QString::fromLatin1(line.left(eq))] = line.mid(eq + 1).toInt();
        return v;
    };
    const int barTop = before.height() - 23 - 129;
    const QPoint press(200, barTop + 60);
    ASSERT_EQ(x.tool(QStringLiteral("xdotool"), {"mousemove", "--window", window, QString::number(press.x()),
                                                 QString::number(press.y()), "mousedown", "1"})
                  .exitCode,
              0);
    // Where the window's inside is on the screen, from the pointer put there.
    const auto pressed = shell({"getmouselocation", "--shell"});
    const QPoint origin = QPoint(pressed.value("X"), pressed.value("Y")) - press;
    struct Case {
        const char* what;
        QPoint to, held; // in the window
    } cases[] = {
        {"left of the press", {press.x() - 80, press.y()}, press},
        {"above the graph", {press.x() + 40, barTop - 150}, {press.x() + 40, barTop + 16}},
        {"beyond the bar's corner", {before.width() + 40, before.height() + 40}, {before.width() - 17, before.height() - 24}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(x.tool(QStringLiteral("xdotool"), {"mousemove", "--window", window, QString::number(c.to.x()),
                                                     QString::number(c.to.y())})
                      .exitCode,
                  0);
        const QPoint want = c.held + origin;
        QPoint at;
        const QDeadlineTimer held(kWindowWait);
        do {
            const auto where = shell({"getmouselocation", "--shell"});
            at = QPoint(where.value("X"), where.value("Y"));
            if (at != want)
                QThread::msleep(100);
        } while (at != want && !held.hasExpired());
        EXPECT_EQ(at, want) << at.x() << "," << at.y() << " instead of " << want.x() << "," << want.y();
    }
    ASSERT_EQ(x.tool(QStringLiteral("xdotool"), {"mouseup", "1"}).exitCode, 0);

    // The search key, third in the column: the window takes clicks again
    // when it is done (the zone key adds a second zone).
    ASSERT_TRUE(x.click(window, 15, 42 + 19 + 2 * 32));
    QThread::msleep(500);
    EXPECT_FALSE(x.waitForWindow(QStringLiteral("^Smart search$"), tessaro->processId()).isEmpty());
    EXPECT_EQ(endProgram(tessaro), 0);
    EXPECT_TRUE(x.waitForNoWindow(QStringLiteral("^Smart search$")));
}

// The download key copies the list's selected recording: the options open,
// Return takes them (the whole recording into the installation's Records
// folder), Return answers the import question with Yes, and the copy is in
// the folder and in the list's table as a recording of its own.
TEST(TessaroDisplay, DownloadKeyCopiesAndImportsTheSelectedRecording)
{
    XDisplay& x = display();
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    ASSERT_TRUE(home.addRecording(QStringLiteral("gate"), 2)) << home.error().toStdString();
    QProcess* tessaro = nullptr;
    ToolbarKeys keys;
    const QString main = startWithKeys(home, &tessaro, &keys);
    ASSERT_FALSE(main.isEmpty());
    // The fifth key; the list selects its first row when it fills.
    ASSERT_TRUE(x.click(main, keys.keys[4].center().x(), keys.keys[4].center().y()));
    const QString title = QStringLiteral("^Copy recordings$");
    const QString options = x.waitForWindow(title, tessaro->processId());
    ASSERT_FALSE(options.isEmpty()) << "no download options";
    ASSERT_TRUE(x.keys(options, {QStringLiteral("Return")}));
    QString question;
    const QDeadlineTimer asked(kWindowWait);
    while (!asked.hasExpired() && (question.isEmpty() || question == options)) {
        question = x.waitForWindow(title, tessaro->processId());
        if (question == options)
            QThread::msleep(100);
    }
    ASSERT_FALSE(question.isEmpty());
    ASSERT_NE(question, options) << "no import question";
    ASSERT_TRUE(x.keys(question, {QStringLiteral("Return")}));

    const QDir records(home.home() + QStringLiteral("/Records"));
    QByteArray rows;
    const QDeadlineTimer copied(kWindowWait);
    while (!copied.hasExpired()) {
        rows = home.mrvtool({"db", "query", "select count(*) from recs"}).out.trimmed();
        if (rows.endsWith("\n2") && !records.entryList({QStringLiteral("*.dsc")}, QDir::Files).isEmpty())
            break;
        QThread::msleep(200);
    }
    EXPECT_TRUE(rows.endsWith("\n2")) << rows.toStdString();
    EXPECT_EQ(records.entryList({QStringLiteral("*.dsc")}, QDir::Files).size(), 1);
    EXPECT_EQ(endProgram(tessaro), 0);
}

// The delete key on a recording whose files another program holds open (as
// the recording service holds the recording it is making): after the
// question, the list says the recording was kept and why, and its row and
// files stay.
TEST(TessaroDisplay, DeleteKeyKeepsARecordingThatIsBeingWritten)
{
    XDisplay& x = display();
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    const QString recordings = home.home() + QStringLiteral("/recordings");
    // The recordings' folder is one the suite deletes in, as a camera's is.
    ASSERT_EQ(home.mrvtool({"cam", "add", "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera", "--ip",
                            "127.0.0.1", "--name", "Gate", "--folder", recordings})
                  .exitCode,
              0);
    ASSERT_TRUE(home.addRecording(QStringLiteral("gate"), 2)) << home.error().toStdString();
    QProcess writer;
    writer.start(QStringLiteral("/usr/bin/python3"),
                 {"-c",
                  "import fcntl, sys\n"
                  "f = open(sys.argv[1])\n"
                  "fcntl.flock(f, fcntl.LOCK_SH)\n"
                  "print('held', flush=True)\n"
                  "sys.stdin.read()\n",
                  recordings + QStringLiteral("/gate.dsc")});
    ASSERT_TRUE(writer.waitForReadyRead(10000) && writer.readLine().trimmed() == "held");

    QProcess* tessaro = nullptr;
    ToolbarKeys keys;
    const QString main = startWithKeys(home, &tessaro, &keys);
    ASSERT_FALSE(main.isEmpty());
    // The dialogs of the player, each new one after those already seen.
    QStringList seen{main};
    const auto nextDialog = [&] {
        const QDeadlineTimer shown(kWindowWait);
        while (!shown.hasExpired()) {
            for (const QString& w : x.windowsOf(tessaro->processId()))
                if (!seen.contains(w) && x.windowTypes(w).contains(QStringLiteral("DIALOG"))) {
                    seen << w;
                    return w;
                }
            QThread::msleep(100);
        }
        return QString();
    };
    // The fourth key; the list selects its first row when it fills. Return
    // answers the question with Yes.
    ASSERT_TRUE(x.click(main, keys.keys[3].center().x(), keys.keys[3].center().y()));
    const QString question = nextDialog();
    ASSERT_FALSE(question.isEmpty()) << "no question";
    ASSERT_TRUE(x.keys(question, {QStringLiteral("Return")}));
    const QString kept = nextDialog();
    ASSERT_FALSE(kept.isEmpty()) << "nothing says the recording was kept";
    const QImage message = x.picture(kept);
    EXPECT_TRUE(saveScreenshot(message, QStringLiteral("tessaro-delete-kept")));
    EXPECT_EQ(home.mrvtool({"db", "query", "select count(*) from recs"}).out.trimmed().split('\n').value(1), "1");
    EXPECT_TRUE(QFileInfo::exists(recordings + QStringLiteral("/gate.dsc")));
    ASSERT_TRUE(x.keys(kept, {QStringLiteral("Return")}));
    EXPECT_EQ(endProgram(tessaro), 0);
    writer.closeWriteChannel();
    writer.waitForFinished(10000);
}
