// The service's small parts: the empty-value rewriting of remote SQL, the
// folder check of file paths, the daily log and the command line.
#include "CommandLine.h"
#include "FileTable.h"
#include "PathGuard.h"
#include "ServiceLog.h"
#include "SqlRewrite.h"

#include "mrv/platform/LogFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <vector>

using namespace mrv::lindqvar;

namespace {

TEST(SqlRewrite, OnlyWholeEmptyItemsAndLiteralsBecomeNull)
{
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"insert into t values (1,,2)", "insert into t values (1,NULL,2)"},
        {"insert into t values (1, ,2)", "insert into t values (1,NULL,2)"},
        {"insert into t values (1,,,2)", "insert into t values (1,NULL,,2)"}, // one pass, no re-scan
        {"update t set a=''", "update t set a=NULL"},
        {"insert into t values ('',1)", "insert into t values (NULL,1)"},
        {"insert into t values ('O''Hara')", "insert into t values ('O''Hara')"},
        {"update t set a='''' where b=''", "update t set a='''' where b=NULL"},
        {"insert into t values ('a,,b', 'c, ,d')", "insert into t values ('a,,b', 'c, ,d')"},
        {"select \"a,,b\" from t", "select \"a,,b\" from t"},
        {"select 'It''s' || '' from t", "select 'It''s' || NULL from t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(rewriteEmptyValues(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}

TEST(PathGuard, AllowsOnlyPathsInsideItsFolders)
{
    namespace fs = std::filesystem;
    QTemporaryDir inside, outside;
    QDir(inside.path()).mkpath(QStringLiteral("cam1"));
    QFile(outside.filePath(QStringLiteral("secret"))).open(QIODevice::WriteOnly);
    fs::create_symlink(outside.filePath(QStringLiteral("secret")).toStdString(),
                       inside.filePath(QStringLiteral("link")).toStdString());
    fs::create_directory_symlink(outside.path().toStdString(), inside.filePath(QStringLiteral("out")).toStdString());
    const PathGuard guard({inside.path()});
    const struct {
        QString path;
        bool allowed;
    } cases[] = {
        {inside.filePath(QStringLiteral("cam1/new.dat")), true},
        {QString(inside.filePath(QStringLiteral("cam1/x.dat"))).replace('/', '\\'), true},
        {inside.filePath(QStringLiteral("cam1/../cam1/x.dat")), false},
        {inside.filePath(QStringLiteral("link")), false},
        {inside.filePath(QStringLiteral("out/secret")), false},
        {outside.filePath(QStringLiteral("secret")), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral("cam1/x.dat"), false},
        {inside.filePath(QStringLiteral("missing/x.dat")), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(guard.resolve(c.path).has_value(), c.allowed) << c.path.toStdString();
}

// A folder swapped for a link, or a link put at the file's name, after the
// check leads nowhere: the file is opened under the folder that was checked.
TEST(PathGuard, FilesOpenUnderTheCheckedFolderWithoutFollowingLinks)
{
    namespace fs = std::filesystem;
    QTemporaryDir inside, outside;
    QDir(inside.path()).mkpath(QStringLiteral("cam1"));
    auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put(inside.filePath(QStringLiteral("cam1/x.dat")), "checked");
    put(outside.filePath(QStringLiteral("x.dat")), "secret");
    const PathGuard guard({inside.path()});
    const auto checked = guard.confine(inside.filePath(QStringLiteral("cam1/x.dat")), PathGuard::Kind::File);
    const auto created = guard.confine(inside.filePath(QStringLiteral("cam1/new.dat")), PathGuard::Kind::File);
    ASSERT_TRUE(checked && created);

    fs::rename(inside.filePath(QStringLiteral("cam1")).toStdString(), inside.filePath(QStringLiteral("old")).toStdString());
    fs::create_directory_symlink(outside.path().toStdString(), inside.filePath(QStringLiteral("cam1")).toStdString());
    fs::create_symlink(outside.filePath(QStringLiteral("x.dat")).toStdString(),
                       inside.filePath(QStringLiteral("old/new.dat")).toStdString());

    ServiceFile file;
    ASSERT_TRUE(file.open(checked->folder(), checked->name(), OM_READ + OM_BINARY));
    EXPECT_EQ(file.read(100).value_or("<failed>"), "checked");
    EXPECT_FALSE(file.open(created->folder(), created->name(), OM_READ + OM_WRITE + OM_BINARY));
    QFile secret(outside.filePath(QStringLiteral("x.dat")));
    ASSERT_TRUE(secret.open(QIODevice::ReadOnly));
    EXPECT_EQ(secret.readAll(), "secret");
    EXPECT_FALSE(guard.confine(inside.filePath(QStringLiteral("cam1/x.dat")), PathGuard::Kind::File));
}

TEST(PathGuard, SharePathsStandForTheirMountPoints)
{
    QTemporaryDir home;
    ::setenv("MORVANE_HOME", home.path().toLocal8Bit().constData(), 1);
    const QString mount = home.filePath(QStringLiteral("mnt/video"));
    QDir(mount).mkpath(QStringLiteral("cam1"));
    QDir(mount).mkpath(QStringLiteral("cam2"));
    QFile config(home.filePath(QStringLiteral("config.ini")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QStringLiteral("[Shares]\r\n\\\\NAS\\Video=%1\r\n").arg(mount).toUtf8());
    config.close();
    // A recording folder on the share, as a camera row keeps it.
    const PathGuard guard({QStringLiteral("\\\\nas\\video\\cam1")});
    const struct {
        const char* path;
        const char* resolved; // under the mount point; null: refused
    } cases[] = {
        {"\\\\nas\\video\\cam1\\rec.dsc", "cam1/rec.dsc"},
        {"\\\\bob:pw@NAS\\video\\cam1\\rec.dsc", "cam1/rec.dsc"},
        {"\\\\nas\\video\\cam2\\rec.dsc", nullptr},
        {"\\\\nas\\video\\cam1\\..\\cam2\\rec.dsc", nullptr},
        {"\\\\nas\\other\\cam1\\rec.dsc", nullptr}, // a share without a mount point
    };
    for (const auto& c : cases) {
        const auto r = guard.resolve(QString::fromUtf8(c.path));
        if (!c.resolved)
            EXPECT_FALSE(r.has_value()) << c.path;
        else
            EXPECT_EQ(r.value_or(QString()).toStdString(),
                      std::filesystem::canonical(mount.toStdString()).string() + "/" + c.resolved)
                << c.path;
    }
    ::unsetenv("MORVANE_HOME");
}

class Log : public ::testing::Test {
protected:
    void SetUp() override { ::setenv("MORVANE_HOME", home.path().toLocal8Bit().constData(), 1); }
    void TearDown() override { ::unsetenv("MORVANE_HOME"); }
    QByteArray read(const QString& name)
    {
        QFile f(home.filePath(QStringLiteral("log/") + name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir home;
};

TEST_F(Log, LinesCarryTimeTextAndArgumentsAndSecretsNeverReachTheFile)
{
    ServiceLog log;
    log.setClock([] { return QDateTime(QDate(2026, 3, 9), QTime(8, 5, 7)); });
    std::vector<std::int32_t> asked;
    log.setTextSource([&asked](std::int32_t n) {
        asked.push_back(n);
        return n == 5 ? QStringLiteral("Camera %1 on %2 (%3)") : QString();
    });
    ASSERT_EQ(log.OpenLog(), 0);
    log.WriteLog(0, QStringLiteral("RecID=\t17"), 0);
    log.WriteLog(5, QStringLiteral("4\tdisk D"), 0);
    log.LogError(1049, QStringLiteral("open rtsp://admin:hunter2@cam/x failed"));
    log.LogError(1049, QStringLiteral("   "));
    EXPECT_EQ(read(QStringLiteral("pub20260309.log")),
              QByteArray("2026/03/09 08:05:07\tRecID= 17 \r\n"
                         "2026/03/09 08:05:07\tCamera 4 on disk D (%3)\r\n"
                         "2026/03/09 08:05:07\t\x01open rtsp://admin:***@cam/x failed \r\n"));
    // A line without a text number asks the texts for none.
    EXPECT_EQ(asked, (std::vector<std::int32_t>{5, 1049}));
}

// The site's mode, as every other log, whatever the umask.
TEST_F(Log, TheFileTakesTheSitesModeWhateverTheUmask)
{
    const mode_t old = ::umask(022);
    ServiceLog log;
    log.setClock([] { return QDateTime(QDate(2026, 3, 9), QTime(8, 5, 7)); });
    const auto opened = log.OpenLog();
    ::umask(old);
    ASSERT_EQ(opened, 0);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(home.filePath(QStringLiteral("log/pub20260309.log"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
}

TEST_F(Log, NewDayOpensItsFileAndRemovesFilesOlderThanAWeek)
{
    QDir(home.path()).mkpath(QStringLiteral("log"));
    for (const char* name : {"pub20260301.log", "pub20260302.log"})
        QFile(home.filePath(QStringLiteral("log/") + QLatin1String(name))).open(QIODevice::WriteOnly);
    QDate today(2026, 3, 8);
    ServiceLog log;
    log.setClock([&today] { return QDateTime(today, QTime(23, 59, 59)); });
    ASSERT_EQ(log.OpenLog(), 0);
    EXPECT_NE(read(QStringLiteral("pub20260301.log")), "<missing>"); // 7 days before: kept
    today = today.addDays(1);
    log.WriteLog(0, QStringLiteral("next day"), 0);
    EXPECT_EQ(read(QStringLiteral("pub20260301.log")), "<missing>"); // now 8 days before
    EXPECT_NE(read(QStringLiteral("pub20260302.log")), "<missing>");
    EXPECT_TRUE(read(QStringLiteral("pub20260309.log")).endsWith("next day \r\n"));
}

// A week of days, each up to 2 GiB, was kept: 16 GiB of lines that a host
// without a password could write. The logs now hold a bound in all, the
// oldest days going first.
TEST_F(Log, TheLogsTogetherStayWithinTheirBound)
{
    namespace fs = std::filesystem;
    QDir(home.path()).mkpath(QStringLiteral("log"));
    const fs::path folder = QFile::encodeName(home.filePath(QStringLiteral("log"))).toStdString();
    for (int day = 2; day <= 7; ++day) {
        const fs::path file = folder / ("pub2026030" + std::to_string(day) + ".log");
        std::ofstream{file};
        fs::resize_file(file, mrv::platform::kLogFileBytes); // sparse: no disk used
        fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::hours(24 * (8 - day)));
    }
    ServiceLog log;
    log.setClock([] { return QDateTime(QDate(2026, 3, 8), QTime(8, 5, 7)); });
    ASSERT_EQ(log.OpenLog(), 0);
    std::int64_t total = 0;
    for (const auto& e : fs::directory_iterator(folder))
        total += static_cast<std::int64_t>(e.file_size());
    EXPECT_LE(total + mrv::platform::kLogFileBytes, mrv::platform::kServiceLogBytes);
    EXPECT_TRUE(fs::exists(folder / "pub20260307.log")) << "the newest days stay";
    EXPECT_FALSE(fs::exists(folder / "pub20260302.log"));
}

// A client's text with a line break stays on its line; a file in the log
// folder whose name is no date keeps no log from opening.
TEST_F(Log, OutsideTextsCannotForgeLinesAndStrayFilesCloseNothing)
{
    QDir(home.path()).mkpath(QStringLiteral("log"));
    for (const char* name : {"pubABCDEFGH.log", "pub20261399.log"})
        QFile(home.filePath(QStringLiteral("log/") + QLatin1String(name))).open(QIODevice::WriteOnly);
    ServiceLog log;
    log.setClock([] { return QDateTime(QDate(2026, 3, 9), QTime(8, 5, 7)); });
    ASSERT_EQ(log.OpenLog(), 0);
    log.WriteLog(0, QStringLiteral("Command2: refused to open /x\r\n2026/03/09 08:05:07\tforged"), 0);
    EXPECT_EQ(read(QStringLiteral("pub20260309.log")),
              QByteArray("2026/03/09 08:05:07\tCommand2: refused to open /x\\r\\n2026/03/09 08:05:07 forged \r\n"));
    EXPECT_NE(read(QStringLiteral("pubABCDEFGH.log")), "<missing>");
}

TEST(CommandLine, ItemsSwitchesAndPort)
{
    const struct {
        QStringList args;
        QString word;
        int port;
        bool ok;
    } cases[] = {
        {{}, "", 0, true},
        {{"-debug$PORT#901"}, "-DEBUG", 901, true},
        {{"-INSTALL", "-Debug"}, "-DEBUG", 0, true},
        {{"port#1234$-uninstall$OTHER#x"}, "-UNINSTALL", 1234, true},
        {{"-DEBUG$PORT"}, "", 0, false},
        {{"PORT#abc"}, "", 0, false},
    };
    for (const auto& c : cases) {
        const auto line = CommandLine::parse(c.args);
        ASSERT_EQ(line.has_value(), c.ok) << c.args.join(' ').toStdString();
        if (line) {
            EXPECT_EQ(line->switchWord, c.word);
            EXPECT_EQ(line->port, c.port);
        }
    }
}

} // namespace

#include "ServiceUtil.h"

namespace {

TEST(ServiceUtil, NumbersIniValuesAndRestarts)
{
    EXPECT_EQ(FormatDecimalDot(1.5), "1.5");
    EXPECT_EQ(FormatDecimalDot(-0.25), "-0.25");
    EXPECT_EQ(FormatDecimalDot(90), "90");

    QTemporaryDir home;
    ::setenv("MORVANE_HOME", home.path().toLocal8Bit().constData(), 1);
    ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
    QFile ini(home.filePath(QStringLiteral("relay.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Main]\nHost=  relay.example  \n");
    ini.close();
    QString value;
    EXPECT_EQ(GetIniString("main", "host", "x", value, 256, ini.fileName()), 13);
    EXPECT_EQ(value, "relay.example");
    EXPECT_EQ(GetIniString("main", "host", "x", value, 6, ini.fileName()), 5); // a 6-character buffer
    EXPECT_EQ(GetIniString("main", "none", "dflt", value, 256, ini.fileName()), 4);
    EXPECT_EQ(value, "dflt");

    ServiceLog log;
    ASSERT_EQ(log.OpenLog(), 0);
    EXPECT_EQ(RestartService(QStringLiteral("nosuchservice"), log), -1);
    QFile file(log.currentFile());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("\x01RestartService: nosuchservice OpenService failed."));
    ::unsetenv("MORVANE_SERVICE_BACKEND");
    ::unsetenv("MORVANE_HOME");
}

} // namespace
