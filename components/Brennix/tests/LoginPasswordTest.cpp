// Login passwords, the login switch and the password rules of the user
// profiles, on a real database; and the mrvtool user commands.
#include "TestHome.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "database/SharedDatabase.h"
#include "security/LoginPassword.h"
#include "security/ModUserPro.h"
#include "security/PasswordHash.h"
#include "security/Security.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>
#include <mrv/test/TestPaths.h>

using namespace mrv::brennix;
using mrv::brennix::test::TestHome;

namespace {

// Each test gets a new object of this class and with it its own home folder and an empty database,
// so rows stored by one test are not seen by another.
class Logins : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The file must be created before the connection can open it. A failed assertion here
        // makes GoogleTest skip the test body.
        ASSERT_TRUE(SharedDatabase::create(db()));
        ASSERT_TRUE(conn.ADODBConnection()->open(db()));
    }
    QString db() const { return home.path("vureda.ddd"); }
    // The assertion ends this helper, not the test, so a failed statement is reported and the test
    // carries on.
    void exec(const Sql& sql) { ASSERT_EQ(conn.Execute(sql), 0) << sql.text().toStdString(); }
    // First field of the first row. An invalid QVariant stands for both a failed query and no row,
    // and reads as an empty text or 0 after conversion.
    QVariant value(const Sql& sql)
    {
        C_Rcd rcd;
        if (rcd.OpenRcd(sql, conn) != 0 || rcd.RECEOF())
            return QVariant();
        return rcd.Values(0);
    }
    // Builds the older stored form of a password, so that a test can put it straight into a table
    // without going through SetPassword.
    static QByteArray legacy(const QString& password)
    {
        return Security::scrambleBytes(password.toLatin1(), false, 255);
    }

    // Declared before the connection because members are destroyed in reverse order: the
    // connection goes first, then the folder that holds its file.
    TestHome home;
    C_DBConnection conn;
};

// One row of stored state, one login attempt and its outcome. For both passwords a null pointer
// and an empty text are different cases: no row or a NULL field against a field that is there but
// blank.
struct LoginCase {
    const char* name;
    const char* rpwd;   // nullptr: no RPWD row; "" empty value; else a password to hash
    const char* scCod;  // a user row of table sc (nullptr: none)
    const char* scPwd;  // its password (nullptr: NULL, "" empty)
    // Kept as text so that a mask that is not a number can be stored too.
    const char* rtm;
    const char* user;
    const char* typed;
    bool accepted;
    // Compared for accepted logins and ignored for the refused ones.
    std::int32_t rights;
};

