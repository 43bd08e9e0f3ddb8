#pragma once
// User profiles: the password rules (strength, reuse, age) and the password
// history of each user, kept in the settings row "USR:" + user name of table
// prms, column valb: fields separated by the character with code 1, first the
// day number of the last password change (written with "." whatever the
// locale), then up to ten earlier passwords, oldest first, each as a
// PasswordHash string (a field of any other form is an entry of an older
// version and is compared as it stands, in constant time).
//
// Every program that changes or checks a login password uses these routines
// (the client, the player, the consoles, mrvtool, the directory login).
#include <QDateTime>
#include <QList>
#include <QString>

#include <cstdint>

namespace mrv::brennix {

class C_DBConnection;
class Sql;

namespace ModUserPro {

// The separator of the profile fields.
inline constexpr QChar kFieldSeparator{1};
// The most earlier passwords a profile keeps.
inline constexpr int kHistorySize = 10;

// Strength and reuse of a new password: 0 accepted, -2 too weak (shorter
// than 14 characters for "root", 8 for anyone else, or missing one of upper
// case, lower case, digit and symbol), -3 one of the user's earlier
// passwords (only when historyFlag is non-zero: the given history text, or
// the user's profile row when that is empty; no row accepts), -1 on error.
std::int16_t CheckPassword(C_DBConnection& connection, const QString& user, const QString& candidate,
                           std::int16_t historyFlag, const QString& historyText = QString());

// Records a password change at `now`: field 0 becomes now, the new password
// is added to the history (the oldest dropped beyond ten). The history is
// the given text, or the user's profile row when that is empty. The row is
// replaced in one transaction. 0, or -1 on error.
std::int16_t SavePasswordChange(C_DBConnection& connection, const QString& user, const QString& newPassword,
                                const QString& historyText = QString(),
                                const QDateTime& now = QDateTime::currentDateTime());

// The statements SavePasswordChange runs, for a caller that writes them in a
// transaction of its own together with the password. False on error.
bool PasswordChangeStatements(C_DBConnection& connection, const QString& user, const QString& newPassword,
                              const QString& historyText, const QDateTime& now, QList<Sql>* statements);

// Whether the user's password is young enough on `now`: true when there is
// no profile (or it is empty, or the query fails); false when more calendar
// month boundaries than maxMonths lie between the last change and now, or
// when the first field is not a day number.
bool PasswordValid(C_DBConnection& connection, const QString& user, std::int32_t maxMonths,
                   const QDateTime& now = QDateTime::currentDateTime());

// The profile text of a user ("" when there is none).
QString ReadProfile(C_DBConnection& connection, const QString& user, bool* ok = nullptr);

// Calendar month boundaries from `from` to `to` (negative when to is earlier).
std::int32_t MonthBoundaries(const QDate& from, const QDate& to);

} // namespace ModUserPro

// The password policy of settings row USRSCONF, "<rule>#<months>" (default
// "0#3"): the age rule is on when the first field is "1"; only a text of
// exactly two fields counts, anything else leaves the rule off with age 0.
// A second field that is not a number gives ok = false.
struct PasswordPolicy {
    bool ageRule = false;
    std::int32_t maxMonths = 0;
    bool ok = true;

    static PasswordPolicy parse(const QString& text);
    static PasswordPolicy read(C_DBConnection& connection);
};

} // namespace mrv::brennix
