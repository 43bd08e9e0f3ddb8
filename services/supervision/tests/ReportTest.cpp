// The monitors' report: the line in their shared daily log, the item in the
// day's record files and the notice, as `mrvtool sup report` makes them in a
// process of its own; the log's day change and its size limit in-process.
#include "MonitorTestSupport.h"
#include "mdl_log.h"

#include "mrv/platform/LogFiles.h"

#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace mrv::monitor;
using namespace mrv::monitor::test;

TEST(MonitorReport, LineItemAndNoticeForEachSeverity)
{
    Home home;
    // Without a supervision service the item is written all the same.
    int code = 0;
    QString out = runTool({"sup", "report", "--monitor", "3", "--severity", "0", "Nobody listens"}, &code);
    ASSERT_EQ(code, 0) << out.toStdString();
    EXPECT_EQ(out.trimmed(), QStringLiteral("entry=1"));

    NoticeReader reader;
    struct Case {
        QStringList args;
        int monitor, severity, kind;
        const char* text; // as stored (trimmed)
        const char* code;
        int failed;       // -1: no notice
        const char* line; // after "<time>\t"
    } cases[] = {
        {{"--monitor", "5", "--severity", "0", "--kind", "8", "--code", "604", "Started"}, 5, 0, 8, "Started", "604",
         0, "Bellasis: Started \r\n"},
        // A failed check always carries the failure flag; "#" would cut the
        // item's fields, so it becomes a blank in the text and the code.
        {{"--monitor", "0", "--severity", "2", "--kind", "8", "--code", "/srv#1$10", "Low # space"}, 0, 2, 8,
         "Low   space", "/srv 1$10", 1, "Alcombe: Low # space \r\n"},
        // Each TAB-separated piece is followed by one blank.
        {{"--monitor", "4", "--severity", "3", "--notice", "0", "Two\tpieces"}, 4, 3, 0, "Two pieces", "", -1,
         "Harnwick: Two pieces \r\n"},
        {{"--monitor", "1", "--severity", "1", "--code", "1049", "Clock error"}, 1, 1, 0, "Clock error", "1049", 0,
         "Yarrowdel: Clock error \r\n"},
        // No secret reaches the log, nor the item the clients read.
        {{"--monitor", "2", "--severity", "2", "--code", "7$http://u:pw@cam/a?pwd=x", "rtsp://admin:hush@10.0.0.9/live"},
         2, 2, 0, "rtsp://admin:***@10.0.0.9/live", "7$http://u:***@cam/a?pwd=***", 1,
         "Ossland: rtsp://admin:***@10.0.0.9/live \r\n"},
    };
    int entry = 1;
    for (const Case& c : cases) {
        out = runTool(QStringList{"sup", "report"} + c.args, &code);
        ASSERT_EQ(code, 0) << out.toStdString();
        entry += 16;
        EXPECT_EQ(out.trimmed(), QStringLiteral("entry=%1").arg(entry)) << c.line;
        mrv::supervision::C_Supfile file;
        ASSERT_EQ(file.ReadFile(entry), 0);
        const QStringList f = file.ReturnItm().split(QLatin1Char('#'));
        ASSERT_EQ(f.size(), 6) << file.ReturnItm().toStdString();
        EXPECT_EQ(f.mid(0, 5), (QStringList{QString::number(c.monitor), QString::number(c.severity),
                                            QString::number(c.kind), QString::fromUtf8(c.text),
                                            QString::fromUtf8(c.code)}));
        const QByteArray log = todaysMonitorLog();
        EXPECT_TRUE(log.endsWith(QByteArray("\t") + c.line)) << log.right(120).toStdString();
        if (c.failed < 0)
            continue;
        const auto item = reader.next(std::chrono::seconds(10));
        ASSERT_TRUE(item) << c.line;
        EXPECT_EQ(item->notice.position, entry);
        EXPECT_EQ(item->notice.severity, c.severity);
        EXPECT_EQ(item->notice.monitor, c.monitor);
        EXPECT_EQ(item->notice.failed, c.failed) << *item;
    }
    EXPECT_FALSE(reader.next(std::chrono::milliseconds(0))) << "a notice for --notice 0";

    // Every line: "yyyy/mm/dd hh:mm:ss", TAB, the program, CR LF.
    const QList<QByteArray> lines = todaysMonitorLog().split('\n');
    EXPECT_EQ(lines.size(), 7); // six lines and the empty rest
    for (const QByteArray& line : lines.mid(0, 6))
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{4}/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d\\t[A-Z][a-z]+: .* \\r$"))
                        .match(QString::fromLatin1(line))
                        .hasMatch())
            << line.toStdString();

    // Bad arguments are refused with the usage, writing nothing.
    for (const QStringList& bad : {QStringList{"--monitor", "6", "--severity", "0", "x"},
                                   QStringList{"--monitor", "0", "--severity", "256", "x"},
                                   QStringList{"--monitor", "0", "x"},
                                   QStringList{"--monitor", "0", "--severity", "0", "--notice", "2", "x"}}) {
        out = runTool(QStringList{"sup", "report"} + bad, &code);
        EXPECT_NE(code, 0) << bad.join(' ').toStdString();
    }
    EXPECT_EQ(todaysMonitorLog().count('\n'), 6);
}

