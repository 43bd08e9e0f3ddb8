/*
 * Keeps the current user and the login settings in globals and fills them from the database.
 * LoadUserState comes first: with logins off it makes root the user, with logins on it leaves the
 * user for a later SetCurrentUser. SetCurrentUser also hands the name to the user action log, so
 * assigning g_UserName directly would leave the log writing the old one.
 */
#include "mrvlogin/UserState.h"

#include "mrvuserlog/UserLogWriter.h"
#include "security/LoginPassword.h"
#include "security/ModUserPro.h"

namespace mrv::login {

QString g_UserName;
QString g_UserPassword;
std::int32_t g_UserPrivs = 0;
bool g_UsersOn = false;
bool g_PwdPolicyOn = false;
std::int16_t g_PwdMaxMonths = 0;

UserStateResult LoadUserState(mrv::brennix::C_DBConnection& connection, QString* message)
{
    using mrv::brennix::LoginPassword::LoginFlag;
    bool ok = false;
    const LoginFlag flag = mrv::brennix::LoginPassword::ReadLoginFlag(connection, &ok);
    if (!ok) {
        if (message)
            *message = QStringLiteral("the login setting USRS could not be read from the database");
        return UserStateResult::Failed;
    }
    if (flag == LoginFlag::Missing) {
        if (message)
            *message = mrv::brennix::LoginPassword::NoLoginSettingMessage();
        return UserStateResult::NoLoginSetting;
    }
    // Set before the policy is read: a malformed policy returns Failed with this flag already
    // changed, but with the policy globals and the log as they were.
    g_UsersOn = flag == LoginFlag::On;
    const auto policy = mrv::brennix::PasswordPolicy::read(connection);
    if (!policy.ok) {
        if (message)
            *message = QStringLiteral("the password policy USRSCONF is not \"<0|1>#<months>\"");
        return UserStateResult::Failed;
    }
    g_PwdPolicyOn = policy.ageRule;
    g_PwdMaxMonths = static_cast<std::int16_t>(policy.maxMonths);
    if (!g_UsersOn)
        SetCurrentUser(QStringLiteral("root"), QString(), 0);
    mrv::userlog::gbl_funcs::UserLog().setEnabled(g_UsersOn);
    return UserStateResult::Ok;
}

bool IsRootUser(const QString& user) { return user == QLatin1String("root"); }

bool CurrentUserIsRoot() { return IsRootUser(g_UserName); }

void SetCurrentUser(const QString& user, const QString& password, std::int32_t rights)
{
    g_UserName = user;
    g_UserPassword = password;
    g_UserPrivs = rights;
    mrv::userlog::gbl_funcs::UserLog().setUser(user);
}

} // namespace mrv::login
