// mrvtool db init|info|query|exec|update|schema: the shared database.
#include "Command.h"

#include "CDBUpdater.h"
#include "SchemaListing.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"

#include "mrv/platform/ComError.h"
#include "mrvlang/mdl_ml.h"

#include <iostream>
#include <optional>

using namespace mrv::brennix;

namespace mrv::tool {
namespace {

QString databasePath(Args& args, bool* missing)
{
    const auto db = takeOption(args, "db", missing);
    return db ? QString::fromStdString(*db) : SqlConnection::defaultFile();
}

// "--remote HOST:PORT --password -" in place of "--db PATH": the commands
// then go through the publishing service of that machine, with the channel
// password read from a line of standard input.
struct Target {
    QString path;
    std::optional<std::string> remote;
    std::optional<std::string> password;
};

std::optional<Target> takeTarget(Args& args)
{
    bool missing = false;
    Target target;
    target.remote = takeOption(args, "remote", &missing);
    target.password = takeOption(args, "password", &missing);
    const auto db = takeOption(args, "db", &missing);
    if (missing || (target.remote && db) || target.password.has_value() != target.remote.has_value())
        return std::nullopt;
    target.path = db ? QString::fromStdString(*db) : SqlConnection::defaultFile();
    return target;
}

bool openTarget(C_DBConnection& conn, const Target& target, std::string* error)
{
    if (!target.remote) {
        QString message;
        if (conn.ADODBConnection()->open(target.path, &message))
            return true;
        *error = message.toStdString();
        return false;
    }
    const auto address = parseHostPort(*target.remote);
    if (!address) {
        *error = "--remote wants HOST:PORT, as in 127.0.0.1:900";
        return false;
    }
    conn.setRemote(true);
    conn.setRemoteHost(QString::fromStdString(address->host));
    conn.setRemotePort(address->port);
    conn.setRemotePassword(QString::fromStdString(*target.password));
    return true;
}

bool openDatabase(C_DBConnection& conn, const QString& path, std::string* error)
{
    QString message;
    if (conn.ADODBConnection()->open(path, &message))
        return true;
    *error = message.toStdString();
    return false;
}

int runInit(Args& args)
{
    bool missing = false;
    const auto schema = takeOption(args, "schema", &missing);
    if (missing)
        return usage("db");
    if (schema) {
        // An older database, for upgrade tests: the base database and the
        // steps up to that version.
        int version = 0;
        if (!parseInt(*schema, 0, mrv::ulvestad::kLastSchemaVersion, version) || args.size() != 1)
            return usage("db");
        QString error;
        const QString path = QString::fromStdString(args[0]);
        if (!mrv::ulvestad::CDBUpdater::createDatabase(path, version, &error))
            return fail(error.toStdString());
        print("file", path.toStdString());
        print("version", version);
        return 0;
    }
    if (args.size() > 1)
        return usage("db");
    // The installation's own database is registered for every program;
    // a database made at a given path is left for the caller to place.
    QString error;
    const QString path = args.empty() ? SqlConnection::registerDefaultFile(&error) : QString::fromStdString(args[0]);
    if (path.isEmpty())
        return fail(error.toStdString());
    if (!SharedDatabase::create(path, &error))
        return fail(error.toStdString());
    // The new database's active language needs its texts in the installation.
    QString texts;
    if (!mrv::lang::installDefaultTexts(&texts, &error))
        return fail(error.toStdString());
    print("file", path.toStdString());
    print("version", SharedDatabase::kSchemaVersion);
    print("texts", texts.toStdString());
    return 0;
}

int runInfo(Args& args)
{
    bool missing = false;
    const QString path = databasePath(args, &missing);
    if (missing || !args.empty())
        return usage("db");
    C_DBConnection conn;
    std::string error;
    if (!openDatabase(conn, path, &error))
        return fail(error);
    print("file", path.toStdString());
    print("version", SharedDatabase::detectVersion(conn));
    C_Rcd rcd;
    if (rcd.OpenRcd("select count(*) from sqlite_master where type='table'", conn) == 0)
        print("tables", rcd.Values(0).toLongLong());
    return 0;
}

int runQuery(Args& args)
{
    const auto target = takeTarget(args);
    if (!target || args.size() != 1)
        return usage("db");
    C_DBConnection conn;
    std::string error;
    if (!openTarget(conn, *target, &error))
        return fail(error);
    C_Rcd rcd;
    const std::int32_t opened = rcd.OpenRcd(QString::fromStdString(args[0]), conn);
    if (opened == -2)
        return fail("the server refused the query: check the channel password");
    if (opened != 0)
        return fail("query failed: " + rcd.lastError().toStdString());
    try {
        std::string line;
        for (int f = 0; f < rcd.FieldsCount(); ++f)
            line += (f ? "\t" : "") + rcd.FieldName(static_cast<std::int16_t>(f)).toStdString();
        std::cout << line << '\n';
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            line.clear();
            for (int f = 0; f < rcd.FieldsCount(); ++f) {
                const QVariant v = rcd.Values(f);
                line += (f ? "\t" : "") + (v.isNull() ? std::string() : v.toString().toStdString());
            }
            std::cout << line << '\n';
        }
    } catch (const mrv::platform::ComError& e) {
        return fail(e.description());
    }
    rcd.CloseRcd();
    return 0;
}

int runExec(Args& args)
{
    const auto target = takeTarget(args);
    if (!target || args.size() != 1)
        return usage("db");
    C_DBConnection conn;
    std::string error;
    if (!openTarget(conn, *target, &error))
        return fail(error);
    std::int32_t rows = 0;
    if (conn.Execute(QString::fromStdString(args[0]), &rows) != 0) {
        print("result", -1);
        if (conn.ResponseCode() == 10000)
            return fail("the server refused the statement: check the channel password");
        return fail("statement failed: " + conn.lastError().toStdString());
    }
    std::cout << "result=0 rows=" << rows << '\n';
    return 0;
}

int runUpdate(Args& args)
{
    bool missing = false;
    int target = mrv::ulvestad::kLastSchemaVersion;
    if (!optionInt(takeOption(args, "target", &missing), 0, 32767, target) || missing || args.size() != 2)
        return usage("db");
    mrv::ulvestad::CDBUpdater updater;
    updater.setSrcFileName(QString::fromStdString(args[0]));
    updater.setDestFileName(QString::fromStdString(args[1]));
    updater.setPassword(SqlConnection::databasePassword());
    const std::int32_t result = updater.Update(static_cast<std::int16_t>(target));
    std::cout << "result=" << result << " version=" << mrv::ulvestad::CDBUpdater::VersionOf(updater.DestFileName())
              << '\n';
    if (result != 0)
        return fail(updater.lastError().toStdString());
    return 0;
}

int runSchema(Args& args)
{
    if (args.size() != 1)
        return usage("db");
    QString error;
    const QStringList lines = mrv::ulvestad::schemaLines(QString::fromStdString(args[0]), &error);
    if (!error.isEmpty())
        return fail(error.toStdString());
    for (const QString& line : lines)
        std::cout << line.toStdString() << '\n';
    return 0;
}

int runDb(Args& args)
{
    if (args.empty())
        return usage("db");
    const std::string sub = args.front();
    args.erase(args.begin());
    if (sub == "init")
        return runInit(args);
    if (sub == "info")
        return runInfo(args);
    if (sub == "query")
        return runQuery(args);
    if (sub == "exec")
        return runExec(args);
    if (sub == "update")
        return runUpdate(args);
    if (sub == "schema")
        return runSchema(args);
    return usage("db");
}

Registrar dbCmd({"db",
                 "db init [PATH] | db init --schema N PATH | db info [--db PATH] | db (query|exec) [--db PATH | --remote "
                 "HOST:PORT --password -] SQL | db update SRC DEST [--target N] | db schema FILE",
                 "create, describe, query, change or upgrade the shared database (default: the installation's)", runDb,
                 [] { print("database", SqlConnection::defaultFile().toStdString()); }});

} // namespace
} // namespace mrv::tool
