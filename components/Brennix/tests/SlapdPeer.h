/*
 * Runs a slapd process in a temporary folder for as long as one object lives. The static functions
 * build LDIF text, which a test joins and hands to the constructor; that writes the configuration,
 * loads the data with slapadd, starts the server and waits until it takes a connection. Failures
 * are not thrown: the port stays or returns to 0, so a test has to ask running() before it uses an
 * address. The destructor stops the server before the folder is deleted.
 */
#pragma once
// A private OpenLDAP server for the directory login tests: slapd on a free
// loopback port, an mdb database loaded from LDIF (people with
// userPassword and loginShell, role groups below
// ou=groups,ou=Caldrix,ou=morvane,ou=apps), and with `tls` an openssl
// certificate for 127.0.0.1 and a server that refuses every operation
// without TLS.
#include "LoopbackPort.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

namespace mrv::brennix::test {

class SlapdPeer {
public:
    // The suffix of the database and of every DN built below; both use this one constant, since
    // slapadd refuses entries outside the configured suffix.
    static constexpr const char* kDomain = "dc=example,dc=org";

    explicit SlapdPeer(const QString& ldif, bool tls = false)
    {
        const QString d = dir_.path();
        // slapd does not create the directory of an mdb database, so it has to exist before
        // slapadd runs.
        QDir(d).mkpath(QStringLiteral("db"));
        // The markers %1 (folder) and %2 (suffix) stay in the text while pieces are appended and
        // are filled in together when the file is written.
        QString conf = QStringLiteral(
            "include /etc/ldap/schema/core.schema\n"
            "include /etc/ldap/schema/cosine.schema\n"
            "include /etc/ldap/schema/nis.schema\n"
            "include /etc/ldap/schema/inetorgperson.schema\n"
            "modulepath /usr/lib/ldap\n"
            "moduleload back_mdb\n"
            "pidfile %1/slapd.pid\n");
        if (tls) {
            // The certificate is self-signed, so the same file serves as server certificate and as
            // the CA file for clients. -nodes leaves the key without a passphrase, which slapd
            // could not ask for here, and the IP in subjectAltName lets clients that connect by
            // address match the name.
            if (QProcess::execute(QStringLiteral("openssl"),
                                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                                   d + QStringLiteral("/key.pem"), QStringLiteral("-out"), caFile(),
                                   QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")}) != 0)
                return;
            conf += QStringLiteral("TLSCertificateFile %1/cert.pem\nTLSCertificateKeyFile %1/key.pem\n"
                                   "security ssf=1\n");
        }
        // An anonymous client may use userPassword only to bind and can read nothing else;
        // searching for people or groups needs a bound user.
        conf += QStringLiteral("database mdb\nsuffix \"%2\"\nrootdn \"cn=admin,%2\"\nrootpw admin-secret\n"
                               "directory %1/db\nmaxsize 10485760\n"
                               "access to attrs=userPassword by self write by anonymous auth by * none\n"
                               "access to * by users read by * none\n");
        write(QStringLiteral("slapd.conf"), conf.arg(d, QLatin1String(kDomain)));
        write(QStringLiteral("data.ldif"), ldif);
        QProcess load;
        // slapadd writes the database files directly, so it must have ended before slapd opens
        // them.
        load.start(QStringLiteral("/usr/sbin/slapadd"),
                   {QStringLiteral("-f"), d + QStringLiteral("/slapd.conf"), QStringLiteral("-l"),
                    d + QStringLiteral("/data.ldif")});
        if (!load.waitForFinished(60000) || load.exitCode() != 0) {
            error_ = QString::fromLocal8Bit(load.readAllStandardError());
            return;
        }
        port_ = freeLoopbackPort();
        // slapd logs to standard error; merged, its messages are part of the readAll() that fills
        // the error text below.
        slapd_.setProcessChannelMode(QProcess::MergedChannels);
        // -d, even with level 0, keeps slapd in the foreground. Otherwise it would detach and this
        // QProcess would lose hold of the server.
        slapd_.start(QStringLiteral("/usr/sbin/slapd"),
                     {QStringLiteral("-f"), d + QStringLiteral("/slapd.conf"), QStringLiteral("-h"),
                      QStringLiteral("ldap://127.0.0.1:%1/").arg(port_), QStringLiteral("-d"), QStringLiteral("0")});
        // Listening once a connection is taken (30 s on a loaded machine).
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && slapd_.state() != QProcess::NotRunning) {
            if (accepts())
                return;
            QThread::msleep(50);
        }
        error_ = QStringLiteral("slapd did not start: ") + QString::fromLocal8Bit(slapd_.readAll());
        // The port was set before the start because accepts() needs it; back at 0 it makes
        // running() false.
        port_ = 0;
    }
    // Asks slapd to end first, so that it can close its database, and kills it only after 30
    // seconds. The folder is a member and is removed after this body.
    ~SlapdPeer()
    {
        if (slapd_.state() != QProcess::NotRunning) {
            slapd_.terminate();
            if (!slapd_.waitForFinished(30000))
                slapd_.kill();
            slapd_.waitForFinished(5000);
        }
    }

    bool running() const { return port_ != 0; }
    const QString& error() const { return error_; }
    int port() const { return port_; }
    QString url() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    // The file exists only when the object was made with tls.
    QString caFile() const { return dir_.path() + QStringLiteral("/cert.pem"); }
    QString uri() const { return QStringLiteral("ldap://127.0.0.1:%1").arg(port_); }

    // A person entry below ou=people.
    static QString person(const QString& uid, const QString& password, const QString& loginShell = {})
    {
        // inetOrgPerson requires cn and sn, and posixAccount the two numbers and the home
        // directory, so fixed values fill what the tests do not choose.
        QString e = QStringLiteral("dn: uid=%1,ou=people,%2\nobjectClass: inetOrgPerson\nobjectClass: posixAccount\n"
                                   "cn: %1\nsn: %1\nuid: %1\nuidNumber: 1000\ngidNumber: 1000\n"
                                   "homeDirectory: /home/x\nuserPassword: %3\n")
                        .arg(uid, QLatin1String(kDomain), password);
        if (!loginShell.isEmpty())
            e += QStringLiteral("loginShell: ") + loginShell + QLatin1Char('\n');
        // The empty line ends the LDIF entry, so optional attributes have to be added before it.
        return e + QLatin1Char('\n');
    }
    // A role group whose members are the given uids (their DNs, escaped by
    // the caller where needed); mask empty: no businessCategory.
    static QString group(const QString& cn, const QStringList& memberDns, const QString& mask = {})
    {
        // groupOfUniqueNames requires at least one uniqueMember, so an empty member list makes an
        // entry that violates the schema.
        QString e = QStringLiteral("dn: cn=%1,ou=groups,ou=Caldrix,ou=morvane,ou=apps,%2\n"
                                   "objectClass: groupOfUniqueNames\ncn: %1\n")
                        .arg(cn, QLatin1String(kDomain));
        for (const QString& m : memberDns)
            e += QStringLiteral("uniqueMember: ") + m + QLatin1Char('\n');
        if (!mask.isEmpty())
            e += QStringLiteral("businessCategory: ") + mask + QLatin1Char('\n');
        return e + QLatin1Char('\n');
    }
    // The top entries every directory of the tests has.
    static QString base()
    {
        QString e = QStringLiteral("dn: %1\nobjectClass: dcObject\nobjectClass: organization\no: example\n"
                                   "dc: example\n\n")
                        .arg(QLatin1String(kDomain));
        // Parents are listed before their children.
        for (const char* ou : {"ou=people", "ou=apps", "ou=morvane,ou=apps", "ou=Caldrix,ou=morvane,ou=apps",
                               "ou=groups,ou=Caldrix,ou=morvane,ou=apps"}) {
            const QString dn = QLatin1String(ou) + QLatin1Char(',') + QLatin1String(kDomain);
            // The ou attribute is the first part of the DN without "ou=": "ou=morvane,ou=apps"
            // gives "morvane".
            const QString name = QString::fromLatin1(ou).section(QLatin1Char(','), 0, 0).mid(3);
            e += QStringLiteral("dn: %1\nobjectClass: organizationalUnit\nou: %2\n\n").arg(dn, name);
        }
        return e;
    }

private:
    void write(const QString& name, const QString& text)
    {
        // The file is closed when f goes out of scope, so the text is on disk before slapadd or
        // slapd reads it.
        QFile f(dir_.path() + QLatin1Char('/') + name);
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
    }
    // Tries one TCP connection on a new socket; it shows that the server listens, not that a login
    // works.
    bool accepts() const
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sa.sin_port = htons(static_cast<uint16_t>(port_));
        const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
        ::close(fd);
        return ok;
    }

    // Declared before slapd_, so it is destroyed after it.
    QTemporaryDir dir_;
    QProcess slapd_;
    int port_ = 0;
    QString error_;
};

} // namespace mrv::brennix::test