TEST_F(Logins, RootAndTableUsersNeedAStoredPassword)
{
    // The rights returned hold more than the stored mask. A stored 64 comes back as 64 | (1 <<
    // 29), which is 536870976, and 2048 brings bits 23 to 26 with it. The user "root" is matched
    // exactly and gets rights 0, while "Root" is looked up in table sc, where names do match in
    // another case. A blank stored password refuses the login even when a blank is typed.
    const LoginCase cases[] = {
        {"root without RPWD is refused", nullptr, nullptr, nullptr, "0", "root", "", false, 0},
        {"root without RPWD, anything typed", nullptr, nullptr, nullptr, "0", "root", "x", false, 0},
        {"root with an empty RPWD, blank typed", "", nullptr, nullptr, "0", "root", "  ", false, 0},
        {"root, right password", "S3cret!pass", nullptr, nullptr, "0", "root", "S3cret!pass", true, 0},
        {"root, wrong password", "S3cret!pass", nullptr, nullptr, "0", "root", "s3cret!pass", false, 0},
        {"Root is a table user", "S3cret!pass", "Root", "other", "2048", "Root", "other", true,
         2048 | (0xF << 23)},
        {"Root does not open root's password", "S3cret!pass", "Root", "other", "2048", "Root", "S3cret!pass",
         false, 0},
        {"blank sc, blank typed", nullptr, "bob", "", "1", "bob", "", false, 0},
        {"NULL sc, spaces typed", nullptr, "bob", nullptr, "1", "bob", "   ", false, 0},
        {"user name in another case", nullptr, "alice", "pw", "64", "ALICE", "pw", true, 64 | (1 << 29)},
        {"password compared exactly", nullptr, "alice", "pw", "64", "alice", "PW", false, 0},
        {"mask not a number", nullptr, "alice", "pw", "x", "alice", "pw", false, 0},
        {"no such user", nullptr, "alice", "pw", "1", "carol", "pw", false, 0},
        {"empty user name", nullptr, "alice", "pw", "1", "", "pw", false, 0},
        {"a name of 8 characters", nullptr, "operator", "pw", "64", "operator", "pw", true, 64 | (1 << 29)},
        {"a longer stored name is no login", nullptr, "operator01", "pw", "64", "operator01", "pw", false, 0},
    };
    for (const LoginCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied for each case, so a password stored by an earlier row cannot let
        // a later one in and the rows may stand in any order.
        exec(Sql("delete from prms where nm='RPWD'"));
        exec(Sql("delete from sc"));
        // The pointer decides whether there is a row, and its first character whether the value is
        // a hash or blank. Hashing the empty text instead would store a real hash and miss the
        // blank case.
        if (c.rpwd)
            exec(Sql("insert into prms (nm, valb) values ('RPWD', ?)")
                 << (*c.rpwd ? PasswordHash::hash(QString::fromUtf8(c.rpwd)) : QString()));
        if (c.scCod)
            exec(Sql("insert into sc (cod, sc, rtm) values (?, ?, ?)")
                 << QString::fromUtf8(c.scCod)
                 << (c.scPwd == nullptr ? QVariant()
                                        : QVariant(*c.scPwd ? PasswordHash::hash(QString::fromUtf8(c.scPwd))
                                                            : QString()))
                 << QString::fromUtf8(c.rtm));
        // The checks from here on do not stop the loop, so one run reports all failing cases, each
        // under the name given to SCOPED_TRACE.
        const auto r = LoginPassword::CheckLogin(conn, QString::fromUtf8(c.user), QString::fromUtf8(c.typed));
        EXPECT_EQ(r.accepted, c.accepted);
        EXPECT_FALSE(r.expired);
        if (c.accepted) {
            EXPECT_EQ(r.rights, c.rights);
        }
    }
}

TEST_F(Logins, AnOlderScrambledValueIsAcceptedOnceAndReplacedByAHash)
{
    exec(Sql("insert into sc (cod, sc, rtm) values ('dave', ?, 1)") << legacy(QStringLiteral("older1")));
    exec(Sql("insert into prms (nm, valb) values ('RPWD', ?)") << legacy(QStringLiteral("rootpw")));

    // The wrong password has to be tried first: the right one replaces the scrambled value, and
    // there would be nothing left to show that a failed login does not touch it.
    EXPECT_FALSE(LoginPassword::CheckLogin(conn, "dave", "older2").accepted);
    EXPECT_EQ(value(Sql("select sc from sc where cod='dave'")).toByteArray(), legacy("older1"))
        << "a wrong password leaves the value alone";

    const auto first = LoginPassword::CheckLogin(conn, "dave", "older1");
    EXPECT_TRUE(first.accepted);
    EXPECT_TRUE(first.rehashed);
    EXPECT_TRUE(PasswordHash::isHash(value(Sql("select sc from sc where cod='dave'")).toString()));
    // The second login runs against the new hash. It shows that the hash was made from the same
    // password and that a value already hashed is not written again.
    const auto second = LoginPassword::CheckLogin(conn, "dave", "older1");
    EXPECT_TRUE(second.accepted);
    EXPECT_FALSE(second.rehashed);

    // The password of root lies in prms and not in sc, so its replacement is a separate write and
    // is checked separately.
    EXPECT_TRUE(LoginPassword::CheckLogin(conn, "root", "rootpw").rehashed);
    EXPECT_TRUE(PasswordHash::isHash(value(Sql("select valb from prms where nm='RPWD'")).toString()));
}

