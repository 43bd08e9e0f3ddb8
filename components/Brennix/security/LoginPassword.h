#pragma once
// Login passwords of the suite's users and the installation's login switch.
//
// Where they are kept: the password of the built-in user "root" in `valb` of
// settings row RPWD of table prms, every other user's in column `sc` of its
// row of table `sc` (whose `rtm` holds the user's privilege mask). The value
// is a PasswordHash string. A value of an older version, the user's password
// after the stored-password scrambler (Security, selector 255) as ANSI bytes,
// is accepted by the login once and then replaced by a hash.
//
// No login without a stored password: a user with nothing stored (no row,
// an empty or NULL value) is refused whatever is typed. The login switch is
// settings row USRS: "0" turns logins off; any other value turns them on; no
// row at all is an installation that was never set up, and never means
// "everyone is root": the desktop programs refuse to start (NoLoginSettingMessage)
// and every other login check asks for a login.
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace mrv::brennix {

class C_DBConnection;

namespace LoginPassword {

inline constexpr char kRootUser[] = "root";

// A user name has at most this many characters, wherever one is made or
// typed: the login dialogs, the settings window, the tool and the directory
// login. The alarm records keep 8 bytes of the name of the user who
// attended an alarm, so no two users share what those records show.
inline constexpr int kUserNameMaxLength = 8;
// Why `user` can be no user's name (empty when it can be one).
QString UserNameProblem(const QString& user);

// What a stored value holds for a typed password.
enum class Match {
    None,     // nothing stored: refused whatever is typed
    Wrong,    // refused
    Right,    // a hash that matches
    Legacy,   // an older scrambled value that matches (to be replaced by a hash)
};
// Compares a typed password with a stored value (bytes or text), in constant
// time for the value's form.
Match verifyStored(const QVariant& stored, const QString& password);
// The stored value of a password as it is written (a PasswordHash string);
// empty when no hash could be made.
QString storedFormOf(const QString& password);

// Sets the login password of `user` and records the change in the user's
// profile (ModUserPro): root in RPWD (the row added when missing), anyone
// else in its `sc` row (a row with rtm 0 added when there is none). An empty
// password is refused. 0, or -1 with *error.
std::int32_t SetPassword(C_DBConnection& connection, const QString& user, const QString& password,
                         QString* error = nullptr, const QDateTime& now = QDateTime::currentDateTime());

// Replaces the login password of a user that exists: root in RPWD (the row
// added when missing), anyone else in its `sc` row, which must be there
// (no row is added). With `recordHistory` the change also goes into the
// user's profile (ModUserPro). Password and profile are written in one
// transaction: nothing is written when a step fails. An empty password
// stores an empty value, so the user cannot log in until a password is set.
// 0, or -1 with *error (never naming the password).
std::int32_t ReplacePassword(C_DBConnection& connection, const QString& user, const QString& password,
                             bool recordHistory, QString* error = nullptr,
                             const QDateTime& now = QDateTime::currentDateTime());

// Whether `user` has a password stored (root: a non-empty RPWD value).
bool HasPassword(C_DBConnection& connection, const QString& user);

struct LoginResult {
    bool accepted = false; // the password is right and young enough
    bool expired = false;  // the password is right but older than the age rule allows
    std::int32_t rights = 0; // the user's mask, expanded (0 for root, who holds every right)
    bool rehashed = false; // an older stored value was replaced by a hash
    QString error;         // why the check could not be made (database errors)
};

// The login check of every program: root against RPWD, anyone else against
// its `sc` row (the name compared without case, as the database does; "Root"
// is such a name), then the age rule of USRSCONF on `now`. Nothing is logged
// here; callers write the user-log entries.
LoginResult CheckLogin(C_DBConnection& connection, const QString& user, const QString& password,
                       const QDateTime& now = QDateTime::currentDateTime());

// The login switch.
enum class LoginFlag { Missing, Off, On };
LoginFlag ReadLoginFlag(C_DBConnection& connection, bool* ok = nullptr);
// Writes USRS "1" or "0". Turning logins on is refused while root has no
// password. 0, or -1 with *error.
std::int32_t SetLoginFlag(C_DBConnection& connection, bool on, QString* error = nullptr);

// What a program that needs the switch says when the row is missing.
QString NoLoginSettingMessage();

} // namespace LoginPassword
} // namespace mrv::brennix
