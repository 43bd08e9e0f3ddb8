// The player as a program: a login handed over on standard input, one main
// window per user, and SIGTERM closing it with its closing entry.
#include "TessaroFixture.h"

#include "mrvwindows/StartKit.h"

#include "mrv/platform/AppRegistry.h"

#include <QDeadlineTimer>
#include <QDir>

#include <signal.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::player;
using test::PlayerHome;

namespace {

// True once the process has registered its main window.
bool waitForMainWindow(const PlayerHome& home, QProcess& player)
{
    const QString entry = home.path(QStringLiteral("run/apps/%1").arg(player.processId()));
    QDeadlineTimer deadline(120000);
    while (!QFile::exists(entry)) {
        if (deadline.hasExpired() || player.state() != QProcess::Running)
            return false;
        player.waitForFinished(100);
    }
    return true;
}

TEST(TessaroProcess, LoginOnStandardInputOneWindowPerUserAndSigterm)
{
    PlayerHome home("1");
    QProcess player;
    player.setProcessEnvironment(home.environment());
    player.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    player.start(QString(mrv::test::program("tessaro")), {QStringLiteral("LOGIN#root#-")});
    ASSERT_TRUE(player.waitForStarted(30000));
    player.write(QByteArray(test::kRootPassword) + "\n");
    ASSERT_TRUE(waitForMainWindow(home, player)) << "no main window";
    // The password never shows on the command line.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(player.processId()));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    EXPECT_FALSE(cmdline.readAll().contains(test::kRootPassword));
    EXPECT_TRUE(home.userLogIds().contains(159));
    // Listed in run/apps, it answers "raise".
    EXPECT_TRUE(mrv::windows::StartKit::RequestRaise(QStringLiteral("tessaro"), std::chrono::seconds(60)));

    // A second player of the same user ends at once, without a window.
    QProcess second;
    second.setProcessEnvironment(home.environment());
    second.start(QString(mrv::test::program("tessaro")), {});
    ASSERT_TRUE(second.waitForFinished(120000));
    EXPECT_EQ(second.exitCode(), mdl_main::kExitDone);
    EXPECT_FALSE(QFile::exists(home.path(QStringLiteral("run/apps/%1").arg(second.processId()))));

    ::kill(static_cast<pid_t>(player.processId()), SIGTERM);
    ASSERT_TRUE(player.waitForFinished(120000));
    EXPECT_EQ(player.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(player.exitCode(), 0);
    const QList<int> ids = home.userLogIds();
    ASSERT_TRUE(ids.contains(1077));
    EXPECT_LT(ids.indexOf(159), ids.indexOf(1077));
}

TEST(TessaroProcess, MrvtoolImportAddsARowTheListShows)
{
    PlayerHome home("0");
    const QString dsc = home.makeRecording(QStringLiteral("imp"), 2);
    if (dsc.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const test::ToolRun r = home.tool({"import", dsc, "--camera", "1", "--password", "-"}, "secret\n");
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QString base = dsc.chopped(4);
    EXPECT_EQ(r.out, QStringLiteral("id=0\nframes=20\nfile=%1\n").arg(base));
    EXPECT_EQ(home.rows("select id,camid,rectype,frames,file,rs,whenexpired from recs"),
              QStringList{QStringLiteral("0|1|3|20|%1|secret|-1").arg(base)});

    ASSERT_EQ(test::start({}), mdl_main::kRunning);
    frmmain* main = mdl_main::MainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_frmrecording->ids(), QList<std::int32_t>{0});
    main->close();
}

// Typed as a path relative to the folder it runs in, the recording is stored
// by its full path; a second import of the set, by any path that reaches the
// same files, is refused, so that no two rows share (and delete) its files.
TEST(TessaroProcess, MrvtoolImportStoresTheFullPathAndImportsASetOnce)
{
    PlayerHome home("0");
    const QString dsc = home.makeRecording(QStringLiteral("imp"), 1);
    if (dsc.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString base = dsc.chopped(4);
    ASSERT_TRUE(QFile::link(home.path(QStringLiteral("rec")), home.path(QStringLiteral("through"))));
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(home.path(QStringLiteral("rec"))));
    const test::ToolRun first = home.tool({"import", "imp.dsc", "--camera", "1"});
    QList<std::pair<const char*, test::ToolRun>> again;
    for (const char* path : {"../rec/imp.dsc", "../through/imp.dsc", "../through/../rec/imp.dsc"})
        again.append({path, home.tool({"import", path, "--camera", "1"})});
    QDir::setCurrent(before);
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    EXPECT_EQ(first.out, QStringLiteral("id=0\nframes=10\nfile=%1\n").arg(base));
    for (const auto& [path, run] : again) {
        EXPECT_NE(run.code, 0) << path;
        EXPECT_TRUE(run.err.contains(QStringLiteral("already in the database"))) << path << ": " << run.err.toStdString();
    }
    EXPECT_EQ(home.rows("select id,file from recs"), QStringList{QStringLiteral("0|%1").arg(base)});
}

// A camera code that names no camera would give a row no recordings list
// shows: refused, with nothing copied and no row.
TEST(TessaroProcess, MrvtoolImportRefusesACameraThatIsNotThere)
{
    PlayerHome home("0");
    const QString dsc = home.makeRecording(QStringLiteral("imp"), 1);
    if (dsc.isEmpty())
        GTEST_SKIP() << "ffmpeg is not installed";
    const QString copies = home.path(QStringLiteral("copies"));
    ASSERT_TRUE(QDir().mkpath(copies));
    for (const QStringList& extra : {QStringList{}, QStringList{"--copy-to", copies}}) {
        const test::ToolRun r = home.tool(QStringList{"import", dsc, "--camera", "7"} + extra);
        EXPECT_NE(r.code, 0) << extra.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("There is no camera 7"))) << r.err.toStdString();
    }
    EXPECT_TRUE(home.rows("select id from recs").isEmpty());
    EXPECT_TRUE(QDir(copies).isEmpty());
}

} // namespace
