/*
 * Runs the directory calls of the login over OpenLDAP's synchronous client and turns its result
 * codes into Outcome. DirectorySettings::read supplies the address and CA file; Connection::open
 * parses the address, sets the options and, where required, starts TLS. The Connection it returns
 * owns the LDAP handle until its destructor unbinds it. bind, search and changePassword share that
 * handle, so a search runs with the rights of the last successful bind. DNs, filters and passwords
 * cross as UTF-8 in local byte arrays that outlive the call using them.
 */
#include "login/LdapDirectory.h"

#include "mrv/platform/Registry.h"

#include <ldap.h>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <QByteArray>

namespace mrv::brennix::ldap {
namespace {

// Bounds connecting, waiting for a reply and, in search, the search itself.
constexpr int kTimeoutSeconds = 30;

LDAP* handle(void* p) { return static_cast<LDAP*>(p); }

Outcome outcomeOf(int rc)
{
    switch (rc) {
    case LDAP_SUCCESS:
        return Outcome::Ok;
    // Three codes share one outcome, so a caller cannot tell a wrong password from an entry
    // without a usable one or a server that declines the request.
    case LDAP_INVALID_CREDENTIALS:
    case LDAP_INAPPROPRIATE_AUTH:
    case LDAP_UNWILLING_TO_PERFORM:
        return Outcome::Refused;
    // These three come from the client library, not from a server's answer.
    case LDAP_SERVER_DOWN:
    case LDAP_CONNECT_ERROR:
    case LDAP_TIMEOUT:
        return Outcome::ServerDown;
    case LDAP_NO_SUCH_OBJECT:
        return Outcome::NoSuchObject;
    case LDAP_INSUFFICIENT_ACCESS:
        return Outcome::InsufficientAccess;
    default:
        return Outcome::Failed;
    }
}

QString registryText(const mrv::platform::Registry& registry, std::string_view name)
{
    QString value = QString::fromStdString(registry.readString(mrv::platform::kSuiteKey, name, ""));
    // Cuts one trailing NUL, which would otherwise become part of a host name or path.
    if (value.endsWith(QChar(0)))
        value.chop(1);
    return value;
}

// "host", "host:port", "[v6]:port" -> host and port.
void splitHostPort(const QString& url, QString& host, int& port)
{
    host = url.trimmed();
    port = LDAP_PORT;
    // "[::1]:636" gives close = 4, host "::1" and port 636. A port that is no number becomes 0,
    // which open rejects.
    if (host.startsWith(QLatin1Char('['))) {
        const qsizetype close = host.indexOf(QLatin1Char(']'));
        if (close > 0) {
            const QString rest = host.mid(close + 1);
            host = host.mid(1, close - 1);
            if (rest.startsWith(QLatin1Char(':')))
                port = rest.mid(1).toInt();
        }
        return;
    }
    const qsizetype colon = host.lastIndexOf(QLatin1Char(':'));
    // Splits only at a sole colon: "dir:1389" gives "dir" and 1389, while a bare IPv6 address such
    // as "fe80::1" stays whole and keeps LDAP_PORT.
    if (colon >= 0 && host.indexOf(QLatin1Char(':')) == colon) {
        bool ok = false;
        const int p = host.mid(colon + 1).toInt(&ok);
        if (ok)
            port = p;
        host = host.left(colon);
    }
}

// The result borrows the bytes, so the array must outlive it and stay unchanged. The const_cast
// serves the C type; the calls here pass it as input.
berval bervalOf(const QByteArray& bytes)
{
    berval value;
    value.bv_val = const_cast<char*>(bytes.constData());
    value.bv_len = static_cast<ber_len_t>(bytes.size());
    return value;
}

} // namespace

DirectorySettings DirectorySettings::read()
{
    DirectorySettings s;
    try {
        const mrv::platform::Registry registry(mrv::platform::Hive::LocalMachine);
        s.url = registryText(registry, "LDAPURL");
        s.serverName = registryText(registry, "LDAPServerName");
        s.domain = registryText(registry, "LDAPDomain");
        s.traceUrl = registryText(registry, "LDAPTraceURL");
        s.caCert = registryText(registry, "LDAPCACert");
    } catch (...) {
        // Returns fresh settings, not the half-filled s, so a failed read never mixes old and
        // missing values. open then refuses the empty url.
        return {};
    }
    return s;
}

// Attribute names are case-insensitive in LDAP and a server may answer in its own spelling, so
// "CN" finds "cn". The first match wins.
QStringList Entry::values(const QString& attribute) const
{
    for (const auto& [name, values] : attributes)
        if (name.compare(attribute, Qt::CaseInsensitive) == 0)
            return values;
    return {};
}

Connection::~Connection()
{
    // Unbinding also frees the handle, so it must not be used afterwards.
    if (ld_)
        ldap_unbind_ext_s(handle(ld_), nullptr, nullptr);
}

std::unique_ptr<Connection> Connection::open(const DirectorySettings& settings, Outcome* outcome)
{
    *outcome = Outcome::ServerDown;
    QString host;
    int port = 0;
    splitHostPort(settings.url, host, port);
    if (host.isEmpty() || port <= 0 || port > 65535)
        return nullptr;
    const bool hostIsV6 = host.contains(QLatin1Char(':'));
    const QString uri = QStringLiteral("ldap://%1:%2")
                            .arg(hostIsV6 ? QLatin1Char('[') + host + QLatin1Char(']') : host)
                            .arg(port);
    LDAP* ld = nullptr;
    // This only prepares the handle; the connection is made by the first operation, so the options
    // below still apply to it.
    if (ldap_initialize(&ld, uri.toUtf8().constData()) != LDAP_SUCCESS || !ld)
        return nullptr;
    // From here the handle has an owner, and the early return below unbinds it.
    std::unique_ptr<Connection> connection(new Connection(ld));
    const int version = LDAP_VERSION3;
    ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
    // With referrals on, the library would contact other servers by itself.
    ldap_set_option(ld, LDAP_OPT_REFERRALS, LDAP_OPT_OFF);
    timeval timeout{kTimeoutSeconds, 0};
    ldap_set_option(ld, LDAP_OPT_NETWORK_TIMEOUT, &timeout);
    ldap_set_option(ld, LDAP_OPT_TIMEOUT, &timeout);

    // A name that does not resolve counts as not loopback and so takes the TLS path.
    if (!isLoopbackHost(host) || !settings.caCert.isEmpty()) {
        const int demand = LDAP_OPT_X_TLS_DEMAND;
        ldap_set_option(ld, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand);
        if (!settings.caCert.isEmpty()) {
            const QByteArray file = settings.caCert.toLocal8Bit();
            ldap_set_option(ld, LDAP_OPT_X_TLS_CACERTFILE, file.constData());
        }
        // Must follow the other TLS options: the new context is built from what is set by then. 0
        // asks for a client context.
        const int newContext = 0;
        ldap_set_option(ld, LDAP_OPT_X_TLS_NEWCTX, &newContext);
        // The first network traffic, so an unreachable server and a rejected certificate both end
        // as ServerDown.
        if (ldap_start_tls_s(ld, nullptr, nullptr) != LDAP_SUCCESS)
            return nullptr;
    }
    *outcome = Outcome::Ok;
    return connection;
}

// A simple bind sends the password as it is and relies on open having settled the transport.
Outcome Connection::bind(const QString& dn, const QString& password)
{
    const QByteArray name = dn.toUtf8();
    const QByteArray secret = password.toUtf8();
    berval credentials = bervalOf(secret);
    return outcomeOf(
        ldap_sasl_bind_s(handle(ld_), name.constData(), LDAP_SASL_SIMPLE, &credentials, nullptr, nullptr, nullptr));
}

Outcome Connection::search(const QString& base, const QString& filter, const QStringList& attributes,
                           QList<Entry>& entries)
{
    entries.clear();
    QList<QByteArray> names;
    std::vector<char*> attrs;
    for (const QString& a : attributes)
        names.append(a.toUtf8());
    // The pointers lead into names, which must stay unchanged until the search returns.
    for (QByteArray& n : names)
        attrs.push_back(n.data());
    // The null ends the list. With no attributes asked for it stands alone, which requests all
    // user attributes.
    attrs.push_back(nullptr);
    const QByteArray baseBytes = base.toUtf8();
    const QByteArray filterBytes = filter.toUtf8();
    timeval timeout{kTimeoutSeconds, 0};
    LDAPMessage* result = nullptr;
    const int rc = ldap_search_ext_s(handle(ld_), baseBytes.constData(), LDAP_SCOPE_SUBTREE, filterBytes.constData(),
                                     attrs.data(), 0, nullptr, nullptr, &timeout, 0, &result);
    // A failed search can still deliver a message, for instance at a size limit. It is freed and
    // its entries are dropped, so entries stays empty.
    if (rc != LDAP_SUCCESS) {
        if (result)
            ldap_msgfree(result);
        return outcomeOf(rc);
    }
    for (LDAPMessage* e = ldap_first_entry(handle(ld_), result); e; e = ldap_next_entry(handle(ld_), e)) {
        Entry entry;
        if (char* dn = ldap_get_dn(handle(ld_), e)) {
            entry.dn = QString::fromUtf8(dn);
            ldap_memfree(dn);
        }
        BerElement* ber = nullptr;
        for (char* a = ldap_first_attribute(handle(ld_), e, &ber); a; a = ldap_next_attribute(handle(ld_), e, ber)) {
            QStringList values;
            // Values carry their length, so one holding a NUL byte is read whole.
            if (berval** vals = ldap_get_values_len(handle(ld_), e, a)) {
                for (int i = 0; vals[i]; ++i)
                    values.append(QString::fromUtf8(vals[i]->bv_val, static_cast<qsizetype>(vals[i]->bv_len)));
                ldap_value_free_len(vals);
            }
            entry.attributes.append({QString::fromUtf8(a), values});
            ldap_memfree(a);
        }
        // The 0 keeps the buffer, which belongs to result and goes with ldap_msgfree.
        if (ber)
            ber_free(ber, 0);
        entries.append(entry);
    }
    ldap_msgfree(result);
    return Outcome::Ok;
}

Outcome Connection::changePassword(const QString& dn, const QString& oldPassword, const QString& newPassword)
{
    const QByteArray user = dn.toUtf8();
    const QByteArray oldBytes = oldPassword.toUtf8();
    const QByteArray newBytes = newPassword.toUtf8();
    berval userValue = bervalOf(user);
    berval oldValue = bervalOf(oldBytes);
    berval newValue = bervalOf(newBytes);
    // Receives a password the server may generate; it is freed and not passed on.
    berval generated{0, nullptr};
    const int rc = ldap_passwd_s(handle(ld_), &userValue, &oldValue, &newValue, &generated, nullptr, nullptr);
    if (generated.bv_val)
        ber_memfree(generated.bv_val);
    return outcomeOf(rc);
}

std::optional<QPair<QString, QString>> Connection::firstRdn(const QString& dn)
{
    const QByteArray bytes = dn.toUtf8();
    LDAPDN parsed = nullptr;
    if (ldap_str2dn(bytes.constData(), &parsed, LDAP_DN_FORMAT_LDAPV3) != LDAP_SUCCESS || !parsed)
        return std::nullopt;
    std::optional<QPair<QString, QString>> rdn;
    // A parsed DN is a list of RDNs, each a list of type and value pairs. "cn=a+ou=b,dc=c" gives
    // ("cn", "a"); an empty DN gives nullopt.
    if (parsed[0] && parsed[0][0]) {
        const LDAPAVA* ava = parsed[0][0];
        rdn = QPair<QString, QString>(QString::fromUtf8(ava->la_attr.bv_val, static_cast<qsizetype>(ava->la_attr.bv_len)),
                                      QString::fromUtf8(ava->la_value.bv_val, static_cast<qsizetype>(ava->la_value.bv_len)));
    }
    ldap_dnfree(parsed);
    return rdn;
}

QString escapeDnValue(const QString& value)
{
    QString out;
    const qsizetype n = value.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = value.at(i);
        if (c == QChar(0)) {
            out += QStringLiteral("\\00");
            continue;
        }
        const bool special = c == QLatin1Char(',') || c == QLatin1Char('+') || c == QLatin1Char('"') ||
                             c == QLatin1Char('\\') || c == QLatin1Char('<') || c == QLatin1Char('>') ||
                             c == QLatin1Char(';') || c == QLatin1Char('=');
        const bool edge = (i == 0 && (c == QLatin1Char('#') || c == QLatin1Char(' '))) ||
                          (i == n - 1 && c == QLatin1Char(' '));
        if (special || edge)
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString escapeFilterValue(const QString& value)
{
    QString out;
    for (const QChar c : value) {
        // Working character by character keeps the backslashes added here from being escaped
        // again: "a*(b)" becomes "a\2a\28b\29".
        switch (c.unicode()) {
        case '*': out += QStringLiteral("\\2a"); break;
        case '(': out += QStringLiteral("\\28"); break;
        case ')': out += QStringLiteral("\\29"); break;
        case '\\': out += QStringLiteral("\\5c"); break;
        case 0: out += QStringLiteral("\\00"); break;
        default: out += c;
        }
    }
    return out;
}

bool isLoopbackHost(const QString& host)
{
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (host.isEmpty() || ::getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &list) != 0 || !list)
        return false;
    // One address outside loopback makes the result false, whatever the others are.
    bool loopback = true;
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(a->ai_addr);
            loopback = loopback && (ntohl(in->sin_addr.s_addr) >> 24) == 127;
        } else if (a->ai_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ai_addr);
            loopback = loopback && IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr);
        } else {
            loopback = false;
        }
    }
    ::freeaddrinfo(list);
    return loopback;
}

} // namespace mrv::brennix::ldap
