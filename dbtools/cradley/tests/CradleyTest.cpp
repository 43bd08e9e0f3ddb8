// The check at installation on real database files, with scripted answers in
// place of the message boxes.
#include "DatabaseCheck.h"

#include "CDBUpdater.h"
#include "database/SqlConnection.h"
#include "mrv/platform/DatabaseUseLock.h"
#include "mrv/platform/FileShareLock.h"
#include "mrv/platform/NamedMutex.h"
#include "mrvlang/mdl_ml.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using mrv::cradley::CheckDatabase;
using mrv::cradley::Dialogs;
using mrv::ulvestad::CDBUpdater;

class Cradley : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ::setenv("MORVANE_HOME", home_.path().toLocal8Bit().constData(), 1);
        live_ = home_.filePath("vureda.ddd");
    }
    void TearDown() override { ::unsetenv("MORVANE_HOME"); }
    void makeLive(int version)
    {
        QString error;
        ASSERT_TRUE(CDBUpdater::createDatabase(live_, version, &error)) << error.toStdString();
        mrv::brennix::SqlConnection c;
        ASSERT_TRUE(c.open(live_));
        QSqlQuery q(c.database());
        ASSERT_TRUE(q.exec("insert into prms (nm, val) values ('mine', 'O''Neil')"));
    }
    int check(bool answer)
    {
        shown_.clear();
        const Dialogs d{[&](const QString& t) {
                            shown_ << "ask:" + t;
                            return answer;
                        },
                        [&](const QString& t) { shown_ << "inform:" + t; },
                        [&](const QString& t) { shown_ << "warn:" + t; }};
        return CheckDatabase(live_, d);
    }
    QStringList files() const { return QDir(home_.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    QTemporaryDir home_;
    QString live_;
    QStringList shown_;
};

TEST_F(Cradley, UpgradesAnOlderLiveDatabaseAndKeepsTheOldOneUnderADatedName)
{
    makeLive(7);
    EXPECT_EQ(check(true), 0);
    ASSERT_EQ(shown_.size(), 2);
    EXPECT_TRUE(shown_[0].startsWith("ask:A previous version database has been detected.\r\n"));
    EXPECT_EQ(shown_[1], "inform:Database successfully updated!");
    EXPECT_EQ(CDBUpdater::VersionOf(live_), mrv::ulvestad::kLastSchemaVersion);
    const QStringList all = files();
    ASSERT_EQ(all.size(), 2) << all.join(' ').toStdString();
    EXPECT_TRUE(QRegularExpression("^vuredaSetup\\d{14}\\.ddd$").match(all[1]).hasMatch()) << all[1].toStdString();
    EXPECT_EQ(CDBUpdater::VersionOf(home_.filePath(all[1])), 7);
    mrv::brennix::SqlConnection c;
    ASSERT_TRUE(c.openReadOnly(live_));
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec("select val from prms where nm = 'mine'") && q.next());
    EXPECT_EQ(q.value(0).toString(), "O'Neil");
}

