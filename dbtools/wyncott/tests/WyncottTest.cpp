// The import program's window and activation offscreen, on real database
// files, with services run by the pid-file backend and a registered program.
#include "frmMain.h"

#include "CDBUpdater.h"
#include "database/SqlConnection.h"
#include "mrv/platform/AppRegistry.h"
#include "mrv/platform/ServiceControl.h"
#include "mrvlang/mdl_ml.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <chrono>
#include <mrv/test/TestPaths.h>

namespace {

using mrv::platform::ServiceControl;
using mrv::ulvestad::CDBUpdater;
using mrv::wyncott::frmMain;
using mrv::wyncott::ImportSession;

template <typename F>
bool waitFor(F condition, std::chrono::seconds limit = std::chrono::seconds(60))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QThread::msleep(20);
    }
    return true;
}

class Wyncott : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        static int argc = 1;
        static char name[] = "wyncott_tests";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance())
            new QApplication(argc, argv);
    }
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ::setenv("MORVANE_HOME", home_.path().toLocal8Bit().constData(), 1);
        ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
        live_ = home_.filePath("vureda.ddd");
        QString error;
        ASSERT_TRUE(CDBUpdater::createDatabase(live_, mrv::ulvestad::kLastSchemaVersion, &error)) << error.toStdString();
        QDir().mkpath(home_.filePath("old"));
        old_ = home_.filePath("old/vureda.ddd");
        ASSERT_TRUE(CDBUpdater::createDatabase(old_, 3, &error)) << error.toStdString();
        mrv::brennix::SqlConnection c;
        ASSERT_TRUE(c.open(old_));
        QSqlQuery q(c.database());
        ASSERT_TRUE(q.exec("insert into prms (nm, val) values ('imported', 'yes')"));
    }
    void TearDown() override
    {
        for (const char* unit : {"corrimar", "lindqvar"})
            ServiceControl::stop(unit, std::chrono::seconds(20));
        for (const auto& app : mrv::platform::AppRegistry::list())
            mrv::platform::AppRegistry::close(app.pid, std::chrono::seconds(20));
        ::unsetenv("MORVANE_SERVICE_BACKEND");
        ::unsetenv("MORVANE_HOME");
    }
    void installService(const char* unit)
    {
        QProcess p;
        p.start(QString(mrv::test::program("platform_service_helper")), {"-INSTALL", QStringLiteral("name=%1").arg(unit)});
        ASSERT_TRUE(p.waitForFinished(60000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    QStringList lines(frmMain& w) const
    {
        QStringList out;
        for (int i = 0; i < w.lvwProgress()->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = w.lvwProgress()->topLevelItem(i);
            out << (item->data(0, Qt::UserRole).toBool() ? "error:" : "") + item->text(0);
        }
        return out;
    }
    static QString enabled(frmMain& w)
    {
        QStringList keys;
        for (const char* k : {"open", "convert", "activate"})
            if (w.action(k)->isEnabled())
                keys << k;
        return keys.join(',');
    }

    QTemporaryDir home_;
    QString live_, old_;
};

TEST_F(Wyncott, ConvertsAVersion3DatabaseAndActivatesItStoppingAndRestartingTheSuite)
{
    installService("corrimar");
    installService("lindqvar");
    std::string error;
    ASSERT_TRUE(ServiceControl::start("corrimar", &error)) << error;
    ASSERT_TRUE(ServiceControl::start("lindqvar", &error)) << error;
    ASSERT_TRUE(ServiceControl::stop("lindqvar", std::chrono::seconds(20), &error)) << error; // installed, stopped

    const QString closedNote = home_.filePath("closed.txt");
    QProcess program;
    program.start(QString(mrv::test::program("wyncott_fake_program")), {"1", closedNote});
    ASSERT_TRUE(waitFor([] { return mrv::platform::AppRegistry::list().size() == 1; }));
    // The operator client is started again from the program folder.
    const QString programs = home_.filePath("bin");
    QDir().mkpath(programs);
    const QString restarted = home_.filePath("caldrix-started.txt");
    {
        QFile caldrix(programs + "/caldrix");
        ASSERT_TRUE(caldrix.open(QIODevice::WriteOnly));
        caldrix.write(QStringLiteral("#!/bin/sh\necho started > '%1'\n").arg(restarted).toUtf8());
        caldrix.close();
        caldrix.setPermissions(caldrix.permissions() | QFile::ExeOwner);
    }

    frmMain w(live_);
    w.activation().programFolder = programs;
    w.activation().askBackup = [] { return true; };
    const QString saved = home_.filePath("saved.ddd");
    w.activation().chooseBackupFile = [&] { return saved; };
    EXPECT_EQ(enabled(w), "open");
    w.openDialog = [&] { return old_; };
    w.runOpen();
    EXPECT_EQ(enabled(w), "convert");
    ASSERT_GE(lines(w).size(), 2);
    EXPECT_TRUE(lines(w)[1].endsWith(" 3.1")) << lines(w).join('\n').toStdString();
    w.runConvert();
    ASSERT_EQ(enabled(w), "activate") << lines(w).join('\n').toStdString();
    const QString converted = w.session().convertedCopy();
    EXPECT_EQ(CDBUpdater::VersionOf(converted), mrv::ulvestad::kLastSchemaVersion);

    w.runActivate();
    EXPECT_EQ(enabled(w), "open") << lines(w).join('\n').toStdString();
    EXPECT_FALSE(QFile::exists(converted));
    EXPECT_EQ(w.activation().stopMask(), 0x41u); // the operator client and the recording service
    EXPECT_TRUE(QFile::exists(closedNote));
    EXPECT_TRUE(program.waitForFinished(60000));
    EXPECT_EQ(CDBUpdater::VersionOf(live_), mrv::ulvestad::kLastSchemaVersion);
    EXPECT_EQ(CDBUpdater::VersionOf(saved), mrv::ulvestad::kLastSchemaVersion);
    mrv::brennix::SqlConnection c;
    ASSERT_TRUE(c.openReadOnly(live_));
    QSqlQuery q(c.database());
    ASSERT_TRUE(q.exec("select val from prms where nm = 'imported'") && q.next());
    EXPECT_EQ(q.value(0).toString(), "yes");
    c.close();
    // Started again: the service that ran and the program; the stopped one
    // and the ones not installed stay as they were.
    EXPECT_EQ(ServiceControl::query("corrimar"), ServiceControl::State::Running);
    EXPECT_EQ(ServiceControl::query("lindqvar"), ServiceControl::State::Stopped);
    EXPECT_TRUE(waitFor([&] { return QFile::exists(restarted); }));
}

TEST_F(Wyncott, TheListsColumnFollowsItsWidth)
{
    frmMain w(live_);
    w.show();
    EXPECT_EQ(w.size(), QSize(432, 330));
    EXPECT_EQ(w.lvwProgress()->columnWidth(0), w.lvwProgress()->width() - 47);
    w.lvwProgress()->resize(300, 100);
    EXPECT_EQ(w.lvwProgress()->columnWidth(0), 300 - 47);
}

TEST_F(Wyncott, RefusesWhatItCannotUseAndKeepsTheLiveDatabase)
{
    frmMain w(live_);
    const QString text = home_.filePath("notes.ddd");
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database");
    }
    // A file that is no database of the suite: an error line, and the open
    // command stays.
    w.openDialog = [&] { return text; };
    w.runOpen();
    EXPECT_EQ(enabled(w), "open");
    EXPECT_TRUE(lines(w).last().startsWith("error:")) << lines(w).join('\n').toStdString();
    // Cancelling the dialog adds nothing.
    const int before = lines(w).size();
    w.openDialog = [] { return QString(); };
    w.runOpen();
    EXPECT_EQ(lines(w).size(), before);

    // A current database needs no conversion: activate at once. Saving the
    // backup over the live database is refused and nothing changes.
    QFile::copy(live_, home_.filePath("current.ddd"));
    w.openDialog = [&] { return home_.filePath("current.ddd"); };
    w.runOpen();
    ASSERT_EQ(enabled(w), "activate");
    EXPECT_TRUE(lines(w).last().endsWith(" 7.0"));
    w.activation().askBackup = [] { return true; };
    w.activation().chooseBackupFile = [&] { return live_; };
    const QByteArray liveBefore = [&] {
        QFile f(live_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    w.runActivate();
    EXPECT_EQ(enabled(w), "activate");
    EXPECT_TRUE(lines(w).last().startsWith("error:"));
    QFile f(live_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), liveBefore);

    // The live database held open by a program that is not registered: the
    // replacement is refused (busy), the live file stays.
    w.activation().askBackup = [] { return false; };
    mrv::brennix::SqlConnection user;
    ASSERT_TRUE(user.open(live_));
    w.runActivate();
    EXPECT_EQ(enabled(w), "activate");
    EXPECT_TRUE(lines(w).last().startsWith("error:"));
    user.close();
    w.runActivate();
    EXPECT_EQ(enabled(w), "open") << lines(w).join('\n').toStdString();
}

// A failed conversion lets another file be opened; a failed activation
// starts again what it stopped.
TEST_F(Wyncott, AFailedStepLeavesTheSuiteAsItWas)
{
    frmMain w(live_);
    w.openDialog = [&] { return old_; };
    w.runOpen();
    ASSERT_EQ(enabled(w), "convert");
    {
        QFile f(old_); // gone bad after it was opened
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("no longer a database");
    }
    w.runConvert();
    EXPECT_EQ(enabled(w), "open") << lines(w).join('\n').toStdString();
    EXPECT_TRUE(lines(w).last().startsWith("error:")) << lines(w).join('\n').toStdString();
    QFile::copy(live_, home_.filePath("current.ddd"));
    w.openDialog = [&] { return home_.filePath("current.ddd"); };
    w.runOpen();
    ASSERT_EQ(enabled(w), "activate") << lines(w).join('\n').toStdString();

    installService("corrimar");
    std::string error;
    ASSERT_TRUE(ServiceControl::start("corrimar", &error)) << error;
    mrv::brennix::SqlConnection user; // a program that is not registered
    ASSERT_TRUE(user.open(live_));
    w.activation().askBackup = [] { return false; };
    w.runActivate();
    EXPECT_EQ(enabled(w), "activate") << lines(w).join('\n').toStdString();
    EXPECT_EQ(w.activation().stopMask(), 0x40u); // the recording service was stopped
    EXPECT_EQ(ServiceControl::query("corrimar"), ServiceControl::State::Running);
}

} // namespace
