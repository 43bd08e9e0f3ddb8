// mrvtool login / trace: the directory login (CLDAP) from the command line,
// on this machine or through a publishing service.
//
//   login [--db PATH | --remote HOST:PORT --password -] [--change] USER
//     reads the password from standard input (with --change the current and
//     the new password, one line each) and prints one line
//     "result=N role=R mask=M start=S end=E".
//   trace [--offline] [--origin TEXT] [--remote ...] USER FIELD2 FIELD3
//     records one trace message (offline: in log/ of the installation
//     folder) and prints "result=N".
#include "Command.h"
#include "RemoteOption.h"

#include "database/C_DBConnection.h"
#include "login/CLDAP.h"

#include "mrv/platform/InstallationFolder.h"

#include <iostream>

using namespace mrv::brennix;

namespace mrv::tool {
namespace {

bool readLine(QString& out)
{
    std::string line;
    if (!std::getline(std::cin, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    out = QString::fromStdString(line);
    return true;
}

int runLogin(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const bool change = takeFlag(args, "change");
    CLDAP login;
    std::string error;
    if (missing || !takeRemote(args, login, &error) || args.size() != 1 || (db && login.Remote()))
        return error.empty() ? usage("login") : fail(error);
    if (change && login.Remote())
        return fail("a password is changed on the machine of the directory login, not through --remote");
    C_DBConnection conn;
    if (db) {
        QString openError;
        if (!conn.ADODBConnection()->open(QString::fromStdString(*db), &openError))
            return fail(openError.toStdString());
        login.setDBConn(&conn);
    }
    QString user = QString::fromStdString(args[0]);
    QString password;
    QString newPassword;
    if (!readLine(password) || (change && !readLine(newPassword)))
        return fail(change ? "the current and the new password go on two lines of standard input"
                           : "the password goes on a line of standard input");
    QString role;
    QString mask;
    QString start;
    QString end;
    const int result = change ? login.ChangeLDAPUserPwd(user, password, newPassword)
                              : login.LDAPLogin(user, password, role, mask, start, end);
    std::cout << "result=" << result << " role=" << role.toStdString() << " mask=" << mask.toStdString()
              << " start=" << start.toStdString() << " end=" << end.toStdString() << '\n';
    return 0;
}

int runTrace(Args& args)
{
    bool missing = false;
    const bool offline = takeFlag(args, "offline");
    const auto origin = takeOption(args, "origin", &missing);
    CLDAP trace;
    std::string error;
    if (missing || !takeRemote(args, trace, &error) || args.size() != 3)
        return error.empty() ? usage("trace") : fail(error);
    trace.setOfflineMode(offline);
    trace.setOffLinePath(QString::fromStdString(mrv::platform::InstallationFolder::root().string()));
    if (origin)
        trace.setURLFrom(QString::fromStdString(*origin));
    const QString message = QString::fromStdString(args[0]) + QChar(0) + QString::fromStdString(args[1]) + QChar(0) +
                            QString::fromStdString(args[2]);
    print("result", trace.LDAPTrace(message));
    return 0;
}

Registrar loginCmd({"login", "login [--db PATH | --remote HOST:PORT --password -] [--change] USER",
                    "directory login of a user (password on standard input); --change sets a new one", runLogin});
Registrar traceCmd({"trace", "trace [--offline] [--origin TEXT] [--remote HOST:PORT --password -] USER FIELD2 FIELD3",
                    "record a trace message of a directory user", runTrace});

} // namespace
} // namespace mrv::tool