TEST_F(Logins, AgeRuleCountsMonthBoundaries)
{
    // The time of the change is passed in, which makes the age independent of the day the test
    // runs.
    ASSERT_EQ(LoginPassword::SetPassword(conn, "erin", "Pass-w0rd", nullptr, QDateTime(QDate(2026, 1, 15), QTime(9, 0))),
              0);
    // The second field is the number of months allowed. From 15 January to 30 April three month
    // boundaries are crossed, which is still within 3; one hour and a minute later, on 1 May, it
    // is four and the password has expired, although far fewer than four full months have gone by.
    exec(Sql("insert into prms (nm, val) values ('USRSCONF', '1#3')"));
    const auto april = LoginPassword::CheckLogin(conn, "erin", "Pass-w0rd", QDateTime(QDate(2026, 4, 30), QTime(23, 0)));
    EXPECT_TRUE(april.accepted);
    const auto may = LoginPassword::CheckLogin(conn, "erin", "Pass-w0rd", QDateTime(QDate(2026, 5, 1), QTime(0, 1)));
    EXPECT_FALSE(may.accepted);
    EXPECT_TRUE(may.expired);
    // The password is compared before its age, so someone who does not know it learns nothing
    // about its expiry.
    EXPECT_FALSE(LoginPassword::CheckLogin(conn, "erin", "wrong", QDateTime(QDate(2026, 5, 1), QTime(0, 1))).expired)
        << "a wrong password is refused, not expired";

    exec(Sql("update prms set val='1' where nm='USRSCONF'"));
    // Twelve boundaries after the change the login would fail under any limit of 3. A null QTime
    // with a valid date means midnight.
    EXPECT_TRUE(LoginPassword::CheckLogin(conn, "erin", "Pass-w0rd", QDateTime(QDate(2027, 1, 1), QTime())).accepted)
        << "one field only: the rule stays off";
}

TEST_F(Logins, LoginSwitchNeedsRootPasswordToTurnOn)
{
    // A database without the row is told apart from one where logins were switched off.
    EXPECT_EQ(LoginPassword::ReadLoginFlag(conn), LoginPassword::LoginFlag::Missing);
    QString error;
    // Turning logins on without a password for root would lock everyone out of that account. The
    // refusal writes nothing, which the next read of the flag confirms, and its text names the
    // command that helps. Turning them off has no such condition.
    EXPECT_EQ(LoginPassword::SetLoginFlag(conn, true, &error), -1);
    EXPECT_TRUE(error.contains("mrvtool user passwd root -"));
    EXPECT_EQ(LoginPassword::ReadLoginFlag(conn), LoginPassword::LoginFlag::Missing);
    EXPECT_EQ(LoginPassword::SetLoginFlag(conn, false), 0);
    EXPECT_EQ(LoginPassword::ReadLoginFlag(conn), LoginPassword::LoginFlag::Off);
    ASSERT_EQ(LoginPassword::SetPassword(conn, "root", "Root-passw0rd!!"), 0);
    EXPECT_EQ(LoginPassword::SetLoginFlag(conn, true), 0);
    EXPECT_EQ(LoginPassword::ReadLoginFlag(conn), LoginPassword::LoginFlag::On);
    exec(Sql("update prms set val='yes' where nm='USRS'"));
    EXPECT_EQ(LoginPassword::ReadLoginFlag(conn), LoginPassword::LoginFlag::On) << "only \"0\" turns logins off";
}

TEST_F(Logins, SettingAPasswordKeepsHashesOnlyAndAHistory)
{
    EXPECT_EQ(LoginPassword::SetPassword(conn, "frank", ""), -1) << "an empty password is never stored";
    ASSERT_EQ(LoginPassword::SetPassword(conn, "frank", "Plain-Text-77"), 0);
    EXPECT_EQ(value(Sql("select rtm from sc where cod='frank'")).toInt(), 0) << "a new row gets no rights";
    // The profile is one text of separated fields: the time of the last change, then the stored
    // passwords. After one change that makes two fields.
    const QStringList profile = ModUserPro::ReadProfile(conn, "frank").split(ModUserPro::kFieldSeparator);
    ASSERT_EQ(profile.size(), 2);
    EXPECT_TRUE(PasswordHash::isHash(profile[1]));
    // The database is closed before its file is searched, so the raw bytes are read once the
    // connection has finished with them.
    conn.CloseDB();
    QFile file(db());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("Plain-Text-77")) << "no password bytes in the database";
}

