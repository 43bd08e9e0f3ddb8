// The daily supervision record files: their bytes, the item texts read back,
// damaged and missing days, the 2 GiB limit and concurrent writers.
#include "C_Supfile.h"
#include "SupItem.h"

#include "mrv/platform/NamedMutex.h"

#include <mrv/test/PeerProcess.h>
#include <mrv/test/TestPaths.h>

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <thread>

using mrv::supervision::C_Supfile;

// Texts in test messages as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

class Supfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        ::setenv("MORVANE_HOME", home.path().toLocal8Bit().constData(), 1);
    }
    void TearDown() override { ::unsetenv("MORVANE_HOME"); }

    QString logFile(const QString& name) const { return home.filePath(QStringLiteral("log/") + name); }
    QString today() const { return C_Supfile::dayName(QDate::currentDate()); }
    QByteArray bytes(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A fixture file made from its hex dump, as xxd -r -p makes it.
    void fromHex(const QString& name, const std::string& hex) const
    {
        const QString hexFile = home.filePath(name + QStringLiteral(".hex"));
        QFile f(hexFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(hex.data(), static_cast<qint64>(hex.size()));
        f.close();
        QDir().mkpath(home.filePath(QStringLiteral("log")));
        const auto run = mrv::test::runProgram(
            {"sh", "-c", "xxd -r -p '" + hexFile.toStdString() + "' > '" + logFile(name).toStdString() + "'"});
        ASSERT_EQ(run.exit, 0) << run.err;
    }
    int write(const QString& item)
    {
        C_Supfile f;
        EXPECT_EQ(f.LockFile(), 0);
        const int rc = f.WriteFile(item);
        f.UnLockFile();
        return rc;
    }
    // The items of a day as the log viewer reads them; nullopt when it cannot.
    std::optional<QStringList> day(const QString& name)
    {
        C_Supfile f;
        if (f.InitFileToLog(name) != 0)
            return std::nullopt;
        QStringList items;
        const bool ok = f.FileEOF() || f.ReadFileToLog() == 0;
        for (qint32 i = 0; ok && i <= f.LogReturnItmSz(); ++i)
            items << f.ReturnLogItm(i);
        f.UnLockFile();
        if (!ok)
            return std::nullopt;
        return items;
    }

    QTemporaryDir home;
};

// An item's text without its time field, and its time.
QString withoutTime(const QString& item) { return item.section(QLatin1Char('#'), 0, -2); }
double timeOf(const QString& item) { return item.section(QLatin1Char('#'), -1).toDouble(); }

} // namespace

TEST_F(Supfile, TwoItemsAreStoredByteForByte)
{
    const double before = mrv::supervision::NowOleDate();
    C_Supfile f;
    ASSERT_EQ(f.LockFile(), 0);
    ASSERT_EQ(f.WriteFile(QStringLiteral("2#0#0#  Camera 4 answers \t#")), 0);
    EXPECT_EQ(f.SvcItm(), QStringLiteral("1#0#2"));
    ASSERT_EQ(f.WriteFile(QStringLiteral("3#2#7#Señal#1$4@Gate@ERROR$#ignored")), 0);
    EXPECT_EQ(f.SvcItm(), QStringLiteral("17#2#3"));
    f.UnLockFile();
    const double after = mrv::supervision::NowOleDate();

    // Items: the trimmed first text, the second unchanged, Windows-1252.
    const QByteArray sup = bytes(logFile(today() + ".sup"));
    const QByteArray first = QByteArray::fromHex("020000" "10000000" "00000000") + "Camera 4 answers";
    const QByteArray second = QByteArray::fromHex("030207" "05000000" "0f000000") + "Se\xF1" "al" + "1$4@Gate@ERROR$";
    EXPECT_EQ(sup.toHex().toStdString(), (first + second).toHex().toStdString());

    const QByteArray sph = bytes(logFile(today() + ".sph"));
    ASSERT_EQ(sph.size(), 32);
    EXPECT_EQ(qFromLittleEndian<qint32>(sph.constData() + 0), 1);
    EXPECT_EQ(qFromLittleEndian<qint32>(sph.constData() + 4), first.size());
    EXPECT_EQ(qFromLittleEndian<qint32>(sph.constData() + 16), first.size() + 1);
    EXPECT_EQ(qFromLittleEndian<qint32>(sph.constData() + 20), second.size());
    for (int at : {8, 24}) {
        const double t = qFromLittleEndian<double>(sph.constData() + at);
        EXPECT_GE(t, before);
        EXPECT_LE(t, after);
        EXPECT_DOUBLE_EQ(t * 86400, std::round(t * 86400)) << "written to the second";
    }
    for (const QString& name : {today() + ".sup", today() + ".sph"})
        EXPECT_EQ(std::filesystem::status(logFile(name).toStdString()).permissions(),
                  std::filesystem::perms(0660));

    // Read back one by one and as a day.
    C_Supfile r;
    ASSERT_EQ(r.ReadFile(1), 0);
    EXPECT_EQ(withoutTime(r.ReturnItm()), QStringLiteral("2#0#0#Camera 4 answers#"));
    ASSERT_EQ(r.ReadFile(17), 0);
    EXPECT_EQ(withoutTime(r.ReturnItm()), QStringLiteral("3#2#7#Señal#1$4@Gate@ERROR$"));
    const auto items = day(today());
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(withoutTime(items->at(1)), QStringLiteral("3#2#7#Señal#1$4@Gate@ERROR$"));
    EXPECT_NEAR(timeOf(items->at(0)), qFromLittleEndian<double>(sph.constData() + 8), 1e-9) << "15 digits";
}

