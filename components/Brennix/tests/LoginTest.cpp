// The directory login against a real slapd, and the trace messages against
// the Python trace peer.
#include "SlapdPeer.h"
#include "TestHome.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/SharedDatabase.h"
#include "login/CLDAP.h"
#include "login/LdapDirectory.h"

#include "security/PasswordHash.h"

#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/Registry.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <mrv/test/TestPaths.h>

using mrv::brennix::CLDAP;
using mrv::brennix::test::SlapdPeer;
using mrv::brennix::test::TestHome;

namespace {

// Stores the directory settings that later CLDAP calls work from. An ASSERT in a helper returns
// from the helper alone, so a failed write marks the test as failed but the caller carries on.
void setDirectory(const QString& url, const QString& serverName, const QString& caFile = {})
{
    mrv::platform::Registry registry;
    const auto key = mrv::platform::kSuiteKey;
    ASSERT_TRUE(registry.writeString(key, "LDAPURL", url.toStdString()));
    ASSERT_TRUE(registry.writeString(key, "LDAPServerName", serverName.toStdString()));
    ASSERT_TRUE(registry.writeString(key, "LDAPDomain", SlapdPeer::kDomain));
    // Without a caFile the value is left as it was, not cleared. A certificate set by an earlier
    // call therefore stays in force, and a test that needs none has to run that case first.
    if (!caFile.isEmpty()) {
        ASSERT_TRUE(registry.writeString(key, "LDAPCACert", caFile.toStdString()));
    }
}

QString peopleDn(const QString& dnValue)
{
    // The value goes into the DN unescaped, so this suits plain names such as ana or bob. Names
    // with DN special characters need the escaping done by hand in loginDirectory.
    return QStringLiteral("uid=%1,ou=people,%2").arg(dnValue, QLatin1String(SlapdPeer::kDomain));
}

// Role groups in two sub-folders whose entries come in opposite orders, a
// group of another server whose name begins with this one's, and people
// whose names hold filter characters beside decoys those characters would
// find.
QString loginDirectory()
{
    // The four folders are written before the groups that go into them, because an LDAP entry
    // needs its parent to exist.
    QString ldif = SlapdPeer::base();
    for (const char* ou : {"west", "east", "plain", "lower"})
        ldif += QStringLiteral("dn: ou=%1,ou=groups,ou=Caldrix,ou=morvane,ou=apps,%2\nobjectClass: organizationalUnit\n"
                               "ou: %1\n\n")
                    .arg(QLatin1String(ou), QLatin1String(SlapdPeer::kDomain));
    // Builds a group directly under ou=groups and then moves it into a sub-folder by rewriting its
    // DN text: ",ou=groups," becomes ",ou=west,ou=groups,". An empty mask makes a group without
    // the attribute that holds it.
    const auto in = [](const char* ou, const QString& cn, const QString& member, const QString& mask = {}) {
        QString g = SlapdPeer::group(cn, {peopleDn(member)}, mask);
        return g.replace(QStringLiteral(",ou=groups,"), QStringLiteral(",ou=%1,ou=groups,").arg(QLatin1String(ou)));
    };
    // ana and eve each belong to a VIEWER and an ADMIN group, listed in opposite orders. Both must
    // come out as ADMIN with the mask of that same group, 222 and 333, so neither the first nor
    // the last group read may simply win.
    ldif += in("west", QStringLiteral("VIEWERsrv1"), QStringLiteral("ana"), QStringLiteral("111"));
    ldif += in("west", QStringLiteral("ADMINsrv1"), QStringLiteral("ana"), QStringLiteral("222"));
    ldif += in("east", QStringLiteral("ADMINsrv1"), QStringLiteral("eve"), QStringLiteral("333"));
    ldif += in("east", QStringLiteral("VIEWERsrv1"), QStringLiteral("eve"), QStringLiteral("444"));
    ldif += in("plain", QStringLiteral("ADMINsrv1"), QStringLiteral("bob"));
    ldif += in("lower", QStringLiteral("adminsrv1"), QStringLiteral("carl"), QStringLiteral("555"));
    // mallory is in these two groups and no other. Matching the server name by its beginning would
    // show up as mask 999, and accepting any role word as 777.
    ldif += in("plain", QStringLiteral("ADMINsrv10"), QStringLiteral("mallory"), QStringLiteral("999"));
    ldif += in("plain", QStringLiteral("GUESTsrv1"), QStringLiteral("mallory"), QStringLiteral("777"));
    // The third argument is the login window: "08:00-20:00" comes back as start 08:00 and end
    // 20:00. Without it both stay empty, and a value with three parts such as "1-2-3" makes the
    // login fail.
    ldif += SlapdPeer::person(QStringLiteral("ana"), QStringLiteral("pw-ana"), QStringLiteral("08:00-20:00"));
    ldif += SlapdPeer::person(QStringLiteral("eve"), QStringLiteral("pw-eve"));
    ldif += SlapdPeer::person(QStringLiteral("bob"), QStringLiteral("pw-bob"));
    ldif += SlapdPeer::person(QStringLiteral("carl"), QStringLiteral("pw-carl"));
    ldif += SlapdPeer::person(QStringLiteral("mallory"), QStringLiteral("pw-mallory"));
    ldif += SlapdPeer::person(QStringLiteral("dan"), QStringLiteral("pw-dan"), QStringLiteral("1-2-3"));
    ldif += SlapdPeer::person(QStringLiteral("operator01"), QStringLiteral("pw-op01"));
    // Decoys first, so that an unescaped filter finds them before the user.
    ldif += SlapdPeer::person(QStringLiteral("ab"), QStringLiteral("pw-ab"), QStringLiteral("1-2-3"));
    // The decoys carry the window that refuses a login. If a filter for a* or x)(uid=* were sent
    // unescaped and hit one of them, the result would be -1 where the table expects 0.
    ldif += SlapdPeer::person(QStringLiteral("x"), QStringLiteral("pw-x"), QStringLiteral("1-2-3"));
    // These users have windows that differ from one another, so the start and end times returned
    // show which entry was really read.
    ldif += SlapdPeer::person(QStringLiteral("a*"), QStringLiteral("pw-star"), QStringLiteral("05:00-06:00"));
    // The replacement escapes the name in the DN alone. Its pattern has "uid=" in front and a
    // comma behind, so the attribute value keeps the plain name, which is what a search must find.
    ldif += QString(SlapdPeer::person(QStringLiteral("x)(uid=*"), QStringLiteral("pw-paren"), QStringLiteral("01:00-02:00")))
                .replace(QStringLiteral("uid=x)(uid=*,"), QStringLiteral("uid=x)(uid\\=*,"));
    ldif += QString(SlapdPeer::person(QStringLiteral("b\\c"), QStringLiteral("pw-slash"), QStringLiteral("03:00-04:00")))
                .replace(QStringLiteral("uid=b\\c,"), QStringLiteral("uid=b\\\\c,"));
    return ldif;
}

// One login attempt: user and password go in, result is the expected return value, and the other
// fields are the expected contents of the four output strings.
struct DirectoryCase {
    const char* user;
    const char* password;
    int result;
    const char* role;
    const char* mask;
    const char* start;
    const char* end;
};

} // namespace

