#pragma once
// The benchmarks' user: logged in as a desktop program logs its user in at
// start on an installation with logins off (as `mrvtool user login off`
// leaves the demo's): the login setting is read and the user becomes root,
// who may watch and play every camera. Without it no user is logged in, and
// the windows show nothing.
#include "mrvlogin/UserState.h"

#include "database/C_DBConnection.h"
#include "security/LoginPassword.h"

#include <QString>

#include <cstdio>

namespace mrv::bench {

// False after a message on stderr.
inline bool logInWithLoginsOff(mrv::brennix::C_DBConnection& db)
{
    QString error;
    if (mrv::brennix::LoginPassword::SetLoginFlag(db, false, &error) != 0) {
        std::fprintf(stderr, "cannot turn logins off: %s\n", qPrintable(error));
        return false;
    }
    if (mrv::login::LoadUserState(db, &error) != mrv::login::UserStateResult::Ok) {
        std::fprintf(stderr, "cannot read the login setting: %s\n", qPrintable(error));
        return false;
    }
    return true;
}

} // namespace mrv::bench
