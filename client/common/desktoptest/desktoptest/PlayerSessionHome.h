#pragma once
// A test installation whose database the player's session uses, as the
// player's windows (playback, smart search, navigator …) find it when the
// program runs; the windows the test opened go with it.
#include "desktoptest/DesktopTest.h"

#include "mrvplayer/PlayerSession.h"
#include "mrvuserlog/UserLogWriter.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <utility>

namespace mrv::desktoptest {

template <class Home = TestHome>
class PlayerSessionHome : public Home {
public:
    template <class... Args>
    explicit PlayerSessionHome(Args&&... args) : Home(std::forward<Args>(args)...)
    {
        namespace session = mrv::player::session;
        session::Db().CloseDB();
        EXPECT_TRUE(this->openConnection(session::Db()));
        // The database generation a local player works with.
        mrv::brennix::CGlobal::setGlobalVersion(70);
        // The windows' user-log entries go to this home's log.
        EXPECT_TRUE(this->openUserLog());
    }
    ~PlayerSessionHome()
    {
        namespace session = mrv::player::session;
        // Menus are top-level windows too, owned by the windows deleted first.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            windows << w;
        for (const auto& w : windows)
            delete w.data();
        mrv::userlog::gbl_funcs::CloseUserLog();
        session::Db().CloseDB();
        session::hooks() = {};
    }
};

} // namespace mrv::desktoptest