TEST(DirectoryLogin, RolesMasksWindowsAndNamesAgainstSlapd)
{
    // TestHome has to exist before setDirectory runs, since the registry the settings go to lies
    // under it.
    TestHome home;
    SlapdPeer slapd(loginDirectory());
    ASSERT_TRUE(slapd.running()) << slapd.error().toStdString();
    setDirectory(slapd.url(), QStringLiteral("srv1"));
    const DirectoryCase cases[] = {
        {"ana", "pw-ana", 0, "ADMIN", "222", "08:00", "20:00"},  // VIEWER group read first
        {"eve", "pw-eve", 0, "ADMIN", "333", "", ""},            // ADMIN group read first
        {"bob", "pw-bob", 0, "ADMIN", "0", "", ""},              // no businessCategory
        {"carl", "pw-carl", 0, "ADMIN", "555", "", ""},          // role word in any case
        {"mallory", "pw-mallory", 0, "", "", "", ""},            // ADMINsrv10 and GUESTsrv1 grant nothing
        {"dan", "pw-dan", -1, "", "", "", ""},                   // loginShell 1-2-3
        {"ana", "wrong", -1, "", "", "", ""},
        {"ana", "", -1, "", "", "", ""},                         // never an unauthenticated bind
        {"nobody", "pw", -1, "", "", "", ""},
        {"a*", "pw-star", 0, "", "", "05:00", "06:00"},
        {"x)(uid=*", "pw-paren", 0, "", "", "01:00", "02:00"},
        {"b\\c", "pw-slash", 0, "", "", "03:00", "04:00"},
        {"operator01", "pw-op01", -1, "", "", "", ""},          // longer than a login dialog takes
    };
    for (const DirectoryCase& c : cases) {
        SCOPED_TRACE(std::string(c.user) + "/" + c.password);
        // A new object for each row, so no connection or result is carried over from the row
        // before.
        CLDAP login;
        QString user = QString::fromUtf8(c.user);
        QString password = QString::fromUtf8(c.password);
        // The outputs start as "x" so that an expected empty string proves the login cleared them.
        // That holds for the refused logins too, which must not leave old values behind.
        QString role = QStringLiteral("x"), mask = QStringLiteral("x"), start = QStringLiteral("x"),
                end = QStringLiteral("x");
        EXPECT_EQ(login.LDAPLogin(user, password, role, mask, start, end), c.result);
        EXPECT_EQ(role, QString::fromUtf8(c.role));
        EXPECT_EQ(mask, QString::fromUtf8(c.mask));
        EXPECT_EQ(start, QString::fromUtf8(c.start));
        EXPECT_EQ(end, QString::fromUtf8(c.end));
    }
    // The password is correct, so the -1 comes from the ten-character name. A wrong current
    // password would be told apart by -4.
    CLDAP change;
    QString user = QStringLiteral("operator01"), current = QStringLiteral("pw-op01");
    EXPECT_EQ(change.ChangeLDAPUserPwd(user, current, QStringLiteral("new-pw-op01")), -1);
}

