// The operator client on a real X display (Xvfb with openbox), driven with
// xdotool as a person would: the start with and without logins, the kiosk
// dialog and keys, the recording player brought back, the main window's
// picture.
#include "mrvdisplaytest/TestInstallation.h"
#include "mrvdisplaytest/WindowPicture.h"
#include "mrvdisplaytest/XDisplay.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::displaytest;

namespace {

const QString kBin = QString(mrv::test::built("bin"));
const QString kMainTitle = QStringLiteral("^Caldrix v");
// Cameras, arrange, close all, recordings, scheduler, settings, maps, about.
constexpr qsizetype kKeys = 8;

// One display for the test program.
XDisplay& display()
{
    static XDisplay x;
    return x;
}

QString startCaldrix(const TestInstallation& home, QProcess** process)
{
    return startLoggedIn(display(), home, QStringLiteral("caldrix"), kMainTitle, process);
}

// caldrix on a new installation with logins off: what failed, or its main
// window once shown.
struct Started {
    Started()
    {
        if (!display().error().isEmpty())
            error = display().error();
        else if (!home.error().isEmpty())
            error = home.error();
        else if ((main = startCaldrix(home, &caldrix)).isEmpty())
            error = QStringLiteral("no main window");
    }
    TestInstallation home{kBin, false};
    QProcess* caldrix = nullptr;
    QString main;
    QString error;
};

} // namespace

TEST(CaldrixDisplay, StartsWithLoginsOffAndOnAndEndsOnSigterm)
{
    ASSERT_TRUE(display().error().isEmpty()) << display().error().toStdString();
    for (const bool logins : {false, true}) {
        TestInstallation home(kBin, logins);
        ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
        QProcess* caldrix = nullptr;
        const QString main = startCaldrix(home, &caldrix);
        ASSERT_FALSE(main.isEmpty()) << "no main window, logins " << logins;
        EXPECT_EQ(endProgram(caldrix), 0);
        EXPECT_TRUE(display().waitForNoWindow(kMainTitle));
    }
}

// Ctrl+F10 reaches the kiosk key filter from the window system and opens the
// dialog; in kiosk mode the blocked keys that follow take nothing from the
// keys after them: Escape still closes the dialog and Ctrl+F10 opens it again.
TEST(CaldrixDisplay, CtrlF10OpensKioskModeAndKeysAfterBlockedOnesGetThrough)
{
    XDisplay& x = display();
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, false);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    // Kiosk mode on, as the lock-down tool leaves it for the user.
    QProcess lock;
    lock.setProcessEnvironment(home.environment());
    lock.start(home.program("kilbride"), {"-lock", QString::number(::getuid())});
    ASSERT_TRUE(lock.waitForFinished(60000));
    ASSERT_EQ(lock.exitCode(), 0);

    QProcess* caldrix = nullptr;
    const QString main = startCaldrix(home, &caldrix);
    ASSERT_FALSE(main.isEmpty());
    const QString kiosk = QStringLiteral("^Kiosk mode$");
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(x.keysHolding(main, "ctrl", {"F10"}));
        const QString dialog = x.waitForWindow(kiosk, caldrix->processId());
        ASSERT_FALSE(dialog.isEmpty()) << "Ctrl+F10 opened no kiosk dialog, round " << round;
        ASSERT_TRUE(x.keys(dialog, {"ctrl+Escape", "alt+Tab", "super", "alt+Escape", "Escape"}));
        EXPECT_TRUE(x.waitForNoWindow(kiosk, caldrix->processId())) << "Escape did not reach the dialog, round " << round;
    }
    EXPECT_EQ(endProgram(caldrix), 0);
}

// The filter seen from the window that gets the keys: in kiosk mode the
// task-switching keys never arrive, the others do, each judged on its own.
TEST(CaldrixDisplay, KioskModeBlocksTheTaskKeysAndLetsTheOthersThrough)
{
    XDisplay& x = display();
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    const QStringList typed{"ctrl+Escape", "a", "alt+Tab", "b", "super", "c", "alt+Escape", "d"};
    struct Case {
        bool kiosk;
        QStringList arrived;
    } cases[] = {{false, typed}, {true, {"a", "b", "c", "d"}}};
    for (const Case& c : cases) {
        QProcess* probe = x.start(QString(mrv::test::program("caldrix_key_probe")), c.kiosk ? QStringList{"--kiosk"} : QStringList{},
                                  QProcessEnvironment::systemEnvironment(), QProcess::ForwardedErrorChannel);
        const QString window = x.waitForWindow(QStringLiteral("^Key probe$"), probe->processId());
        ASSERT_FALSE(window.isEmpty());
        ASSERT_TRUE(x.keys(window, typed));
        // Read until the last key ("d") has arrived.
        QStringList arrived;
        const QDeadlineTimer deadline(kWindowWait);
        while (!arrived.contains("d") && !deadline.hasExpired() && probe->state() == QProcess::Running) {
            if (!probe->canReadLine() && !probe->waitForReadyRead(1000))
                continue;
            bool ok = false;
            const QList<QByteArray> f = probe->readLine().trimmed().split(' ');
            const int key = f.value(0).toInt(&ok, 16);
            const auto mods = Qt::KeyboardModifiers::fromInt(f.value(1).toInt(nullptr, 16));
            QString name;
            if (key >= Qt::Key_A && key <= Qt::Key_Z)
                name = QChar(key).toLower();
            else if (key == Qt::Key_Escape)
                name = "Escape";
            else if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
                name = "Tab";
            else if (key == Qt::Key_Super_L || key == Qt::Key_Super_R || key == Qt::Key_Meta)
                arrived << "super";
            if (!name.isEmpty())
                arrived << QString(mods & Qt::ControlModifier ? "ctrl+" : "") + (mods & Qt::AltModifier ? "alt+" : "") +
                               name;
        }
        EXPECT_EQ(arrived, c.arrived) << "kiosk " << c.kiosk;
        probe->kill();
        probe->waitForFinished();
    }
}

