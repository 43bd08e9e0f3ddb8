// The alarms page: a stored device starts its alarm manager once with its
// DEVID item and the user's password on standard input, the page's unload
// asks it to quit; objects not stored yet cannot start anything.
#include "DevicesHome.h"

#include "devices/frmAlarmSystem.h"

#include "cameraprops/PageEditLogger.h"

#include "mrvlogin/UserState.h"
#include "mrv/test/TestPaths.h"

#include "camera/C_DBCam.h"

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

using devtest::DevicesHome;
using mrv::client::frmAlarmSystem;
using mrv::client::PageEditLogger;

namespace {

// Gives an empty string while the file can't be opened, so a polling caller simply keeps waiting
// until the script has created its log.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Runs a script in place of the alarm manager and reads what it logged: its arguments, its
// standard input and the signal to end.
TEST(AlarmsPage, StartsTheManagerOnceAndAsksItToQuitOnUnload)
{
    DevicesHome home;
    QTemporaryDir dir;
    const QString logFile = dir.filePath(QStringLiteral("manager.log"));
    ::setenv("STAND_IN_LOG", logFile.toLocal8Bit().constData(), 1);
    auto saved = std::exchange(PageEditLogger::writer(), home.userLogWriter());
    mrv::login::g_UsersOn = true;
    mrv::login::g_UserName = QStringLiteral("op");
    mrv::login::g_UserPassword = QStringLiteral("s3cret word");
    home.device(12, QStringLiteral("Door"), QStringLiteral("ioLogik E1210"), 1);
    mrv::brennix::C_DBIODevice record;
    record.setDBConn(&home.db);
    ASSERT_EQ(record.LoadDevice(12), 0);

    QStringList asked;
    auto* page = new frmAlarmSystem;
    // The hook receives the program name the page asks for and returns the path to start. Each
    // request lands in `asked`, so a second start would show up as a second entry.
    page->programFile = [&](const QString& name) {
        asked << name;
        return QString(mrv::test::source("client/common/devices/tests/alarm_manager_stand_in.sh"));
    };
    page->setDBDev(&record);
    ASSERT_TRUE(page->Command1->isEnabled());
    page->Command1->click();
    page->Command1->click(); // while it runs: nothing
    ASSERT_TRUE(devtest::spin([&] { return readAll(logFile).contains(QStringLiteral("stdin=")); }));
    EXPECT_EQ(asked, QStringList{QStringLiteral("kestrani")});
    // The user name and the device's id 12 travel in the arguments; the password appears on the
    // input line alone, out of sight of a process listing.
    EXPECT_EQ(readAll(logFile), QStringLiteral("args=LOGIN#op#-$DEVID#12\nstdin=s3cret word\n"));
    EXPECT_EQ(home.log, QStringList{QStringLiteral("5064 Kestrani\tNet-ZEMB\tDoor")});
    EXPECT_EQ(page->RefreshData(), 0);

    delete page; // the properties window unloads its pages
    // The script adds its TERM line after the page is gone, so the test has to poll for it.
    ASSERT_TRUE(devtest::spin([&] { return readAll(logFile).endsWith(QStringLiteral("TERM\n")); }));

    // The writer and the login state are global and would carry over into the tests that run
    // later.
    PageEditLogger::writer() = saved;
    mrv::login::g_UsersOn = false;
    mrv::login::g_UserPassword.clear();
    ::unsetenv("STAND_IN_LOG");
}

// Records that were never stored have the id -1, and binding one must leave the start button
// disabled, for devices and cameras alike.
TEST(AlarmsPage, ObjectsNotStoredCannotStartAnything)
{
    DevicesHome home;
    mrv::brennix::C_DBIODevice device; // DbDevID -1
    frmAlarmSystem forDevice;
    forDevice.setDBDev(&device);
    EXPECT_FALSE(forDevice.Command1->isEnabled());
    mrv::brennix::C_DBCam camera; // DbCamId -1
    frmAlarmSystem forCamera;
    forCamera.setDBCam(&camera);
    EXPECT_FALSE(forCamera.Command1->isEnabled());
}

} // namespace