TEST_F(Supfile, BadItemsWriteNothing)
{
    const struct {
        const char* item;
        int rc;
        const char* stored; // fields 0 to 4 as read back
    } cases[] = {
        {"1#2#3#four", -1, nullptr},
        {"1#256#0#a#b", -1, nullptr},
        {"x#0#0#a#b", -1, nullptr},
        {"-1#0#0#a#b", -1, nullptr},
        {"#0#0#a#b", -1, nullptr},
        {"2.5#3.5#0.4#a#b", 0, "2#4#0#a#b"}, // rounded, ties to even
        {"0#3#0##", 0, "0#3#0##"},          // both texts empty: a bare header
    };
    qint64 supSize = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        EXPECT_EQ(write(QString::fromUtf8(c.item)), c.rc);
        const qint64 now = QFile(logFile(today() + ".sup")).size();
        if (c.rc != 0) {
            EXPECT_EQ(now, supSize) << "a refused item adds no byte";
            continue;
        }
        const auto items = day(today());
        ASSERT_TRUE(items);
        EXPECT_EQ(withoutTime(items->last()), QString::fromUtf8(c.stored));
        supSize = now;
    }
    EXPECT_EQ(supSize, 11 + 2 + 11) << "the empty item is exactly its header";
}

TEST_F(Supfile, ReadingDamagedOrMissingDays)
{
    // Index: item 1 at 1 (17 bytes), item 2 at 18 whose texts run past the
    // end of the item file, then 8 bytes of a partial entry.
    const std::string oneDay = "0000000000f9e540"; // 45000.0 as a little-endian double
    fromHex("20230101.sph", "01000000" "11000000" + oneDay + "12000000" "20000000" + oneDay + "0100000011000000");
    fromHex("20230101.sup", "000102" "03000000" "03000000" "616263" "78797a"   // 0#1#2#abc#xyz
                            "050200" "02000000" "08000000" "4f4b" "7a7a");       // texts cut after "zz"
    const auto items = day(QStringLiteral("20230101"));
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2) << "a trailing partial entry is ignored";
    EXPECT_EQ(items->at(0), QStringLiteral("0#1#2#abc#xyz#45000"));
    EXPECT_EQ(items->at(1), QStringLiteral("5#2#0#OK#") + QString(8, QChar(0)) + QStringLiteral("#45000"));

    // An index without a whole entry: the day read fails; no files: the
    // opening fails and leaves the lock free for others.
    fromHex("20230102.sph", "0100000011000000");
    fromHex("20230102.sup", "00");
    EXPECT_FALSE(day(QStringLiteral("20230102")));
    {
        C_Supfile f;
        EXPECT_EQ(f.InitFileToLog(QStringLiteral("20230103")), -1);
        EXPECT_TRUE(f.FileEOF());
        bool taken = false;
        std::thread other([&] {
            mrv::platform::NamedMutex m((today() + QStringLiteral(".supMutex")).toStdString());
            taken = m.tryLock();
            if (taken)
                m.unlock();
        });
        other.join();
        EXPECT_TRUE(taken);
    }

    // Single reads by entry position.
    write(QStringLiteral("4#1#0#one#"));
    C_Supfile r;
    for (const qint32 pos : {0, -1, 17, 33})
        EXPECT_EQ(r.ReadFile(pos), -1) << pos;
    EXPECT_EQ(r.ReadFile(1), 0);
}

TEST_F(Supfile, AFullDayRefusesTheWriteAndKeepsItsItems)
{
    ASSERT_EQ(write(QStringLiteral("0#0#0#first#")), 0);
    const QString sup = logFile(today() + ".sup");
    const QString sph = logFile(today() + ".sph");
    // Grow the item file (sparse) to 10 bytes below the limit.
    {
        QFile f(sup);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(C_Supfile::kMaxFileSize - 10));
    }
    const QByteArray indexBefore = bytes(sph);
    EXPECT_EQ(write(QStringLiteral("0#0#0#second#")), -1);
    EXPECT_EQ(write(QStringLiteral("0#0#0##")), -1) << "11 bytes do not fit in 10";
    EXPECT_EQ(QFile(sup).size(), C_Supfile::kMaxFileSize - 10);
    EXPECT_EQ(bytes(sph), indexBefore);
    C_Supfile r;
    ASSERT_EQ(r.ReadFile(1), 0);
    EXPECT_EQ(withoutTime(r.ReturnItm()), QStringLiteral("0#0#0#first#"));
    QFile(sup).remove();
}

