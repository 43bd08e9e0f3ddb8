#pragma once
// A private installation for the device windows: device rows, the test's
// own connection, the device-model library's properties, and the user-log
// entries the windows write.
#include "desktoptest/DesktopTest.h"

#include "mrvlogin/UserState.h"

#include "camera/C_DBIODevice.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "mrv/devprops/DevicePropertiesFactory.h"
#include "mrvlang/mdl_ml.h"

#include "QtTestLoop.h"

namespace devtest {

using mrv::brennix::Sql;

class DevicesHome : public mrv::desktoptest::TestHome {
public:
    explicit DevicesHome(std::int16_t version = 70) : TestHome("0")
    {
        mrv::desktoptest::ensureApp();
        mrv::brennix::CGlobal::setGlobalVersion(version);
        mrv::devprops::InstallDevicePropertiesFactory();
        EXPECT_TRUE(openConnection(db));
        mrv::lang::mdl_ml::LoadLanguage(db);
    }
    ~DevicesHome()
    {
        db.CloseDB();
        mrv::login::g_UserName.clear();
        mrv::login::g_UsersOn = false;
        mrv::brennix::CGlobal::setGlobalVersion(70);
    }

    // A device row.
    void device(int cod, const QString& name, const QString& model, int port, const QString& user = QStringLiteral("admin"),
                const QString& password = QStringLiteral("pw"), const QString& brand = QStringLiteral("MOXA")) const
    {
        exec(Sql("insert into netzemb (cod,nm,brnd,mdl,ip,port,usr,pwd) values (?,?,?,?,'127.0.0.1',?,?,?)")
             << cod << name << brand << model << port << user << password);
    }
    void activation(int cod, const QString& name, int value) const
    {
        exec(Sql("insert into refactvs (ccam,nm,actv) values (?,?,?)") << -cod - 1 << name << value);
    }
    void namedInput(int cod, int id, const QString& name, int innum) const
    {
        exec(Sql("insert into vzembin (id,name,camid,devid,intype,innum,params) values (?,?,-1,?,0,?,'')")
             << id << name << cod << innum);
    }

    mrv::brennix::C_DBConnection db;
};

inline bool spin(const std::function<bool()>& done, int ms = 60000) { return mrv::testpeers::spinUntil(done, ms); }

} // namespace devtest
