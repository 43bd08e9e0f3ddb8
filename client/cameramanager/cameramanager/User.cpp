#include "cameramanager/User.h"

#include "mrvlogin/UserState.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"

namespace mrv::client::cammng {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;

bool User::isRoot() const { return mrv::login::IsRootUser(name); }

User User::Current()
{
    User user;
    user.name = mrv::login::g_UserName;
    user.rights = mrv::login::g_UserPrivs;
    user.loginsOn = mrv::login::g_UsersOn;
    return user;
}

User User::Current(C_DBConnection& connection)
{
    User user = Current();
    if (user.isRoot())
        return user;
    user.rights = 0;
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select rtm from sc where cod=?") << user.name, connection, 3) == 0 && !rcd.RECEOF() &&
        !rcd.Values(0).isNull())
        user.rights = rcd.Values(0).toInt();
    rcd.CloseRcd();
    return user;
}

} // namespace mrv::client::cammng