TEST(ModUserPro, StrengthRules)
{
    // Not opened at all: with 0 as the last argument the history is left out, and the rules on
    // length and kinds of characters need no database.
    C_DBConnection none;
    // The lengths lie on both sides of the limit, 7 and 8 for an ordinary user, 13 and 14 for
    // root. Any broken rule gives -2; a password found in the history gives -3.
    struct {
        const char* user;
        const char* password;
        int result;
    } cases[] = {
        {"ann", "Ab1!xyz", -2},          // 7 characters
        {"ann", "Ab1!xyzw", 0},          // 8
        {"root", "Ab1!xyzwxyzwx", -2},   // 13 for root
        {"root", "Ab1!xyzwxyzwxy", 0},   // 14
        {"ann", "Abcdefgh1234", -2},     // no symbol
        {"ann", "Abcd efgh1", 0},        // a blank is a symbol
        {"ann", "abcd-efgh1", -2},       // no upper case
    };
    for (const auto& c : cases)
        EXPECT_EQ(ModUserPro::CheckPassword(none, c.user, c.password, 0), c.result) << c.password;
}

TEST_F(Logins, HistoryKeepsTheTenNewestPasswords)
{
    const QDateTime when(QDate(2026, 3, 1), QTime(10, 0));
    // Twelve changes against room for ten: numbers 1 and 2 fall out and 3 to 12 remain. With the
    // time in front that makes 11 fields.
    for (int i = 1; i <= 12; ++i)
        ASSERT_EQ(ModUserPro::SavePasswordChange(conn, "gail", QStringLiteral("Pass-w0rd-%1").arg(i), {}, when), 0);
    const QStringList fields = ModUserPro::ReadProfile(conn, "gail").split(ModUserPro::kFieldSeparator);
    ASSERT_EQ(fields.size(), 11);
    // The time is stored as text, as a day number with a fraction, so it is compared with a
    // tolerance; 1e-7 of a day is under 9 milliseconds.
    EXPECT_NEAR(fields[0].toDouble(), toDayNumber(when), 1e-7);
    EXPECT_EQ(ModUserPro::CheckPassword(conn, "gail", "Pass-w0rd-1", 1), 0) << "dropped from the history";
    EXPECT_EQ(ModUserPro::CheckPassword(conn, "gail", "Pass-w0rd-3", 1), -3);
    // A hex escape takes in every hex digit that follows it. "P" is none, so \x01 ends where it
    // should; an entry beginning with A to F would need the literal split.
    EXPECT_EQ(ModUserPro::CheckPassword(conn, "gail", "Pass-w0rd-3", 1, QStringLiteral("1\x01Pass-w0rd-3")), -3)
        << "an entry of an older version is compared as it stands";
}

struct ToolRun {
    // Stays -1 when the tool does not finish or crashes, so no expected exit code can match by
    // accident.
    int exitCode = -1;
    QString out, err;
};

