// The SMS settings window, offscreen, on a real database file; its service
// restart goes through the pid-file backend to a stand-in service process.
#include "SmsSettings.h"
#include "SmsConfigWindow.h"

#include "mrvlogin/MessageBoxes.h"
#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/ServiceHost.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <optional>
#include <mrv/test/TestPaths.h>

using namespace mrv::messaging;
using mrv::platform::ServiceControl;

namespace {

QApplication& rushdenApp()
{
    static int argc = 1;
    static char name[] = "rushden_tests";
    static char* argv[] = {name, nullptr};
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed: the SQL driver's clean-up runs among the exit
    // handlers, after a static application would already be gone.
    static QApplication* instance = new QApplication(argc, argv);
    return *instance;
}

struct ScriptedBoxes : mrv::login::MessageBoxes {
    QStringList shown;
    QMessageBox::StandardButton show(QWidget*, QMessageBox::Icon, const QString&, const QString& text,
                                     QMessageBox::StandardButtons) override
    {
        shown << text;
        return QMessageBox::Ok;
    }
};

class RushdenWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        rushdenApp();
        ::setenv("MORVANE_HOME", dir.path().toLocal8Bit().constData(), 1);
        ::setenv("MORVANE_SERVICE_BACKEND", "pidfiles", 1);
        ::setenv("MORVANE_UNIT_DIR", dir.filePath(QStringLiteral("units")).toLocal8Bit().constData(), 1);
        {
            mrv::brennix::SqlConnection db;
            ASSERT_TRUE(db.open(dir.filePath(QStringLiteral("vureda.ddd")), nullptr, true));
            QSqlQuery q(db.database());
            ASSERT_TRUE(q.exec(QStringLiteral("create table prms (nm text, val text)")));
        }
        ASSERT_EQ(settings.OpenDB(), 0);
        mrv::login::setMessageBoxes(&boxes);
    }
    void TearDown() override
    {
        mrv::login::setMessageBoxes(nullptr);
        ServiceControl::stop("mellory");
    }
    // A stand-in for the SMS service, installed and running: its process id.
    std::optional<int> startStandInService()
    {
        mrv::platform::ServiceDescription svc;
        svc.name = "mellory";
        svc.executable = mrv::test::program("platform_service_helper");
        svc.args = {"-DEBUG", "name=mellory"};
        std::string error;
        EXPECT_TRUE(mrv::platform::ServiceHost::install(svc, &error)) << error;
        EXPECT_TRUE(ServiceControl::start("mellory", &error)) << error;
        return ServiceControl::pid("mellory");
    }
    QString stored(const QString& name) { return settings.GetPrmDef(name, QStringLiteral("<none>")); }
    template <typename T> T* child(SmsConfigWindow& w, const char* name) { return w.findChild<T*>(QString::fromLatin1(name)); }

    QTemporaryDir dir;
    SmsSettings settings;
    ScriptedBoxes boxes;
};

TEST_F(RushdenWindow, EmptyDatabaseShowsTheDefaults)
{
    SmsConfigWindow w(settings, "mellory");
    w.show();
    const QStringList lists = {"cboCOMPort", "cboBPS", "cboParity", "cboDataBits", "cboStopBits", "cboFlowControl"};
    QStringList shown;
    for (const QString& name : lists)
        shown << w.findChild<QComboBox*>(name)->currentText();
    for (const char* name : {"txtsvcport", "txttimeout", "txtattempts", "txtpin"})
        shown << child<QLineEdit>(w, name)->text();
    EXPECT_EQ(shown, QStringList({"COM1", "9600", "None", "8", "1", "Hardware", "558", "60", "10", ""}));
    EXPECT_FALSE(w.comChanged());
    EXPECT_FALSE(w.svcChanged());
    EXPECT_EQ(child<QLineEdit>(w, "txtpin")->echoMode(), QLineEdit::Password);
}