// The recording player started from "Recordings" and then minimised comes
// back as it was, maximised, when "Recordings" is pressed again.
TEST(CaldrixDisplay, RecordingsBringsTheMinimisedPlayerBackMaximised)
{
    XDisplay& x = display();
    const Started started;
    ASSERT_TRUE(started.error.isEmpty()) << started.error.toStdString();
    const QString& main = started.main;

    // The keys: cameras, arrange, close all, recordings ...
    const ToolbarKeys keys = toolbarKeys(x.pictureWithToolbar(main, kKeys));
    ASSERT_EQ(keys.keys.size(), kKeys) << "the toolbar's keys are not apart";
    const QPoint recordings = keys.keys[3].center();

    ASSERT_TRUE(x.click(main, recordings.x(), recordings.y()));
    const QString player = x.waitForWindow(QStringLiteral("^Recording player"));
    ASSERT_FALSE(player.isEmpty()) << "Recordings started no player";
    const qint64 playerPid = x.tool("xdotool", {"getwindowpid", player}).out.trimmed().toLongLong();
    const QStringList maximised{"MAXIMIZED_VERT", "MAXIMIZED_HORZ"};
    EXPECT_TRUE(x.waitForStates(player, maximised, {}));

    EXPECT_TRUE(x.minimize(player));
    EXPECT_TRUE(x.waitForStates(player, {"HIDDEN"}, {}));
    EXPECT_TRUE(x.click(main, recordings.x(), recordings.y()));
    EXPECT_TRUE(x.waitForStates(player, maximised, {"HIDDEN", "ICONIC"})) << x.windowStates(player).join(' ').toStdString();

    EXPECT_EQ(endProgram(started.caldrix), 0);
    if (playerPid > 0)
        ::kill(static_cast<pid_t>(playerPid), SIGTERM);
    EXPECT_TRUE(x.waitForNoWindow(QStringLiteral("^Recording player")));
}

// Every key of the toolbar shows its picture over its caption; the README's
// picture of the client is this one.
TEST(CaldrixDisplay, EveryToolbarKeyShowsAPicture)
{
    const Started started;
    ASSERT_TRUE(started.error.isEmpty()) << started.error.toStdString();
    const QImage picture = display().pictureWithToolbar(started.main, kKeys);
    const ToolbarKeys keys = toolbarKeys(picture);
    ASSERT_EQ(keys.keys.size(), kKeys) << "the toolbar's keys are not apart";
    EXPECT_EQ(keysWithoutPicture(picture, keys), QList<int>{}) << "keys showing their caption alone";
    EXPECT_TRUE(saveScreenshot(picture, QStringLiteral("caldrix")));
    EXPECT_EQ(endProgram(started.caldrix), 0);
}


namespace {

// The picture's red message ink (the login window's message colour and
// its antialiased edges) in lines: runs of rows apart by rows without.
QList<QRect> redLines(const QImage& picture)
{
    QList<QRect> lines;
    int gap = 1;
    for (int y = 0; y < picture.height(); ++y) {
        int left = -1, right = -1;
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            if (qRed(p) - qGreen(p) > 40 && qRed(p) - qBlue(p) > 40) {
                left = left < 0 ? x : left;
                right = x;
            }
        }
        if (left < 0) {
            ++gap;
            continue;
        }
        if (gap > 0)
            lines << QRect(QPoint(left, y), QPoint(right, y));
        else
            lines.last() |= QRect(QPoint(left, y), QPoint(right, y));
        gap = 0;
    }
    return lines;
}

} // namespace

// At 1024 x 768 the login window shows the refusal after the third wrong
// password whole, with the wait at its end: the message wraps into lines
// that keep clear of the window's edges, and the window stays on the screen.
TEST(CaldrixDisplay, TheLoginRefusalShowsWholeAt1024x768)
{
    XDisplay x(1024, 768);
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    TestInstallation home(kBin, true);
    ASSERT_TRUE(home.error().isEmpty()) << home.error().toStdString();
    QProcess* caldrix = x.start(home.program(QStringLiteral("caldrix")), {}, home.environment());
    const QString box = x.waitForWindow(QStringLiteral("^Login$"), caldrix->processId());
    ASSERT_FALSE(box.isEmpty());
    // Wrong passwords for root (the focus stays in the password box) until
    // the window shows a wait: from the third on, each makes the next try
    // wait longer, and a try within the wait shows what is left of it. The
    // wait's text makes the message longer than one line of the window.
    ASSERT_TRUE(logIn(x, box, QStringLiteral("root"), QStringLiteral("wrong")));
    const QImage picture = waitFor(
        [&] {
            x.type(box, QStringLiteral("x"));
            x.keys(box, {QStringLiteral("Return")});
            return x.picture(box);
        },
        [](const QImage& p) { return !p.isNull() && redLines(p).size() >= 2; });
    EXPECT_TRUE(saveScreenshot(picture, QStringLiteral("login-refusal-1024x768")));
    ASSERT_FALSE(picture.isNull());
    const QList<QRect> lines = redLines(picture);
    ASSERT_GE(lines.size(), 2) << "the refusal is one line, cut at the window's width";
    for (const QRect& line : lines) {
        EXPECT_GE(line.left(), 6);
        EXPECT_LE(line.right(), picture.width() - 7);
    }
    EXPECT_TRUE(QRect(0, 0, 1024, 768).contains(x.outerRect(box)));
    endProgram(caldrix);
}
