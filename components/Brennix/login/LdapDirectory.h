#pragma once
// The directory (LDAP) operations of the directory login, over OpenLDAP's
// client library: a simple bind with a user's DN and password, subtree
// searches, and the password change by the Password Modify extended
// operation, which carries the old password and lets the directory store the
// new one in its own hashed form.
//
// A directory on this machine (a loopback address) is reached in plain LDAP
// unless a CA certificate is configured; any other directory only after
// StartTLS, with its certificate checked against the system's CAs or the
// configured CA file, so that no password crosses the network in clear.
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace mrv::brennix::ldap {

// The directory settings of the suite key, read anew by every operation.
struct DirectorySettings {
    QString url;        // LDAPURL: host or host:port
    QString serverName; // LDAPServerName: this server's name in the role groups
    QString domain;     // LDAPDomain: base DN of people and groups
    QString traceUrl;   // LDAPTraceURL: host:port of the trace server
    QString caCert;     // LDAPCACert: CA file for the directory's certificate

    static DirectorySettings read();
};

// The results the login and the password change hand on.
enum class Outcome {
    Ok,
    Refused,           // wrong password, unknown user (bind refused)
    ServerDown,        // not reachable, or StartTLS/certificate failed
    NoSuchObject,      // a search base that does not exist
    InsufficientAccess,
    Failed,            // anything else
};

struct Entry {
    QString dn;
    // The values of one attribute (none when it is absent).
    QStringList values(const QString& attribute) const;
    QList<QPair<QString, QStringList>> attributes;
};

class Connection {
public:
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects to "host" or "host:port" (389 by default), with StartTLS as
    // described above; null with *outcome set when that fails.
    static std::unique_ptr<Connection> open(const DirectorySettings& settings, Outcome* outcome);

    Outcome bind(const QString& dn, const QString& password);
    // A subtree search below `base`.
    Outcome search(const QString& base, const QString& filter, const QStringList& attributes,
                   QList<Entry>& entries);
    // Password Modify (RFC 3062) of the bound user.
    Outcome changePassword(const QString& dn, const QString& oldPassword, const QString& newPassword);

    // The first RDN of a DN as attribute type and value ("cn", "ADMINsrv1");
    // nullopt when the DN does not parse.
    static std::optional<QPair<QString, QString>> firstRdn(const QString& dn);

private:
    explicit Connection(void* handle) : ld_(handle) {}
    void* ld_;
};

// RFC 4514: a text as an attribute value inside a DN.
QString escapeDnValue(const QString& value);
// RFC 4515: a text as an assertion value inside a search filter.
QString escapeFilterValue(const QString& value);
// Whether every address of a host name is a loopback address.
bool isLoopbackHost(const QString& host);

} // namespace mrv::brennix::ldap