TEST_F(RushdenWindow, ChosenPortIsStoredAndTheServiceRestarted)
{
    const auto before = startStandInService();
    ASSERT_TRUE(before);

    SmsConfigWindow w(settings, "mellory");
    w.show();
    auto* port = child<QComboBox>(w, "cboCOMPort");
    port->setFocus();
    for (int i = 0; i < 9; ++i)
        QTest::keyClick(port, Qt::Key_Down);
    ASSERT_EQ(port->currentText(), QStringLiteral("COM10"));
    QTest::mouseClick(child<QPushButton>(w, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stored(QStringLiteral("SMScomport")), QStringLiteral("10"));
    EXPECT_EQ(stored(QStringLiteral("SMScomsettings")), QStringLiteral("9600,N,8,1,H"));
    EXPECT_EQ(stored(QStringLiteral("SMSlistenport")), QStringLiteral("<none>")) << "the box group did not change";
    EXPECT_FALSE(w.isVisible());
    const auto after = ServiceControl::pid("mellory");
    ASSERT_TRUE(after) << "the service runs again";
    EXPECT_NE(*after, *before);
}

TEST_F(RushdenWindow, OutOfRangeValuesAreShownAndNothingIsWritten)
{
    struct Case {
        const char* box;
        const char* text;
    } cases[] = {{"txtsvcport", "70000"}, {"txtsvcport", "0"}, {"txttimeout", "99999"}, {"txtattempts", "0"}};
    for (const Case& c : cases) {
        boxes.shown.clear();
        SmsConfigWindow w(settings, "mellory");
        w.show();
        child<QLineEdit>(w, c.box)->setText(QString::fromLatin1(c.text));
        QTest::mouseClick(child<QPushButton>(w, "cmdOK"), Qt::LeftButton);
        EXPECT_EQ(boxes.shown.size(), 1) << c.box << "=" << c.text;
        EXPECT_TRUE(w.isVisible()) << "the window stays for a correction";
        EXPECT_EQ(stored(QStringLiteral("SMSlistenport")), QStringLiteral("<none>"));
    }
    // An emptied box stores its default, the PIN as typed.
    boxes.shown.clear();
    SmsConfigWindow w(settings, "mellory");
    w.show();
    child<QLineEdit>(w, "txttimeout")->clear();
    child<QLineEdit>(w, "txtpin")->setText(QStringLiteral("12'4"));
    QTest::mouseClick(child<QPushButton>(w, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(boxes.shown.isEmpty());
    EXPECT_EQ(stored(QStringLiteral("SMStimeout")), QStringLiteral("60"));
    EXPECT_EQ(stored(QStringLiteral("SMSpin")), QStringLiteral("12'4"));
}

TEST_F(RushdenWindow, FailedSaveIsShownTheWindowStaysAndTheServiceKeepsRunning)
{
    const auto before = startStandInService();
    ASSERT_TRUE(before);
    ASSERT_TRUE(settings.SetPrm(QStringLiteral("SMSlistenport"), QStringLiteral("600")));
    // The database takes no new settings row (root ignores a read-only
    // file, a trigger does not): the delete before the insert must be undone.
    QSqlQuery lock(settings.connection().database());
    ASSERT_TRUE(lock.exec(QStringLiteral(
        "create trigger refuse before insert on prms begin select raise(abort, 'settings are locked'); end")));

    SmsConfigWindow w(settings, "mellory");
    w.show();
    child<QLineEdit>(w, "txtsvcport")->setText(QStringLiteral("700"));
    QTest::mouseClick(child<QPushButton>(w, "cmdOK"), Qt::LeftButton);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_TRUE(boxes.shown.front().contains(QStringLiteral("settings are locked"))) << boxes.shown.front().toStdString();
    EXPECT_TRUE(w.isVisible()) << "the window stays for another try";
    EXPECT_EQ(stored(QStringLiteral("SMSlistenport")), QStringLiteral("600"));
    EXPECT_EQ(ServiceControl::pid("mellory"), before) << "nothing saved, nothing restarted";

    // Once the database takes rows again, the same window saves and closes.
    ASSERT_TRUE(lock.exec(QStringLiteral("drop trigger refuse")));
    boxes.shown.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdOK"), Qt::LeftButton);
    EXPECT_TRUE(boxes.shown.isEmpty()) << boxes.shown.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(stored(QStringLiteral("SMSlistenport")), QStringLiteral("700"));
    EXPECT_FALSE(w.isVisible());
}

} // namespace