// Checks the change from both sides: the return codes of ChangeLDAPUserPwd, and then a bind by a
// separate client with the new and the old password.
TEST(DirectoryLogin, PasswordModifyChangesTheDirectoryPassword)
{
    TestHome home;
    SlapdPeer slapd(SlapdPeer::base() + SlapdPeer::person(QStringLiteral("ana"), QStringLiteral("pw-ana")));
    ASSERT_TRUE(slapd.running()) << slapd.error().toStdString();
    setDirectory(slapd.url(), QStringLiteral("srv1"));
    CLDAP login;
    QString user = QStringLiteral("ana");
    QString wrong = QStringLiteral("wrong");
    QString current = QStringLiteral("pw-ana");
    // The two refused changes come before the good one on purpose. The last call can return 0 only
    // if pw-ana is still the stored password, which shows that the refused calls changed nothing.
    EXPECT_EQ(login.ChangeLDAPUserPwd(user, wrong, QStringLiteral("new-pw")), -4);
    EXPECT_EQ(login.ChangeLDAPUserPwd(user, current, QString()), -1);
    EXPECT_EQ(login.ChangeLDAPUserPwd(user, current, QStringLiteral("new-pw")), 0);
    // Does a simple bind with the ldapwhoami command and returns its exit code, which is 0 when
    // the server accepts the password. This keeps the check independent of CLDAP.
    const auto whoami = [&](const char* password) {
        return QProcess::execute(QStringLiteral("ldapwhoami"),
                                 {QStringLiteral("-x"), QStringLiteral("-H"), slapd.uri(), QStringLiteral("-D"),
                                  peopleDn(QStringLiteral("ana")), QStringLiteral("-w"), QLatin1String(password)});
    };
    EXPECT_EQ(whoami("new-pw"), 0);
    // A missing ldapwhoami would also give a nonzero value here, so this line relies on the one
    // above having returned 0.
    EXPECT_NE(whoami("pw-ana"), 0);
}

