/*
 * Backs settings dialog tests with an installation of their own and records what the dialog asks
 * of the outside world. The constructor connects the database, sets the login state and loads the
 * message texts; open() then builds a dialog on that connection with the callbacks from hooks().
 * These write into the fixture's fields, which a test reads afterwards, while prm() and setPrm()
 * reach the stored settings directly. The callbacks hold a pointer to the fixture, so it must
 * outlive every dialog it opens.
 */
#pragma once
// A private installation and a settings dialog on it, with the user log,
// the service tool's starts and the message boxes caught.
#include "settings/ConfigArchive.h"
#include "settings/ConfigGeneral.h"
#include "settings/ConfigJoystick.h"
#include "settings/ConfigMaintenance.h"
#include "settings/ConfigPrivileges.h"
#include "settings/ConfigUsers.h"
#include "settings/frmConfig.h"

#include "desktoptest/DesktopTest.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"

#include "database/C_DBConnection.h"
#include "database/CGlobal.h"

#include <QPointer>

#include <memory>

namespace settingstest {

using mrv::client::settings::frmConfig;
using mrv::client::settings::PrivilegeTree;
using mrv::client::settings::UsersPage;
using mrv::lang::mdl_ml::GetText;

struct Home : mrv::desktoptest::TestHome {
    mrv::brennix::C_DBConnection db;
    QList<QStringList> toolRuns; // the service tool's parameters
    bool toolFails = false;
    QStringList controllers;
    mrv::controls::MRVJoystickControl* joystick = nullptr;
    std::int32_t joystickNumber = 0;
    bool joystickEnabled = false;
    QString dispatcher;

    explicit Home(const char* usrs = "0") : TestHome(usrs)
    {
        QString error;
        EXPECT_TRUE(openConnection(db));
        asUser(QStringLiteral("root"));
        mrv::brennix::CGlobal::setGlobalVersion(70);
        // Messages are compared by their texts.
        EXPECT_EQ(mrv::lang::mdl_ml::LoadLanguage(db, &error), 0) << error.toStdString();
        QDir(dir.path()).mkpath(QStringLiteral("autostart"));
    }
    // Runs before the TestHome part is destroyed, so the connection closes first.
    ~Home() { db.CloseDB(); }

    void asUser(const QString& name, const QString& password = {}, std::int32_t rights = 0, bool usersOn = false)
    {
        mrv::login::SetCurrentUser(name, password, rights);
        mrv::login::g_UsersOn = usersOn;
    }

    mrv::client::settings::ConfigHooks hooks()
    {
        mrv::client::settings::ConfigHooks h;
        h.writeUserLog = userLogWriter();
        h.startTool = [this](const QString&, const QStringList& parameters, std::function<void(int)> finished) {
            toolRuns << parameters;
            // Reports the end before startTool returns, with exit code 1 or 0. toolFails is read
            // at each start, so a test may change it while a dialog is open.
            if (finished)
                finished(toolFails ? 1 : 0);
            return true;
        };
        h.controllers = [this] { return controllers; };
        // Copied here, unlike controllers, which is read at each call: set joystick before open().
        h.joystick = joystick;
        h.joystickNumber = &joystickNumber;
        h.joystickEnabled = &joystickEnabled;
        h.setDispatcher = [this](const QString& a) { dispatcher = a; };
        h.programFolder = dir.path();
        h.autostartFolder = dir.filePath(QStringLiteral("autostart"));
        return h;
    }

    // A dialog on the installation, shown (entries are logged only then).
    QPointer<frmConfig> open(QWidget* owner = nullptr)
    {
        // The QPointer does not own the dialog; it turns null once the dialog is deleted.
        QPointer<frmConfig> dialog = new frmConfig(db, owner, hooks());
        dialog->show();
        return dialog;
    }

    QString prm(const QString& name) const
    {
        const QStringList r = rows(QStringLiteral("select coalesce(val,'NULL') from prms where nm='%1'").arg(name));
        return r.isEmpty() ? QStringLiteral("<none>") : r.first();
    }
    void setPrm(const QString& name, const QString& value) const
    {
        // Removing the old rows first leaves a single row for the name, whether or not it was set
        // before.
        exec(mrv::brennix::Sql("delete from prms where nm=?") << name);
        exec(mrv::brennix::Sql("insert into prms (nm,val) values (?,?)") << name << value);
    }
};

} // namespace settingstest