TEST(MonitorReport, FailuresOfTheRunFlagEveryLaterNoticeAndBlankTextsAreNotReported)
{
    Home home;
    NoticeReader reader;
    MonitorLog log(QStringLiteral("Harnwick"), kRecordFiles);
    ASSERT_EQ(log.InitializeLog(), 0);
    EXPECT_EQ(log.ReportNonBlank(QStringLiteral(" \t "), kFailedCheck, QString(), 0, 1), 0);
    EXPECT_GT(log.Report(QStringLiteral("start"), kInformation, QString(), 0, 1), 0);
    log.addFailure();
    EXPECT_GT(log.Report(QStringLiteral("end"), kSummary, QStringLiteral("1$/a/b$"), 0, 1), 0);
    auto first = reader.next(std::chrono::seconds(10));
    auto second = reader.next(std::chrono::seconds(10));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->text, QStringLiteral("start"));
    EXPECT_EQ(first->notice.failed, 0);
    EXPECT_EQ(second->code, QStringLiteral("1$/a/b$"));
    EXPECT_EQ(second->notice.failed, 1);
    EXPECT_FALSE(reader.next(std::chrono::milliseconds(0)));

    // Suspended, nothing at all happens.
    log.setSuspended(true);
    EXPECT_EQ(log.Report(QStringLiteral("hidden"), kInformation, QString(), 0, 1), 0);
    EXPECT_FALSE(todaysMonitorLog().contains("hidden"));
}

TEST(MonitorLogFile, EachDayHasItsFileAndItsMutexAndAFullFileMovesToDot1)
{
    Home home;
    QDateTime now(QDate(2026, 3, 8), QTime(23, 59, 59));
    SupprocLog log;
    log.setClock([&] { return now; });
    auto write = [&](const QString& text) {
        bool changed = false;
        EXPECT_TRUE(log.lock(&changed));
        EXPECT_TRUE(log.open());
        EXPECT_TRUE(log.writeLine(text));
        log.close();
        log.unlock();
        return changed;
    };
    // The day's file is the site's whatever the monitor's umask.
    const mode_t umask = ::umask(077);
    EXPECT_TRUE(write(QStringLiteral("Bellasis: before ")));
    ::umask(umask);
    struct stat st{};
    ASSERT_EQ(::stat(QFile::encodeName(SupprocLog::folder() + QStringLiteral("supproc20260308.log")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0660u);
    EXPECT_FALSE(write(QStringLiteral("Bellasis: still ")));
    now = now.addSecs(2);
    EXPECT_TRUE(write(QStringLiteral("Bellasis: after ")));
    const QString folder = SupprocLog::folder();
    EXPECT_EQ(readFile(folder + QStringLiteral("supproc20260308.log")),
              QByteArray("2026/03/08 23:59:59\tBellasis: before \r\n2026/03/08 23:59:59\tBellasis: still \r\n"));
    EXPECT_EQ(readFile(folder + QStringLiteral("supproc20260309.log")),
              QByteArray("2026/03/09 00:00:01\tBellasis: after \r\n"));
    const QStringList locks = QDir(home.path(QStringLiteral("run/locks"))).entryList(QDir::Files);
    EXPECT_TRUE(locks.filter(QStringLiteral("supproc20260308.logMutex")).size() == 1) << locks.join(' ').toStdString();
    EXPECT_TRUE(locks.filter(QStringLiteral("supproc20260309.logMutex")).size() == 1) << locks.join(' ').toStdString();

    // A file one line short of its limit (sparse: no disk used): the line that
    // would pass the limit starts a new file, the full one stays whole.
    const QString file = folder + QStringLiteral("supproc20260309.log");
    const QByteArray line = SupprocLog::lineBytes(now, QStringLiteral("Alcombe: over "));
    ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), SupprocLog::kMaxBytes - line.size() + 1), 0);
    write(QStringLiteral("Alcombe: over "));
    EXPECT_EQ(QFileInfo(file + QStringLiteral(".1")).size(), SupprocLog::kMaxBytes - line.size() + 1);
    EXPECT_EQ(readFile(file), line);
    // A line that just fits is appended.
    ASSERT_EQ(::truncate(QFile::encodeName(file).constData(), SupprocLog::kMaxBytes - line.size()), 0);
    write(QStringLiteral("Alcombe: over "));
    EXPECT_EQ(QFileInfo(file).size(), SupprocLog::kMaxBytes);
    ::unlink(QFile::encodeName(file).constData());
    ::unlink(QFile::encodeName(file + QStringLiteral(".1")).constData());
}