TEST(DirectoryLogin, StartTlsWithTheConfiguredCertificate)
{
    TestHome home;
    SlapdPeer slapd(SlapdPeer::base() + SlapdPeer::person(QStringLiteral("ana"), QStringLiteral("pw-ana")), true);
    ASSERT_TRUE(slapd.running()) << slapd.error().toStdString();
    SlapdPeer other(SlapdPeer::base(), true); // a certificate the directory does not have
    ASSERT_TRUE(other.running()) << other.error().toStdString();
    // The same correct credentials are used in all three cases, with a new CLDAP each time, so the
    // certificate setting is the one thing that differs.
    const auto login = [] {
        CLDAP l;
        QString user = QStringLiteral("ana"), password = QStringLiteral("pw-ana"), role, mask, start, end;
        return l.LDAPLogin(user, password, role, mask, start, end);
    };
    // This case must stay first, because setDirectory does not remove a certificate once it has
    // been stored.
    setDirectory(slapd.url(), QStringLiteral("srv1"));
    EXPECT_EQ(login(), -1) << "the server takes no bind without TLS";
    setDirectory(slapd.url(), QStringLiteral("srv1"), other.caFile());
    EXPECT_EQ(login(), -1) << "a certificate that does not check";
    // The success at the end shows that the two refusals came from TLS and not from the user or
    // the password.
    setDirectory(slapd.url(), QStringLiteral("srv1"), slapd.caFile());
    EXPECT_EQ(login(), 0);
}

// A directory off this machine is reached only after StartTLS: the first
// request on the wire asks for it, and a directory that does not grant it
// never sees a bind or the password.
TEST(DirectoryLogin, ADirectoryOffLoopbackIsAskedForStartTlsFirst)
{
    TestHome home;
    in_addr own{};
    ifaddrs* list = nullptr;
    bool found = false;
    if (::getifaddrs(&list) == 0) {
        // Stops at the first IPv4 address off loopback. An interface may have no address at all,
        // so ifa_addr is tested before its family is read.
        for (ifaddrs* a = list; a && !found; a = a->ifa_next)
            if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET) {
                // Copied by value, because freeifaddrs releases the list before the address is
                // used.
                own = reinterpret_cast<sockaddr_in*>(a->ifa_addr)->sin_addr;
                found = (ntohl(own.s_addr) >> 24) != 127;
            }
        ::freeifaddrs(list);
    }
    if (!found)
        GTEST_SKIP() << "this machine has no address off loopback";
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // sin_port stays 0, so the kernel picks a free port at bind. getsockname then writes the
    // chosen port back into sa, where the directory URL takes it from.
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr = own;
    socklen_t len = sizeof sa;
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&sa), &len), 0);
    // Takes each connection's first request and hangs up.
    QByteArray received;
    // No ASSERT may follow in this test body until the join. An early return would destroy a
    // thread that is still joinable, and that ends the whole program.
    std::thread directory([&] {
        // The loop ends when accept fails, which the shutdown of the listener brings about after
        // the login has returned.
        for (int c; (c = ::accept(listener, nullptr, nullptr)) >= 0;) {
            char buf[4096];
            const ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n > 0)
                received.append(buf, static_cast<qsizetype>(n));
            ::close(c);
        }
    });
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &own, text, sizeof text);
    setDirectory(QStringLiteral("%1:%2").arg(QLatin1String(text)).arg(ntohs(sa.sin_port)), QStringLiteral("srv1"));
    CLDAP login;
    QString user = QStringLiteral("ana"), password = QStringLiteral("pw-ana"), role, mask, start, end;
    EXPECT_EQ(login.LDAPLogin(user, password, role, mask, start, end), -1);
    ::shutdown(listener, SHUT_RDWR);
    // The thread appends to received without a lock, so the buffer may be read only after this
    // join. The listener is closed after it as well, so that accept never works on a descriptor
    // number that has been given out again.
    directory.join();
    ::close(listener);
    // This is the object identifier of the StartTLS request. LDAP sends it as plain text inside
    // the message, as it does the password of a simple bind, so a search of the raw bytes finds
    // either one.
    EXPECT_TRUE(received.contains("1.3.6.1.4.1.1466.20037")) << received.toHex().toStdString();
    EXPECT_FALSE(received.contains("pw-ana"));
}

