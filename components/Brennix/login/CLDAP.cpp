// CLDAP: properties, login and password change (the trace members are in
// CLDAPTrace.cpp).
#include "login/CLDAP.h"

#include "channel/CSocket.h"
#include "database/C_DBConnection.h"
#include "login/LdapDirectory.h"
#include "security/LoginPassword.h"

#include "mrv/platform/NamedMutex.h"

#include <QStringList>

namespace mrv::brennix {
namespace {

constexpr const char* kOfflineUser = "offline";

// What a directory outcome gives: `refused` for a wrong password; -2 for a
// missing search base, and for a directory that cannot be reached only
// where `serverDown` says so (a password change; a login that cannot reach
// its directory is a failure like any other).
std::int16_t resultOf(ldap::Outcome outcome, std::int16_t refused, std::int16_t serverDown)
{
    switch (outcome) {
    case ldap::Outcome::Ok:
        return 0;
    case ldap::Outcome::Refused:
        return refused;
    case ldap::Outcome::ServerDown:
        return serverDown;
    case ldap::Outcome::NoSuchObject:
        return -2;
    case ldap::Outcome::InsufficientAccess:
        return -3;
    case ldap::Outcome::Failed:
        break;
    }
    return -1;
}

QString userDn(const QString& user, const ldap::DirectorySettings& settings)
{
    return QStringLiteral("uid=") + ldap::escapeDnValue(user) + QStringLiteral(",ou=people,") + settings.domain;
}

// Connects to the directory and binds as the user; null, with the result
// (`refused` for a wrong password), when either fails.
std::unique_ptr<ldap::Connection> bindAsUser(const ldap::DirectorySettings& settings, const QString& dn,
                                             const QString& password, std::int16_t refused, std::int16_t serverDown,
                                             std::int16_t& result)
{
    ldap::Outcome outcome = ldap::Outcome::Failed;
    auto directory = ldap::Connection::open(settings, &outcome);
    if (directory)
        outcome = directory->bind(dn, password);
    result = resultOf(outcome, refused, serverDown);
    return outcome == ldap::Outcome::Ok ? std::move(directory) : nullptr;
}

} // namespace

CLDAP::CLDAP() = default;

CLDAP::~CLDAP()
{
    CloseOfflineLogFile();
    UnLockOfflineLog();
    if (traceSocket_)
        traceSocket_->SckClose();
    closeChannel();
}

QString CLDAP::replyText() const { return fromAnsi(replyData_); }

std::int16_t CLDAP::LDAPLogin(QString& p_usr, QString& p_pwd, QString& p_privName, QString& p_privs,
                              QString& p_InitTime, QString& p_endTime)
{
    try {
        if (Remote()) {
            const std::int32_t sent = SendCommand(30, p_usr + QChar(0) + p_pwd);
            closeChannel();
            if (sent != 0)
                return -1;
            const QStringList fields = replyText().split(QChar(0));
            if (fields.size() == 1) {
                bool ok = false;
                const int result = fields[0].trimmed().toInt(&ok);
                return ok ? static_cast<std::int16_t>(result) : -1;
            }
            if (fields.size() < 4)
                return -1;
            p_privName = fields[0];
            p_privs = fields[1];
            p_InitTime = fields[2];
            p_endTime = fields[3];
            return 0;
        }
        p_privName.clear();
        p_privs.clear();
        p_InitTime.clear();
        p_endTime.clear();
        if (!LoginPassword::UserNameProblem(p_usr).isEmpty())
            return -1;
        if (p_usr == QLatin1String(kOfflineUser))
            return loginOffline(p_pwd, p_privName, p_privs, p_InitTime, p_endTime);
        return loginDirectory(p_usr, p_pwd, p_privName, p_privs, p_InitTime, p_endTime);
    } catch (...) {
        return -1;
    }
}

bool CLDAP::offlinePasswordIsRight(const QString& password)
{
    if (!db_)
        return false;
    // No login without a stored password; an older stored value is replaced
    // by a hash here. The age rule of the suite's logins is the client's.
    const LoginPassword::LoginResult check = LoginPassword::CheckLogin(*db_, QLatin1String(kOfflineUser), password);
    return check.accepted || check.expired;
}

std::int16_t CLDAP::loginOffline(const QString& password, QString& privName, QString& privs, QString& start,
                                 QString& end)
{
    if (!offlinePasswordIsRight(password))
        return -1;
    privName = QStringLiteral("OFFLINE");
    privs = OFFLINEpriv();
    start.clear();
    end.clear();
    return 0;
}

std::int16_t CLDAP::loginDirectory(const QString& user, const QString& password, QString& privName, QString& privs,
                                   QString& start, QString& end)
{
    // A simple bind with an empty password is an unauthenticated bind, which
    // directories accept: it must never log anybody in.
    if (password.isEmpty())
        return -1;
    const ldap::DirectorySettings settings = ldap::DirectorySettings::read();
    const QString dn = userDn(user, settings);
    std::int16_t result = -1;
    const auto directory = bindAsUser(settings, dn, password, -1, -1, result);
    if (!directory)
        return result;

    QList<ldap::Entry> groups;
    ldap::Outcome outcome = directory->search(
        QStringLiteral("ou=groups,ou=Caldrix,ou=morvane,ou=apps,") + settings.domain,
        QStringLiteral("(&(objectClass=groupOfUniqueNames)(cn=*%1*)(uniqueMember=%2))")
            .arg(ldap::escapeFilterValue(settings.serverName), ldap::escapeFilterValue(dn)),
        {QStringLiteral("objectClass"), QStringLiteral("cn"), QStringLiteral("businessCategory")}, groups);
    if (outcome != ldap::Outcome::Ok)
        return resultOf(outcome, -1, -1);

    bool admin = false;
    bool operatorRole = false;
    bool viewer = false;
    QString mask;
    for (const ldap::Entry& group : groups) {
        // The group's name must be exactly a role word and this server's
        // name: "ADMINsrv10" is no group of srv1.
        const auto rdn = ldap::Connection::firstRdn(group.dn);
        if (!rdn || rdn->first.compare(QLatin1String("cn"), Qt::CaseInsensitive) != 0 || settings.serverName.isEmpty() ||
            !rdn->second.endsWith(settings.serverName, Qt::CaseSensitive))
            continue;
        const QString role = rdn->second.chopped(settings.serverName.size()).toUpper();
        if (role == QLatin1String("ADMIN")) {
            admin = true;
        } else if (role == QLatin1String("OPERATOR")) {
            if (admin)
                continue;
            operatorRole = true;
        } else if (role == QLatin1String("VIEWER")) {
            if (admin || operatorRole)
                continue;
            viewer = true;
        } else {
            continue; // no role of this suite: it gives no mask either
        }
        const QStringList category = group.values(QStringLiteral("businessCategory"));
        if (!category.isEmpty())
            mask = category.first();
        else
            mask = admin ? ADMINpriv() : operatorRole ? OPERATORpriv() : VIEWERpriv();
    }
    privName = admin ? QStringLiteral("ADMIN")
               : operatorRole ? QStringLiteral("OPERATOR")
               : viewer ? QStringLiteral("VIEWER")
                        : QString();

    QList<ldap::Entry> people;
    outcome = directory->search(QStringLiteral("ou=people,") + settings.domain,
                                QStringLiteral("(&(objectClass=*)(uid=%1))").arg(ldap::escapeFilterValue(user)),
                                {QStringLiteral("objectClass"), QStringLiteral("loginShell")}, people);
    if (outcome != ldap::Outcome::Ok)
        return resultOf(outcome, -1, -1);
    if (!people.isEmpty() && people.first().values(QStringLiteral("loginShell")).isEmpty()) {
        privs = mask;
        return 0;
    }
    const QString shell =
        people.isEmpty() ? QString() : people.first().values(QStringLiteral("loginShell")).first().trimmed();
    const QStringList window = shell.split(QLatin1Char('-'));
    if (window.size() != 2)
        return -1;
    privs = mask;
    start = window[0];
    end = window[1];
    return 0;
}

std::int16_t CLDAP::ChangeLDAPUserPwd(QString& p_usr, QString& p_pwd, const QVariant& p_Newpwd)
{
    try {
        const QString newPassword = p_Newpwd.toString();
        if (!LoginPassword::UserNameProblem(p_usr).isEmpty())
            return -1;
        if (p_usr == QLatin1String(kOfflineUser))
            return changeOffline(p_pwd, newPassword);
        if (p_pwd.isEmpty())
            return -4; // an empty password would bind anonymously
        if (newPassword.isEmpty())
            return -1; // the directory would make up a password nobody knows
        const ldap::DirectorySettings settings = ldap::DirectorySettings::read();
        const QString dn = userDn(p_usr, settings);
        std::int16_t result = -1;
        const auto directory = bindAsUser(settings, dn, p_pwd, -4, -2, result);
        if (!directory)
            return result;
        return resultOf(directory->changePassword(dn, p_pwd, newPassword), -4, -2);
    } catch (...) {
        return -1;
    }
}

std::int16_t CLDAP::changeOffline(const QString& password, const QString& newPassword)
{
    if (!offlinePasswordIsRight(password))
        return -4;
    // An empty new password is refused.
    return LoginPassword::SetPassword(*db_, QLatin1String(kOfflineUser), newPassword) == 0 ? 0 : -1;
}

std::int16_t CLDAP::ChangeLDAPConf(const QString& p_arg)
{
    if (!Remote())
        return 0;
    try {
        const std::int32_t sent = SendCommand(11, p_arg);
        closeChannel();
        if (sent != 0)
            return -1;
        // The service answers a 16-bit 0; "0" is taken too.
        return replyData_ == QByteArray(2, '\0') || replyData_ == QByteArray("0") ? 0 : -1;
    } catch (...) {
        return -1;
    }
}

} // namespace mrv::brennix
