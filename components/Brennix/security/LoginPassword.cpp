/*
 * Checks logins against stored passwords, changes those passwords and keeps the switch that turns
 * logins on. Root's value lives in table prms under RPWD, other users' values in table sc, and
 * nearly every function branches on that. CheckLogin passes the stored value to verifyStored,
 * rewrites an older scrambled value as a hash, and only then applies the password policy.
 * SetPassword may create a user and writes the profile as a second step, while ReplacePassword
 * needs an existing user and commits password and history together.
 */
#include "security/LoginPassword.h"

#include "camera/WriteTransaction.h"
#include "channel/RemoteChannel.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "records/UserPrivileges.h"
#include "security/ModUserPro.h"
#include "security/PasswordHash.h"
#include "security/Security.h"

#include <openssl/crypto.h>

#include <optional>

namespace mrv::brennix::LoginPassword {
namespace {

// The comparison respects case: "Root" is looked up in table sc like any other user.
bool isRoot(const QString& user) { return user == QLatin1String(kRootUser); }

// Brings a stored value to bytes whether the column yields a blob or a text, so verifyStored can
// compare both alike. Null gives an empty array, which counts as no password.
QByteArray bytesOf(const QVariant& value)
{
    if (value.isNull())
        return QByteArray();
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray();
    return toAnsi(value.toString());
}

// Replaces the stored value of a user whose older value was accepted.
bool storeValue(C_DBConnection& connection, const QString& user, const QString& value, bool addRow)
{
    WriteTransaction tx(connection);
    if (!tx.begin())
        return false;
    // Deleting and inserting works whether or not the RPWD row exists yet, where an update would
    // change nothing without one.
    if (isRoot(user)) {
        Sql del("delete from prms where nm=?");
        del << QStringLiteral("RPWD");
        Sql ins("insert into prms (nm, valb) values (?, ?)");
        ins << QStringLiteral("RPWD") << value;
        tx.exec(del);
        tx.exec(ins);
    } else if (addRow) {
        // The new user starts with role mask 0, so from version 70 on UserPrivileges::Load makes
        // no item for that user until a role is given.
        Sql ins("insert into sc (cod, sc, rtm) values (?, ?, 0)");
        ins << user << value;
        tx.exec(ins);
    } else {
        Sql upd("update sc set sc=? where cod=?");
        upd << value << user;
        tx.exec(upd);
    }
    // The results of exec() are not looked at: the outcome rests on commit() returning false after
    // a failed statement.
    return tx.commit();
}

void setError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Whether table sc has a row of the user; nullopt with *error when it
// cannot be read.
std::optional<bool> hasUserRow(C_DBConnection& connection, const QString& user, QString* error)
{
    C_Rcd rcd;
    Sql sql("select cod from sc where cod=?");
    sql << user;
    // A failed read is kept apart from "no row"; otherwise SetPassword would take the failure for
    // a new user and try to insert one.
    if (rcd.OpenRcd(sql, connection) != 0) {
        setError(error, QStringLiteral("cannot read table sc: %1").arg(rcd.lastError()));
        return std::nullopt;
    }
    return !rcd.RECEOF();
}

} // namespace

// Tells the two stored forms apart: a value PasswordHash recognises is verified as a hash, and
// anything else is compared as an older scrambled value. Legacy means the password is right but
// CheckLogin should store it anew.
Match verifyStored(const QVariant& stored, const QString& password)
{
    const QByteArray bytes = bytesOf(stored);
    if (bytes.isEmpty())
        return Match::None;
    const QString text = QString::fromLatin1(bytes);
    if (PasswordHash::isHash(text))
        return PasswordHash::verify(password, text) ? Match::Right : Match::Wrong;
    // An older value: the typed password scrambled the same way.
    bool lossless = true;
    const QByteArray typed = toAnsi(password, &lossless);
    // A password that toAnsi cannot convert without loss is refused, since its altered bytes could
    // equal those of a different password.
    if (!lossless)
        return Match::Wrong;
    const QByteArray scrambled = Security::scrambleBytes(typed, false, 255);
    // CRYPTO_memcmp compares a single given length, so the sizes must match first. Its running
    // time does not depend on where the bytes differ.
    if (scrambled.size() != bytes.size())
        return Match::Wrong;
    return CRYPTO_memcmp(scrambled.constData(), bytes.constData(), static_cast<size_t>(bytes.size())) == 0
               ? Match::Legacy
               : Match::Wrong;
}

QString storedFormOf(const QString& password) { return PasswordHash::hash(password); }

QString UserNameProblem(const QString& user)
{
    // An empty result means the length is acceptable. An empty name passes too, so callers that
    // must refuse it test for it themselves.
    if (user.size() <= kUserNameMaxLength)
        return QString();
    return QStringLiteral("the user name %1 has %2 characters: a user name has at most %3 (the login dialogs take "
                          "no more)")
        .arg(user)
        .arg(user.size())
        .arg(kUserNameMaxLength);
}

std::int32_t SetPassword(C_DBConnection& connection, const QString& user, const QString& password, QString* error,
                         const QDateTime& now)
{
    if (user.trimmed().isEmpty()) {
        setError(error, QStringLiteral("no user name given"));
        return -1;
    }
    if (const QString problem = UserNameProblem(user); !problem.isEmpty()) {
        setError(error, problem);
        return -1;
    }
    if (password.isEmpty()) {
        setError(error, QStringLiteral("an empty password cannot be stored: a user without a password cannot log in"));
        return -1;
    }
    // Root needs no row in table sc, so the lookup and the adding of a row concern other users
    // only.
    bool addRow = false;
    if (!isRoot(user)) {
        const auto exists = hasUserRow(connection, user, error);
        if (!exists)
            return -1;
        addRow = !*exists;
    }
    const QString value = storedFormOf(password);
    if (value.isEmpty()) {
        setError(error, QStringLiteral("the password hash could not be made"));
        return -1;
    }
    if (!storeValue(connection, user, value, addRow)) {
        setError(error, QStringLiteral("the password could not be stored: %1").arg(connection.lastError()));
        return -1;
    }
    // This runs after the password was committed: when it fails, -1 is returned although the new
    // password is already in force.
    if (ModUserPro::SavePasswordChange(connection, user, password, QString(), now) != 0) {
        setError(error, QStringLiteral("the password was stored, but the user's profile could not be written"));
        return -1;
    }
    return 0;
}

std::int32_t ReplacePassword(C_DBConnection& connection, const QString& user, const QString& password,
                             bool recordHistory, QString* error, const QDateTime& now)
{
    if (const QString problem = UserNameProblem(user); !problem.isEmpty()) {
        setError(error, problem);
        return -1;
    }
    if (!isRoot(user)) {
        const auto exists = hasUserRow(connection, user, error);
        if (!exists)
            return -1;
        if (!*exists) {
            setError(error, QStringLiteral("no user %1").arg(user));
            return -1;
        }
    }
    QString value;
    // An empty password is allowed here and stores an empty value. verifyStored then answers None,
    // so the user cannot log in until a password is set.
    if (!password.isEmpty()) {
        value = storedFormOf(password);
        if (value.isEmpty()) {
            setError(error, QStringLiteral("the password hash could not be made"));
            return -1;
        }
    }
    QList<Sql> statements;
    if (isRoot(user)) {
        Sql del("delete from prms where nm=?");
        del << QStringLiteral("RPWD");
        Sql ins("insert into prms (nm, valb) values (?, ?)");
        ins << QStringLiteral("RPWD") << value;
        statements << del << ins;
    } else {
        Sql upd("update sc set sc=? where cod=?");
        upd << value << user;
        statements << upd;
    }
    // The history statements join the same list before the transaction begins. If they cannot be
    // made, nothing has been written yet and the old password stays.
    if (recordHistory && !ModUserPro::PasswordChangeStatements(connection, user, password, QString(), now, &statements)) {
        setError(error, QStringLiteral("the user's password history could not be read"));
        return -1;
    }
    WriteTransaction tx(connection);
    if (tx.begin()) {
        for (const Sql& statement : statements)
            tx.exec(statement);
    }
    // Reached even when begin() failed and the loop was skipped, so commit() has to return false
    // in that case as well.
    if (!tx.commit()) {
        setError(error, QStringLiteral("the password could not be stored: %1").arg(tx.error()));
        return -1;
    }
    return 0;
}

bool HasPassword(C_DBConnection& connection, const QString& user)
{
    C_Rcd rcd;
    Sql sql = isRoot(user) ? Sql("select valb from prms where nm=?") : Sql("select sc from sc where cod=?");
    sql << (isRoot(user) ? QStringLiteral("RPWD") : user);
    // False also covers a failed read, so a caller cannot tell it from a missing password.
    if (rcd.OpenRcd(sql, connection) != 0 || rcd.RECEOF())
        return false;
    return !bytesOf(rcd.Values(0)).isEmpty();
}

LoginResult CheckLogin(C_DBConnection& connection, const QString& user, const QString& password,
                       const QDateTime& now)
{
    LoginResult result;
    if (user.isEmpty())
        return result;
    // A longer name stored by hand or by an older tool is no login: the
    // dialogs cannot take it.
    result.error = UserNameProblem(user);
    if (!result.error.isEmpty())
        return result;
    C_Rcd rcd;
    Sql sql = isRoot(user) ? Sql("select valb from prms where nm=?") : Sql("select sc, rtm from sc where cod=?");
    sql << (isRoot(user) ? QStringLiteral("RPWD") : user);
    if (rcd.OpenRcd(sql, connection) != 0) {
        result.error = QStringLiteral("cannot read the stored password: %1").arg(rcd.lastError());
        return result;
    }
    // An unknown user and a wrong password both return with an empty error text, so the caller
    // sees no difference between them.
    if (rcd.RECEOF())
        return result;
    const Match match = verifyStored(rcd.Values(0), password);
    if (match != Match::Right && match != Match::Legacy)
        return result;
    // Root's query selects no mask column, so reading Values(1) is limited to other users.
    if (!isRoot(user)) {
        bool number = false;
        const std::int32_t mask = rcd.Values(1).toString().trimmed().toInt(&number);
        if (!number) {
            result.error = QStringLiteral("the privilege mask of the user is not a number");
            return result;
        }
        result.rights = mask;
        modUserGranularity::ReadUserGranularity();
        // The source is 0 because the mask already carries its own fine bits. With granularity 0 a
        // stored "64" (bit 6) gains bit 29 and becomes 536870976.
        modUserGranularity::ExpandPrivileges(result.rights, false, 0, 1);
    }
    rcd.CloseRcd();
    if (match == Match::Legacy) {
        const QString value = storedFormOf(password);
        // A failed rewrite does not refuse the login: rehashed stays false, the older value
        // remains and the next login tries again. No row is added, as one was just read.
        result.rehashed = !value.isEmpty() && storeValue(connection, user, value, false);
    }
    const PasswordPolicy policy = PasswordPolicy::read(connection);
    // A policy that cannot be read refuses the login and takes back the rights filled in above,
    // even though the password matched.
    if (!policy.ok) {
        result.rights = 0;
        result.error = QStringLiteral("the password policy USRSCONF is not \"<0|1>#<months>\"");
        return result;
    }
    // An expired password leaves accepted false, while the rights stay filled in.
    if (policy.ageRule && !ModUserPro::PasswordValid(connection, user, policy.maxMonths, now)) {
        result.expired = true;
        return result;
    }
    result.accepted = true;
    return result;
}

LoginFlag ReadLoginFlag(C_DBConnection& connection, bool* ok)
{
    C_Rcd rcd;
    Sql sql("select val from prms where nm=?");
    sql << QStringLiteral("USRS");
    const bool opened = rcd.OpenRcd(sql, connection) == 0;
    if (ok)
        *ok = opened;
    // An unreadable setting counts as On, so a database error does not switch logins off; *ok
    // tells the caller about it.
    if (!opened)
        return LoginFlag::On;
    if (rcd.RECEOF())
        return LoginFlag::Missing;
    bool number = false;
    const int value = rcd.Values(0).toString().trimmed().toInt(&number);
    // Only a value that reads as zero turns logins off: "0" and " 0 " give Off, while "1", "2" and
    // "abc" give On.
    return number && value == 0 ? LoginFlag::Off : LoginFlag::On;
}

std::int32_t SetLoginFlag(C_DBConnection& connection, bool on, QString* error)
{
    // Turning logins on without a root password would leave root unable to log in. Turning them
    // off needs no such check.
    if (on && !HasPassword(connection, QString::fromLatin1(kRootUser))) {
        setError(error, QStringLiteral("root has no password: set one first with \"mrvtool user passwd root -\""));
        return -1;
    }
    WriteTransaction tx(connection);
    Sql del("delete from prms where nm=?");
    del << QStringLiteral("USRS");
    Sql ins("insert into prms (nm, val) values (?, ?)");
    ins << QStringLiteral("USRS") << QString::fromLatin1(on ? "1" : "0");
    // The chain stops at the first failure, so commit() is reached only after both statements
    // succeeded.
    if (!tx.begin() || !tx.exec(del) || !tx.exec(ins) || !tx.commit()) {
        setError(error, QStringLiteral("the setting USRS could not be written: %1").arg(tx.error()));
        return -1;
    }
    return 0;
}

// Suits the Missing answer of ReadLoginFlag and names the order SetLoginFlag enforces: root's
// password first, then the switch.
QString NoLoginSettingMessage()
{
    return QStringLiteral(
        "Logins are not set up for this installation (the database has no USRS setting). Give root a password "
        "with \"mrvtool user passwd root -\", then turn logins on or off with \"mrvtool user login on|off\".");
}

} // namespace mrv::brennix::LoginPassword