// -2 is a missing search base; a login whose directory cannot be reached
// fails as any login does, while a password change names it with -2.
TEST(DirectoryLogin, MissingSearchBaseIsMinusTwoAnUnreachableDirectoryFailsTheLogin)
{
    TestHome home;
    const QString groups = QStringLiteral("dn: ou=groups,ou=Caldrix,ou=morvane,ou=apps,%1\nobjectClass: "
                                          "organizationalUnit\nou: groups\n\n")
                               .arg(QLatin1String(SlapdPeer::kDomain));
    QString ldif = SlapdPeer::base();
    // Guards the removal below: if the text did not match the base entry exactly, remove would do
    // nothing and the search base would still be there.
    ASSERT_TRUE(ldif.contains(groups));
    ldif.remove(groups);
    SlapdPeer slapd(ldif + SlapdPeer::person(QStringLiteral("ana"), QStringLiteral("pw-ana")));
    ASSERT_TRUE(slapd.running()) << slapd.error().toStdString();
    QString user = QStringLiteral("ana"), password = QStringLiteral("pw-ana"), role, mask, start, end;
    setDirectory(slapd.url(), QStringLiteral("srv1"));
    // The user and the password are right, so -2 can be told apart from the -1 of an ordinary
    // refusal.
    EXPECT_EQ(CLDAP().LDAPLogin(user, password, role, mask, start, end), -2) << "no ou=groups";

    // Nothing is expected to listen on port 1, so the connection is refused at once instead of
    // running into a timeout.
    setDirectory(QStringLiteral("127.0.0.1:1"), QStringLiteral("srv1"));
    EXPECT_EQ(CLDAP().LDAPLogin(user, password, role, mask, start, end), -1);
    EXPECT_EQ(CLDAP().ChangeLDAPUserPwd(user, password, QStringLiteral("new-pw")), -2);
}

// The two escapes differ: a DN value gets a backslash before the character itself, while a filter
// value gets a backslash and the two hex digits of the character.
TEST(DirectoryLogin, EscapingByRfc4514And4515)
{
    using namespace mrv::brennix::ldap;
    EXPECT_EQ(escapeDnValue(QStringLiteral("a,b+c\"d\\e<f>g;h=i")), QStringLiteral("a\\,b\\+c\\\"d\\\\e\\<f\\>g\\;h\\=i"));
    // These depend on position: # is special at the start of a value and a space at its end, so
    // "#x " needs both escapes although neither character is special in the middle.
    EXPECT_EQ(escapeDnValue(QStringLiteral("#x ")), QStringLiteral("\\#x\\ "));
    // The backslash of the input must be escaped in the same pass as the rest. A later pass would
    // also change the backslashes just added for *, ( and ).
    EXPECT_EQ(escapeFilterValue(QStringLiteral("a*(b)\\")), QStringLiteral("a\\2a\\28b\\29\\5c"));
}

// ---------------------------------------------------------------------------
// Trace messages