// Runs the real program in a process of its own, with "user" put before the arguments, and
// collects its exit code and both outputs.
ToolRun userTool(const QStringList& args, const QByteArray& input = QByteArray())
{
    QProcess p;
    p.start(QString(mrv::test::program("mrvtool")), QStringList{"user"} + args);
    p.write(input);
    // Ends the tool's standard input. With no input given it then meets the end of the file
    // instead of waiting for a line until the time limit.
    p.closeWriteChannel();
    ToolRun r;
    if (!p.waitForFinished(60000))
        return r;
    // QProcess gives a meaningful exit code after a normal exit; a crash is mapped to -1.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

TEST_F(Logins, ToolSetsPasswordsFromStandardInputAndChecksLogins)
{
    // The tool opens the same file from another process, so the fixture lets go of it first.
    conn.CloseDB();
    auto r = userTool({"login", "--db", db(), "on"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("mrvtool user passwd root -")) << r.err.toStdString();

    r = userTool({"passwd", "--db", db(), "root", "-"}, "Root-passw0rd!!\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The line ends in CR LF here and in LF alone at the check below. Both logins must agree, so
    // the line end cannot be part of the password.
    r = userTool({"passwd", "--db", db(), "op1", "-"}, "Op-passw0rd\r\n");
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(userTool({"login", "--db", db(), "on"}).exitCode, 0);

    r = userTool({"check", "--db", db(), "root", "-"}, "Root-passw0rd!!\n");
    EXPECT_EQ(r.out, "accepted=1\nrights=0\nexpired=0\n");
    r = userTool({"check", "--db", db(), "op1", "-"}, "Op-passw0rd\n");
    EXPECT_EQ(r.out, "accepted=1\nrights=0\nexpired=0\n");
    // A password as an argument shows in the process list: refused with the
    // usage line that names "-", and nothing stored or checked.
    for (const QStringList& args : {QStringList{"passwd", "--db", db(), "op1", "secret"},
                                    QStringList{"check", "--db", db(), "op1", "Op-passw0rd"},
                                    QStringList{"passwd", "--db", db(), "op1", "--", "-"}}) {
        // Exit code 2 means the command line was refused, 1 that the command itself failed. A
        // usable line is offered on standard input all the same, to show that it is not taken
        // after a refusal.
        r = userTool(args, "secret\n");
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("user passwd [--db PATH] NAME -")) << r.err.toStdString();
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    // Had one of the refused calls stored the line it was offered, this login would be accepted.
    r = userTool({"check", "--db", db(), "op1", "-"}, "secret\n");
    EXPECT_EQ(r.out, "accepted=0\nrights=0\nexpired=0\n");
    r = userTool({"check", "--db", db(), "op1", "-"}, "wrong\n");
    EXPECT_EQ(r.out, "accepted=0\nrights=0\nexpired=0\n");
    EXPECT_EQ(userTool({"passwd", "--db", db(), "op1", "-"}).exitCode, 1) << "no line on standard input";

    EXPECT_EQ(userTool({"login", "--db", db(), "off"}).out, "USRS=0\n");
    QFile file(db());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_FALSE(bytes.contains("Root-passw0rd!!"));
    EXPECT_FALSE(bytes.contains("Op-passw0rd"));
}

// The tool makes no user whose name the login dialogs cannot take, and says
// so; a longer name stored before is no login anywhere.
TEST_F(Logins, NamesLongerThanTheLoginDialogsTakeAreNoUsers)
{
    QString why;
    // "operator01" has 10 characters. The name is checked when a password is set, before there is
    // any row for it.
    EXPECT_EQ(LoginPassword::SetPassword(conn, "operator01", "Op-passw0rd", &why), -1);
    EXPECT_TRUE(why.contains("at most 8")) << why.toStdString();
    // Written with SQL to get past that check and stand for a name already in the table. Its hash
    // is right, so the refusals below come from the length of the name and not from the password.
    exec(Sql("insert into sc (cod, sc, rtm) values ('operator02', ?, 0)") << PasswordHash::hash("Op-passw0rd"));
    EXPECT_EQ(LoginPassword::ReplacePassword(conn, "operator02", "New-passw0rd", false, &why), -1);
    conn.CloseDB();

    auto r = userTool({"passwd", "--db", db(), "operator01", "-"}, "Op-passw0rd\n");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("operator01 has 10 characters: a user name has at most 8")) << r.err.toStdString();
    r = userTool({"check", "--db", db(), "operator01", "-"}, "Op-passw0rd\n");
    EXPECT_EQ(r.out, "accepted=0\nrights=0\nexpired=0\n");
    r = userTool({"check", "--db", db(), "operator02", "-"}, "Op-passw0rd\n");
    EXPECT_EQ(r.out, "accepted=0\nrights=0\nexpired=0\n");
    // The printed result is the same as for a wrong password; the reason goes to the error output.
    EXPECT_TRUE(r.err.contains("at most 8")) << r.err.toStdString();
    r = userTool({"rights", "--db", db(), "operator02", "64"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("at most 8")) << r.err.toStdString();

    // Eight characters are still allowed, so the limit includes 8.
    r = userTool({"passwd", "--db", db(), "operator", "-"}, "Op-passw0rd\n");
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    r = userTool({"check", "--db", db(), "operator", "-"}, "Op-passw0rd\n");
    EXPECT_EQ(r.out, "accepted=1\nrights=0\nexpired=0\n");
}

} // namespace
