#pragma once
// The logged-in user of a desktop program, filled once per run and read by
// every window: who is logged in, with which password (handed to the
// programs started for that user, see LoginHandOff.h) and which rights,
// whether logins are on and the password age rule.
#include <QString>

#include <cstdint>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::login {

// "root" while logins are off; the name as typed after a login (empty
// before it).
extern QString g_UserName;
extern QString g_UserPassword;
// The user's expanded privilege mask (0 for root, who holds every right).
extern std::int32_t g_UserPrivs;
// Logins on (settings row USRS).
extern bool g_UsersOn;
// The password age rule of settings row USRSCONF.
extern bool g_PwdPolicyOn;
extern std::int16_t g_PwdMaxMonths;

enum class UserStateResult {
    Ok,
    NoLoginSetting, // the database has no USRS row: the program must not start
    Failed,         // the database could not be read, or USRSCONF is malformed
};

// Reads USRS and USRSCONF at start. Logins off: the user becomes root. The
// reason of a failure goes to *message (for a missing USRS row the text
// names the commands that set one).
UserStateResult LoadUserState(mrv::brennix::C_DBConnection& connection, QString* message = nullptr);

// Whether `user` is root: the exact name, as the login stores it. No other
// spelling and no empty name (nobody logged in yet) holds root's rights.
bool IsRootUser(const QString& user);
// The same for the current user (g_UserName).
bool CurrentUserIsRoot();

// Makes `user` the current user (after a login or a password change); the
// user action log writes that name from now on.
void SetCurrentUser(const QString& user, const QString& password, std::int32_t rights);

} // namespace mrv::login