namespace {

// Runs the Python peer as a child process and talks to it through two files in a temporary folder:
// the peer writes its port to one and the messages it receives to the other.
class TracePeer {
public:
    // answer is the reply given to a trace, "1" to accept and "0" to refuse. A negative stopAfter
    // leaves the option out, so the peer has no limit.
    explicit TracePeer(const QString& answer = QStringLiteral("1"), int stopAfter = -1)
    {
        const QString portFile = dir_.filePath(QStringLiteral("port"));
        QStringList args{QString(mrv::test::source("components/Brennix/tests/trace_peer.py")), QStringLiteral("--port-file"), portFile,
                         QStringLiteral("--log"), log(), QStringLiteral("--answer"), answer};
        if (stopAfter >= 0)
            args << QStringLiteral("--stop-after") << QString::number(stopAfter);
        process_.start(QStringLiteral("/usr/bin/python3"), args);
        // The port file is the sign that the peer is ready. If it does not appear within 30
        // seconds port_ stays 0, which the tests check for before they go on.
        const QDeadlineTimer deadline(30000);
        while (!deadline.hasExpired() && !QFile::exists(portFile))
            QThread::msleep(20);
        QFile f(portFile);
        if (f.open(QIODevice::ReadOnly))
            port_ = f.readAll().toInt();
    }
    ~TracePeer()
    {
        // The process is ended and waited for here, before the members are destroyed and the
        // folder it writes to is deleted.
        process_.kill();
        process_.waitForFinished(5000);
    }
    int port() const { return port_; }
    QString log() const { return dir_.filePath(QStringLiteral("messages.log")); }
    // The messages received, each as its NUL-separated fields.
    QList<QStringList> messages() const
    {
        QList<QStringList> out;
        QFile f(log());
        if (!f.open(QIODevice::ReadOnly))
            return out;
        // Each line is a JSON array of strings. The newline at the end of the file yields one
        // empty piece in the split, which is skipped.
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (line.isEmpty())
                continue;
            QStringList fields;
            for (const auto& v : QJsonDocument::fromJson(line).array())
                fields << v.toString();
            out << fields;
        }
        return out;
    }

private:
    // Declared before process_ and so destroyed after it: the folder outlives the process that
    // uses it.
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
};

// Points the trace at the peer and the directory at a port where nothing is expected to answer, so
// no directory takes part. The server name comes back as the second field of every uploaded
// message.
void setTrace(int port)
{
    mrv::platform::Registry registry;
    registry.writeString(mrv::platform::kSuiteKey, "LDAPURL", "127.0.0.1:1");
    registry.writeString(mrv::platform::kSuiteKey, "LDAPServerName", "srv1");
    registry.writeString(mrv::platform::kSuiteKey, "LDAPTraceURL", "127.0.0.1:" + std::to_string(port));
}

// The file name contains the local date, worked out anew at each call, so a record and the check
// of it have to fall on the same day.
QString todaysLog(const TestHome& home)
{
    return home.path(QStringLiteral("log/offline") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                     QStringLiteral(".log"));
}

// A missing file and an empty one both give an empty array. Tests that must tell them apart use
// QFile::exists.
QByteArray readAll(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sends one message through a new CLDAP, so two calls share nothing but the registry and the files
// under home. The offline path is set for online traces too, because a refused one is written to
// the log.
std::int16_t trace(const TestHome& home, const QString& message, bool offline, const QString& origin = {})
{
    CLDAP t;
    t.setOfflineMode(offline);
    t.setOffLinePath(home.root());
    t.setURLFrom(origin);
    return t.LDAPTrace(message);
}

// The NULs are added as QChar(0), since a NUL inside a C string literal would end the text at that
// point.
QString msg(const char* a, const char* b, const char* c)
{
    return QString::fromUtf8(a) + QChar(0) + QString::fromUtf8(b) + QChar(0) + QString::fromUtf8(c);
}

} // namespace

TEST(TraceLog, OfflineRecordsAreFourTabSeparatedFieldsPerLine)
{
    TestHome home;
    EXPECT_EQ(trace(home, msg("ana", "login", "ok"), true, QStringLiteral("10.0.0.5")), 0);
    // CR, LF and tab inside a field would break the record format, so each becomes one space:
    // "line\r\nbreak" ends up with two spaces and "tab\there" with one.
    EXPECT_EQ(trace(home, msg("ana", "line\r\nbreak", "tab\there"), true, QStringLiteral("10.0.0.5")), 0);
    EXPECT_EQ(readAll(todaysLog(home)),
              QByteArray("10.0.0.5\tana\tlogin\tok\r\n10.0.0.5\tana\tline  break\ttab here\r\n"));
}

