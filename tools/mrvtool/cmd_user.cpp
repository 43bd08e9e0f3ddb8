// mrvtool user passwd|login|check|rights: the users' login passwords, their
// rights and the installation's login switch.
#include "Command.h"

#include "database/C_DBConnection.h"
#include "database/SqlConnection.h"
#include "security/LoginPassword.h"

#include <QSqlError>
#include <QSqlQuery>

#include <iostream>
#include <optional>

using namespace mrv::brennix;

namespace mrv::tool {
namespace {

bool openDb(C_DBConnection& conn, Args& args, std::string* error)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    if (missing) {
        *error = "--db wants a path";
        return false;
    }
    QString message;
    if (conn.ADODBConnection()->open(db ? QString::fromStdString(*db) : SqlConnection::defaultFile(), &message))
        return true;
    *error = message.toStdString();
    return false;
}

// The password is one line of standard input, never an argument: an
// argument shows in every local user's process list.
bool passwordFromInput(QString& password)
{
    std::string line;
    if (!std::getline(std::cin, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    password = QString::fromStdString(line);
    return true;
}

// "[--db PATH] NAME -": the database opened, the name and the password
// taken; otherwise the exit code to return.
std::optional<int> nameAndPassword(Args& args, C_DBConnection& conn, QString& name, QString& password)
{
    std::string error;
    const bool opened = openDb(conn, args, &error);
    if (args.size() != 2 || args[1] != "-")
        return usage("user");
    if (!opened)
        return fail(error);
    if (!passwordFromInput(password))
        return fail("no password on standard input");
    name = QString::fromStdString(args[0]);
    return std::nullopt;
}

int runPasswd(Args& args)
{
    C_DBConnection conn;
    QString name, password;
    if (const auto exit = nameAndPassword(args, conn, name, password))
        return *exit;
    QString message;
    if (LoginPassword::SetPassword(conn, name, password, &message) != 0)
        return fail(message.toStdString());
    print("user", args[0]);
    print("stored", name == QLatin1String(LoginPassword::kRootUser) ? "RPWD" : "sc");
    return 0;
}

int runLogin(Args& args)
{
    C_DBConnection conn;
    std::string error;
    const bool opened = openDb(conn, args, &error);
    if (args.size() != 1 || (args[0] != "on" && args[0] != "off"))
        return usage("user");
    if (!opened)
        return fail(error);
    QString message;
    if (LoginPassword::SetLoginFlag(conn, args[0] == "on", &message) != 0)
        return fail(message.toStdString());
    print("USRS", args[0] == "on" ? "1" : "0");
    return 0;
}

int runCheck(Args& args)
{
    C_DBConnection conn;
    QString name, password;
    if (const auto exit = nameAndPassword(args, conn, name, password))
        return *exit;
    const auto result = LoginPassword::CheckLogin(conn, name, password);
    if (!result.error.isEmpty())
        std::cerr << "mrvtool: " << result.error.toStdString() << '\n';
    print("accepted", result.accepted ? 1 : 0);
    print("rights", result.rights);
    print("expired", result.expired ? 1 : 0);
    return 0;
}

// "[--db PATH] NAME RIGHTS": the rights word of a user who has a password
// (its sc row), decimal or 0x hexadecimal.
int runRights(Args& args)
{
    C_DBConnection conn;
    std::string error;
    const bool opened = openDb(conn, args, &error);
    if (args.size() != 2)
        return usage("user");
    bool ok = false;
    const QString text = QString::fromStdString(args[1]);
    const qint64 rights = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                                      : text.toLongLong(&ok, 10);
    if (!ok || rights < 0 || rights > 0xFFFFFFFFLL)
        return fail("the rights are a number from 0 to 0xFFFFFFFF, not " + args[1]);
    if (!opened)
        return fail(error);
    if (args[0] == LoginPassword::kRootUser)
        return fail("root has every right");
    if (const QString problem = LoginPassword::UserNameProblem(QString::fromStdString(args[0])); !problem.isEmpty())
        return fail(problem.toStdString());
    QSqlQuery q(conn.ADODBConnection()->database());
    q.prepare(QStringLiteral("update sc set rtm = ? where cod = ?"));
    // The column holds the word as the signed 32-bit number it was read as.
    q.addBindValue(static_cast<qint32>(static_cast<quint32>(rights)));
    q.addBindValue(QString::fromStdString(args[0]));
    if (!q.exec())
        return fail("cannot store the rights: " + q.lastError().text().toStdString());
    if (q.numRowsAffected() != 1)
        return fail("no user " + args[0] + ": give it a password first (mrvtool user passwd " + args[0] + " -)");
    print("user", args[0]);
    print("rights", static_cast<long long>(rights));
    return 0;
}

int runUser(Args& args)
{
    if (args.empty())
        return usage("user");
    const std::string sub = args.front();
    args.erase(args.begin());
    if (sub == "passwd")
        return runPasswd(args);
    if (sub == "login")
        return runLogin(args);
    if (sub == "check")
        return runCheck(args);
    if (sub == "rights")
        return runRights(args);
    return usage("user");
}

Registrar userCmd({"user",
                   "user passwd [--db PATH] NAME - | user login [--db PATH] (on|off) | "
                   "user check [--db PATH] NAME - | user rights [--db PATH] NAME RIGHTS",
                   "set a login password (root: RPWD, others: their sc row), turn logins on or off, check a login "
                   "(\"-\": the password is a line of standard input, never an argument), set a user's rights word "
                   "(sc.rtm, decimal or 0x hexadecimal)",
                   runUser});

} // namespace
} // namespace mrv::tool
