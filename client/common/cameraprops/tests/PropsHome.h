#pragma once
// A private installation with one camera row, the camera loaded into a
// record on the test's connection, and the user-log entries the pages write.
#include "desktoptest/DesktopTest.h"

#include "cameraprops/PageEditLogger.h"
#include "mrvlogin/UserState.h"

#include "camera/C_DBCam.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"

#include <utility>

namespace mrv::cameraprops::test {

using mrv::brennix::Sql;

class PropsHome : public mrv::desktoptest::TestHome {
public:
    explicit PropsHome(std::int16_t version = 70, const QString& user = QStringLiteral("root"), bool usersOn = false)
        : TestHome(usersOn ? "1" : "0")
    {
        mrv::brennix::CGlobal::setGlobalVersion(version);
        mrv::login::g_UserName = user;
        mrv::login::g_UsersOn = usersOn;
        saved = std::exchange(mrv::client::PageEditLogger::writer(), userLogWriter());
        // Before 7.0 the stream settings were columns of the camera row.
        if (version < 70)
            for (const char* column : {"fs", "qu", "comp", "stream"})
                exec(Sql(QStringLiteral("alter table ref add column %1 integer").arg(QLatin1String(column))));
        EXPECT_TRUE(openConnection(db));
        mrv::lang::mdl_ml::LoadLanguage(db);
    }
    ~PropsHome()
    {
        mrv::client::PageEditLogger::writer() = saved;
        db.CloseDB();
        mrv::login::g_UserName.clear();
        mrv::login::g_UsersOn = false;
        mrv::brennix::CGlobal::setGlobalVersion(70);
    }

    // A camera row with its default connection profile.
    void camera(int cod, const QString& name, const QString& brand = QStringLiteral("AXIS"),
                const QString& model = QStringLiteral("211"), const QString& rs = {}) const
    {
        exec(Sql("insert into ref (cod,nm,ip,port,brnd,mdl,imageproc,flags,rs) values (?,?,'10.0.0.1',80,?,?,'',0,?)")
             << cod << name << brand << model << rs);
        exec(Sql("insert into cxprofiles (camid,id,nm) values (?,0,'##DEFAULT##')") << cod);
    }
    // The record of camera `cod`, loaded on the test's connection.
    std::unique_ptr<mrv::brennix::C_DBCam> load(int cod)
    {
        auto cam = std::make_unique<mrv::brennix::C_DBCam>();
        cam->setDBConn(&db);
        EXPECT_EQ(cam->LoadCamera(static_cast<std::int16_t>(cod)), 0);
        return cam;
    }

    mrv::brennix::C_DBConnection db;
    mrv::client::PageEditLogger::Writer saved;
};

} // namespace mrv::cameraprops::test