TEST_F(Supfile, RemoteModeTouchesNoFile)
{
    C_Supfile f;
    EXPECT_TRUE(f.FileEOF());
    f.setRemote(true);
    f.setRemoteHost(QStringLiteral("10.0.0.9"));
    f.setRemotePassword(QStringLiteral("far too long a password"));
    EXPECT_EQ(f.LockFile(), 0);
    EXPECT_EQ(f.WriteFile(QStringLiteral("0#0#0#a#b")), -1);
    EXPECT_EQ(f.InitFileToLog(today()), 0);
    EXPECT_EQ(f.ReadFileToLog(), -1);
    EXPECT_FALSE(f.FileEOF());
    EXPECT_EQ(f.UnLockFile(), 0);
    EXPECT_FALSE(QFile::exists(logFile(today() + ".sup")));
    EXPECT_FALSE(QFile::exists(logFile(today() + ".sph")));
    f.setRemote(false);
    EXPECT_EQ(f.LockFile(), 0);
    EXPECT_EQ(f.UnLockFile(), 0);
}

TEST_F(Supfile, ToolWritesAndListsADay)
{
    auto tool = [&](std::vector<std::string> args) {
        args.insert(args.begin(), mrv::test::program("mrvtool"));
        return mrv::test::runProgram(args);
    };
    const auto w1 = tool({"sup", "write", "2#0#0#Gate answers#"});
    const auto w2 = tool({"sup", "write", "2#2#0#Yard is silent#7@Yard"});
    EXPECT_EQ(w1.out, "entry=1\n") << w1.err;
    EXPECT_EQ(w2.out, "entry=17\n") << w2.err;
    const auto d = tool({"sup", "day"});
    ASSERT_EQ(d.exit, 0) << d.err;
    const QStringList lines = QString::fromStdString(d.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << d.out;
    EXPECT_EQ(lines[0], QStringLiteral("count=2"));
    EXPECT_EQ(withoutTime(lines[1]), QStringLiteral("item=2#0#0#Gate answers#"));
    EXPECT_EQ(withoutTime(lines[2]), QStringLiteral("item=2#2#0#Yard is silent#7@Yard"));
    EXPECT_GT(timeOf(lines[2]), 45000.0);

    const auto bad = tool({"sup", "write", "2#0#0#four fields"});
    EXPECT_NE(bad.exit, 0);
    EXPECT_NE(bad.err.find("mrvtool:"), std::string::npos);
    const auto none = tool({"sup", "day", "--day", "19990101"});
    EXPECT_NE(none.exit, 0);
    EXPECT_NE(none.err.find("no record files"), std::string::npos) << none.err;
}

TEST_F(Supfile, TwoProcessesWritingUnderTheDayLockLoseNothing)
{
    const int each = 500;
    std::atomic<int> failures{0};
    auto writer = [&](const std::string& item) {
        const auto run = mrv::test::runProgram(
            {mrv::test::program("mrvtool"), "sup", "write", item, "--count", std::to_string(each)}, 600000);
        if (run.exit != 0)
            ++failures;
    };
    std::thread a(writer, "1#0#0#writer A#aaaaaaaaaaaaaaaaaaaa");
    std::thread b(writer, "2#1#0#writer B, a longer text to interleave#b");
    a.join();
    b.join();
    ASSERT_EQ(failures, 0);
    const auto items = day(today());
    ASSERT_TRUE(items);
    int fromA = 0, fromB = 0;
    for (const QString& item : *items) {
        const QString fields = withoutTime(item);
        if (fields == QStringLiteral("1#0#0#writer A#aaaaaaaaaaaaaaaaaaaa"))
            ++fromA;
        else if (fields == QStringLiteral("2#1#0#writer B, a longer text to interleave#b"))
            ++fromB;
        else
            ADD_FAILURE() << "damaged item " << item.toStdString();
    }
    EXPECT_EQ(fromA, each);
    EXPECT_EQ(fromB, each);
}

// A day's files are read by name in a folder every member may add to. A
// link there to another day's files is not read for that day, nor is a pipe
// (whose open for reading would wait for a writer for good: the supervision
// service reads the day's items so).
TEST_F(Supfile, ADayWhoseFilesAreALinkOrAPipeIsNotRead)
{
    ASSERT_EQ(write(QStringLiteral("2#0#0#Camera 4 answers#")), 0);
    ASSERT_TRUE(day(today()).has_value());
    const QString linked = QStringLiteral("20200101"), piped = QStringLiteral("20200102");
    for (const char* ext : {".sup", ".sph"})
        ASSERT_TRUE(QFile::link(logFile(today() + ext), logFile(linked + ext)));
    EXPECT_FALSE(day(linked).has_value());
    ASSERT_TRUE(QFile::copy(logFile(today() + ".sup"), logFile(piped + ".sup")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(logFile(piped + ".sph")).constData(), 0660), 0);
    EXPECT_FALSE(day(piped).has_value());
}