// An accepted online trace also empties the offline log: the live message goes first, then a start
// mark, the stored records in the order they were written, and an end mark.
TEST(TraceLog, AcceptedTraceUploadsTheLogBetweenTheMarksAndDeletesIt)
{
    TestHome home;
    ASSERT_EQ(trace(home, msg("ana", "a1", "b1"), true, QStringLiteral("10.0.0.5")), 0);
    ASSERT_EQ(trace(home, msg("bob", "a2", "b2"), true, QStringLiteral("10.0.0.6")), 0);
    TracePeer peer;
    ASSERT_GT(peer.port(), 0);
    setTrace(peer.port());
    EXPECT_EQ(trace(home, msg("eve", "now", "x"), false, QStringLiteral("10.0.0.9")), 0);
    EXPECT_FALSE(QFile::exists(todaysLog(home)));
    const QList<QStringList> expected{
        {"10.0.0.9", "srv1", "eve", "now", "x"},
        {"10.0.0.9", "srv1", "", "", "Inicio de carga de fichero 'offline'"},
        {"10.0.0.5", "srv1", "ana", "a1", "b1"},
        {"10.0.0.6", "srv1", "bob", "a2", "b2"},
        {"10.0.0.9", "srv1", "", "", "Fin de carga de fichero 'offline'"},
    };
    EXPECT_EQ(peer.messages(), expected);
}

TEST(TraceLog, PeerThatStopsPartwayLeavesTheFileWhole)
{
    TestHome home;
    ASSERT_EQ(trace(home, msg("ana", "a1", "b1"), true), 0);
    ASSERT_EQ(trace(home, msg("bob", "a2", "b2"), true), 0);
    const QByteArray before = readAll(todaysLog(home));
    TracePeer peer(QStringLiteral("1"), 3); // the trace, the start mark, one record
    ASSERT_GT(peer.port(), 0);
    setTrace(peer.port());
    // The result is 0 because eve's own message was accepted; the broken upload does not change
    // it. The file keeps even the record the peer had already taken, so nothing is lost.
    EXPECT_EQ(trace(home, msg("eve", "now", "x"), false), 0);
    EXPECT_EQ(readAll(todaysLog(home)), before);
}

TEST(TraceLog, RefusedTraceWaitsInTheOfflineLog)
{
    TestHome home;
    TracePeer peer(QStringLiteral("0"));
    ASSERT_GT(peer.port(), 0);
    setTrace(peer.port());
    EXPECT_EQ(trace(home, msg("eve", "now", "x"), false, QStringLiteral("o")), -1);
    // One message means that a refusal starts no upload: not even the start mark is sent.
    EXPECT_EQ(peer.messages().size(), 1);
    EXPECT_EQ(readAll(todaysLog(home)), QByteArray("o\teve\tnow\tx\r\n"));
}

TEST(TraceLog, MutexHeldLongerThanTwoSecondsRefusesTheRecord)
{
    TestHome home;
    // The name is that of the log file with "Mutex" added. It must equal the name the logger uses,
    // or the two would not exclude each other.
    const QString name = QStringLiteral("offline") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                         QStringLiteral(".logMutex");
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        mrv::platform::NamedMutex m(name.toStdString());
        m.lock();
        held = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m.unlock();
    });
    // Waits until the other thread really has the mutex. Otherwise the trace could get it first
    // and write its record.
    while (!held)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(trace(home, msg("ana", "a", "b"), true), -1);
    // Must come before the join, since the holder gives up the mutex and ends only once it sees
    // this flag.
    release = true;
    holder.join();
    // The refused record did not even create the file, and the same call succeeds once the mutex
    // is free.
    EXPECT_FALSE(QFile::exists(todaysLog(home)));
    EXPECT_EQ(trace(home, msg("ana", "a", "b"), true), 0);
}