// The days' files, each up to twice the limit with its ".1", were kept for
// every day: the logs now hold a bound in all, the oldest going first.
TEST(MonitorLogFile, TheLogsTogetherStayWithinTheirBound)
{
    Home home;
    const QString folder = SupprocLog::folder();
    QDir().mkpath(folder);
    for (int day = 4; day <= 7; ++day) {
        const QString file = folder + QStringLiteral("supproc2026030%1.log").arg(day);
        for (const QString& name : {file, file + QStringLiteral(".1")}) {
            QFile f(name);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            ASSERT_TRUE(f.resize(SupprocLog::kMaxBytes)); // sparse: no disk used
            f.close();
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2026, 3, day), QTime(12, 0)), QFileDevice::FileModificationTime));
        }
    }
    QDateTime now(QDate(2026, 3, 8), QTime(8, 0));
    SupprocLog log;
    log.setClock([&] { return now; });
    ASSERT_TRUE(log.lock());
    ASSERT_TRUE(log.open());
    EXPECT_TRUE(log.writeLine(QStringLiteral("Bellasis: a new day ")));
    log.close();
    log.unlock();
    qint64 total = 0;
    for (const QFileInfo& f : QDir(folder).entryInfoList({QStringLiteral("supproc*")}, QDir::Files))
        total += f.size();
    EXPECT_LE(total, mrv::platform::kServiceLogBytes) << total;
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("supproc20260307.log.1"))) << "the newest stay";
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("supproc20260304.log")));
}

} // namespace

namespace {

// A monitor whose database cannot be opened says why and ends; the
// service-state monitor still makes its end report.
TEST(MonitorFrame, AStartWithoutItsDatabaseReportsAndEnds)
{
    ensureApp();
    struct Case {
        const char* program;
        int monitor;
        QStringList codes; // of the items the run leaves, in order
    } cases[] = {
        {"alcombe", 0, {""}},
        {"bellasis", 5, {"", "600"}},
    };
    for (const Case& c : cases) {
        Home home;
        ASSERT_TRUE(QFile::rename(home.database(), home.database() + QStringLiteral(".away")));
        NoticeReader reader;
        MonitorProcess monitor(c.program);
        EXPECT_EQ(monitor.wait(), 1) << monitor.output().toStdString();
        QList<NoticedItem> items;
        while (auto item = reader.next(std::chrono::milliseconds(items.size() < c.codes.size() ? 30000 : 500)))
            items << *item;
        QStringList codes;
        for (const NoticedItem& i : items)
            codes << i.code;
        EXPECT_EQ(codes, c.codes) << c.program;
        ASSERT_FALSE(items.isEmpty()) << c.program;
        EXPECT_EQ(items.first().monitor, c.monitor);
        EXPECT_EQ(items.first().severity, 1);
        EXPECT_TRUE(items.first().text.startsWith(QStringLiteral("OpenDB Error -2147467259: "))) << items.first();
        ASSERT_TRUE(QFile::rename(home.database() + QStringLiteral(".away"), home.database()));
    }
}

} // namespace
