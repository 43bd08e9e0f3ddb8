// mrvtool pubpwd --db PATH -: sets the remote command channel's
// password of the publishing service that uses that database (setting PUB).
// The value is kept as the service and the services that pass it on expect
// it, so the database file is made readable by the suite only. The password
// is the first line of standard input, never an argument that every user
// reads in the process list.
#include "Command.h"

#include "database/C_DBConnection.h"
#include "database/SqlConnection.h"
#include "camera/WriteTransaction.h"

#include <QFile>

#include <iostream>

using namespace mrv::brennix;

namespace mrv::tool {
namespace {

int runPubpwd(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    if (missing || !db || args.size() != 1)
        return usage("pubpwd");
    if (args[0] != "-")
        return fail("give '-' and the password as a line of standard input, not on the command line");
    std::string password;
    if (!std::getline(std::cin, password))
        return fail("no password on standard input");
    if (QString::fromStdString(password).size() > 16)
        return fail("the channel password has at most 16 characters");
    const QString path = QString::fromStdString(*db);
    C_DBConnection conn;
    QString error;
    if (!conn.ADODBConnection()->open(path, &error))
        return fail(error.toStdString());
    Sql del("delete from prms where nm=?");
    del << QStringLiteral("PUB");
    Sql ins("insert into prms (nm,val) values (?,?)");
    ins << QStringLiteral("PUB") << QString::fromStdString(password);
    // One transaction: a failed insert must not leave the server without
    // any password.
    WriteTransaction tx(conn);
    if (!tx.begin() || !tx.exec(del) || !tx.exec(ins) || !tx.commit())
        return fail("cannot store the password: " + tx.error().toStdString());
    conn.CloseDB();
    QFile file(path);
    const auto others = QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if ((file.permissions() & others) && !file.setPermissions(file.permissions() & ~others))
        return fail("the password is stored, but the database stays readable by every user: " +
                    file.errorString().toStdString());
    print("result", 0);
    return 0;
}

Registrar pubpwdCmd({"pubpwd", "pubpwd --db PATH -",
                     "set the remote command channel's password of the server that uses the database",
                     runPubpwd});

} // namespace
} // namespace mrv::tool