TEST(TraceLog, FullLogRefusesTheRecordInsteadOfOverwritingIt)
{
    TestHome home;
    // Opening a QFile for writing does not create missing folders, so the log folder is made
    // first.
    QDir().mkpath(home.path(QStringLiteral("log")));
    QFile log(todaysLog(home));
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    ASSERT_TRUE(log.write("first\r\n") == 7);
    ASSERT_TRUE(log.resize(CLDAP::kMaxLogSize - 8)); // sparse
    log.close();
    // With an empty origin the record is a tab, "ana", a tab, "a", a tab, "b" and CR LF, 10 bytes
    // in all, and so does not fit into the 8 that are left.
    EXPECT_EQ(trace(home, msg("ana", "a", "b"), true), -1);
    EXPECT_EQ(QFileInfo(todaysLog(home)).size(), CLDAP::kMaxLogSize - 8);
    QFile again(todaysLog(home));
    ASSERT_TRUE(again.open(QIODevice::ReadOnly));
    // The size alone would not reveal a write that began again at the start of the file, so the
    // first 7 bytes are compared too.
    EXPECT_EQ(again.read(7), QByteArray("first\r\n"));
}

// ---------------------------------------------------------------------------
// The built-in user "offline", through mrvtool

namespace {

QByteArray runTool(const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(QString(mrv::test::program("mrvtool")), args);
    p.write(input);
    // Gives the tool an end of input, so that it cannot wait for another line. If it fails to
    // start, the output is empty and the caller's comparison fails.
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return p.readAllStandardOutput();
}

} // namespace

TEST(OfflineUser, RefusedUntilAPasswordIsStoredThenOfflineWithMaskEight)
{
    TestHome home;
    const QString db = home.path(QStringLiteral("vureda.ddd"));
    QString error;
    ASSERT_TRUE(mrv::brennix::SharedDatabase::create(db, &error)) << error.toStdString();
    const QStringList login{"login", "--db", db, "offline"};
    EXPECT_EQ(runTool(login, "\n"), "result=-1 role= mask= start= end=\n") << "no empty password without a stored one";
    EXPECT_EQ(runTool(login, "anything\n"), "result=-1 role= mask= start= end=\n");

    // The output is not looked at here; the login that follows shows whether the password was
    // stored.
    runTool({"user", "passwd", "--db", db, "offline", "-"}, "first-pw\n");
    EXPECT_EQ(runTool(login, "first-pw\n"), "result=0 role=OFFLINE mask=8 start= end=\n");
    EXPECT_EQ(runTool(login, "wrong\n"), "result=-1 role= mask= start= end=\n");
    {
        // The block closes the recordset and the connection before the tool opens the same
        // database again to change it.
        mrv::brennix::C_DBConnection conn;
        ASSERT_TRUE(conn.ADODBConnection()->open(db, &error));
        mrv::brennix::C_Rcd rcd;
        ASSERT_EQ(rcd.OpenRcd(mrv::brennix::Sql("select sc from sc where cod='offline'"), conn), 0);
        EXPECT_TRUE(mrv::brennix::PasswordHash::isHash(rcd["sc"].toString()));
    }

    const QStringList change{"login", "--db", db, "--change", "offline"};
    // The input holds the current password and then the new one, a line each. The refused changes
    // come first, so the success with first-pw shows that they left the stored password alone.
    EXPECT_EQ(runTool(change, "wrong\nsecond-pw\n"), "result=-4 role= mask= start= end=\n");
    EXPECT_EQ(runTool(change, "first-pw\n\n"), "result=-1 role= mask= start= end=\n") << "no empty new password";
    // A change reports no role or mask even when it succeeds; those come from a login.
    EXPECT_EQ(runTool(change, "first-pw\nsecond-pw\n"), "result=0 role= mask= start= end=\n");
    EXPECT_EQ(runTool(login, "second-pw\n"), "result=0 role=OFFLINE mask=8 start= end=\n");
}