TEST_F(Cradley, LeavesEveryFileAsItWasUnlessItUpgrades)
{
    struct Case {
        const char* what;
        int version;    // -1: no live file
        bool answer;
        bool holdOpen;  // another program has the live file open
        int exitCode;
        QStringList shown;
    };
    const QString failure = "warn:Unable to update the database. With the suite's services stopped, upgrade it in place as root: mrvtool db update <database> <database>";
    const Case cases[] = {
        {"already current: nothing shown", mrv::ulvestad::kLastSchemaVersion, true, false, 0, {}},
        {"the answer is no", 3, false, false, 2, {"ask"}},
        {"no database: a failure without the question", -1, true, false, 1, {failure}},
        {"the file is in use", 5, true, true, 1, {"ask", failure}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(live_);
        if (c.version >= 0)
            makeLive(c.version);
        mrv::brennix::SqlConnection user;
        if (c.holdOpen) {
            ASSERT_TRUE(user.open(live_));
        }
        // With the file open, its log lies beside it.
        const QStringList before = files();
        EXPECT_EQ(check(c.answer), c.exitCode);
        QStringList kinds;
        for (const QString& s : shown_)
            kinds << (s.startsWith("ask:") ? "ask" : s);
        EXPECT_EQ(kinds, c.shown);
        EXPECT_EQ(files(), before);
        if (c.version >= 0) {
            EXPECT_EQ(CDBUpdater::VersionOf(live_), c.version);
        }
    }
}

// From the copy to the swap no program can open the live file: a row it
// wrote meanwhile would land only in the dated old file. The upgrade is held
// at its start (another upgrade holds the installation's upgrade mutex)
// while the live file is tried.
TEST_F(Cradley, NoProgramOpensTheLiveFileWhileItIsUpgraded)
{
    makeLive(7);
    mrv::platform::NamedMutex upgrades("dbupd");
    ASSERT_TRUE(upgrades.lock());
    int result = -1;
    std::thread check([&] {
        const Dialogs d{[](const QString&) { return true; }, [](const QString&) {}, [](const QString&) {}};
        result = CheckDatabase(live_, d);
    });
    const auto shut = [&] {
        mrv::platform::DatabaseUseLock user;
        return !user.acquire(QFile::encodeName(live_).toStdString(), mrv::platform::FileShareLock::Mode::Shared);
    };
    // Generous: the event normally comes at once.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool closed = false;
    while (!(closed = shut()) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_TRUE(closed);
    upgrades.unlock();
    check.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(CDBUpdater::VersionOf(live_), mrv::ulvestad::kLastSchemaVersion);
}

// When the upgraded copy cannot take the live file's name, the live file
// gets its own name back: the installation keeps a database.
TEST_F(Cradley, AFailedSwapPutsTheLiveFileBack)
{
    makeLive(7);
    const QStringList before = files();
    int renames = 0;
    mrv::cradley::setRenameForTests([&](const QString& from, const QString& to) {
        if (++renames == 2)
            return false; // the copy into the live file's place
        return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
    });
    EXPECT_EQ(check(true), 1);
    mrv::cradley::setRenameForTests({});
    EXPECT_EQ(renames, 3);
    EXPECT_EQ(files(), before);
    EXPECT_EQ(CDBUpdater::VersionOf(live_), 7);
    mrv::brennix::SqlConnection c;
    ASSERT_TRUE(c.openReadOnly(live_));
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec("select val from prms where nm = 'mine'") && q.next());
    EXPECT_EQ(q.value(0).toString(), "O'Neil");
}

// The person reads the installation's language, whatever the set-up's: the
// texts of the live database's active language, the built-in English where
// it has none or no texts could be loaded.
TEST_F(Cradley, ItsTextsAreThoseOfTheInstallationsLanguage)
{
    using mrv::cradley::Text;
    makeLive(mrv::ulvestad::kLastSchemaVersion);
    mrv::lang::mdl_ml::FreeLanguage();
    EXPECT_FALSE(mrv::cradley::loadTexts(home_.filePath("missing.ddd")));
    EXPECT_EQ(mrv::cradley::message(Text::Success), "Database successfully updated!");
    EXPECT_EQ(mrv::cradley::message(Text::Question),
              "A previous version database has been detected.\r\nDo you wish to update it to the new version?");
    EXPECT_EQ(mrv::cradley::message(Text::Title), "Caldrix Setup");

    // A site's own language, active in its database.
    ASSERT_TRUE(QDir(home_.path()).mkpath("lang"));
    QFile own(home_.filePath("lang/spanish.txt"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write("29304\tBase de datos actualizada correctamente!\n");
    own.close();
    {
        mrv::brennix::SqlConnection c;
        ASSERT_TRUE(c.open(live_));
        QSqlQuery q(c.database());
        ASSERT_TRUE(q.exec("update lng set actv = 0"));
        ASSERT_TRUE(q.exec("insert into lng (value, file, actv) values (270, 'lang/spanish.txt', 1)"));
    }
    QString why;
    ASSERT_TRUE(mrv::cradley::loadTexts(live_, &why)) << why.toStdString();
    EXPECT_EQ(mrv::cradley::message(Text::Success), "Base de datos actualizada correctamente!");
    EXPECT_EQ(mrv::cradley::message(Text::Failure),
              "Unable to update the database. With the suite's services stopped, upgrade it in place as root: mrvtool db update <database> <database>")
        << "a text the site's file lacks";
    mrv::lang::mdl_ml::FreeLanguage();
}

TEST(CradleyText, TheOldDatabaseIsNamedByTheUpgradesTime)
{
    EXPECT_EQ(mrv::cradley::oldDatabaseName("/srv/suite/vureda.ddd", QDateTime(QDate(2024, 1, 31), QTime(23, 59, 59))),
              "/srv/suite/vuredaSetup20240131235959.ddd");
}

} // namespace
