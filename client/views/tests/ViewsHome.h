#pragma once
// The installation the views tests run on: a new database at version 70 with
// its built-in layouts, root logged in, and the client's connection open.
#include "desktoptest/DesktopTest.h"

#include "mrvlogin/UserState.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"

namespace mrv::viewstest {

class ViewsHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        mrv::brennix::CGlobal::setGlobalVersion(70);
        mrv::login::g_UserName = QStringLiteral("root");
        ASSERT_TRUE(home.openConnection(db));
    }
    void TearDown() override
    {
        db.CloseDB();
        mrv::login::g_UserName.clear();
        mrv::login::g_UsersOn = false;
    }

    mrv::desktoptest::TestHome home;
    mrv::brennix::C_DBConnection db;
};

} // namespace mrv::viewstest
