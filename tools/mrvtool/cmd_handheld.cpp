// mrvtool handheld --db PATH --folder DIR: writes the handheld's copy of
// the camera tables (vureda.cdb) into DIR, as the client's handheld export
// does; prints result=0 and the tables copied.
#include "Command.h"

#include "settings/Handheld.h"

#include "database/C_DBConnection.h"

using namespace mrv::brennix;

namespace mrv::tool {
namespace {

int runHandheld(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto folder = takeOption(args, "folder", &missing);
    if (missing || !db || !folder || !args.empty())
        return usage("handheld");
    C_DBConnection conn;
    QString error;
    if (!conn.ADODBConnection()->openReadOnly(QString::fromStdString(*db), &error))
        return fail(error.toStdString());
    QStringList tables;
    if (mrv::client::settings::ExportToHandheld(conn, QString::fromStdString(*folder), &error, &tables) != 0)
        return fail("the handheld copy could not be written: " + error.toStdString());
    print("result", 0);
    print("tables", tables.join(QLatin1Char(',')).toStdString());
    return 0;
}

Registrar handheldCmd({"handheld", "handheld --db PATH --folder DIR",
                       "write the handheld's copy of the camera tables (vureda.cdb) into a folder", runHandheld});

} // namespace
} // namespace mrv::tool
