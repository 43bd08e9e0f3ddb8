// mrvtool recovery: the orphan recordings (on disk, missing from recs) and
// their import, as the recovery program finds and imports them.
#include "Command.h"

#include "mrvrecovery/OrphanImport.h"
#include "mrvrecovery/OrphanSearch.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/SqlConnection.h"

#include <iostream>

namespace mrv::tool {
namespace {

namespace bt = mrv::brennix;
namespace rv = mrv::recovery;

int runRecovery(Args& args)
{
    bool missing = false;
    const auto folder = takeOption(args, "folder", &missing);
    const auto password = takeOption(args, "password", &missing);
    const auto db = takeOption(args, "db", &missing);
    if (missing || args.empty())
        return usage("recovery");
    bt::C_DBConnection conn;
    QString error;
    if (!conn.ADODBConnection()->open(db ? QString::fromStdString(*db) : bt::SqlConnection::defaultFile(), &error))
        return fail("cannot open the database: " + error.toStdString());
    bt::CGlobal::setGlobalVersion(70);
    if (args[0] == "scan" && args.size() == 1 && !password) {
        rv::OrphanSearch search(conn.ADODBConnection()->database());
        const QList<rv::OrphanRecording> found =
            folder ? search.RefreshRecordingsManual(QString::fromStdString(*folder)) : search.RefreshRecordings();
        for (const rv::OrphanRecording& r : found)
            std::cout << "orphan=" << (r.folder + r.name).toStdString() << " ext=" << r.ext.toStdString()
                      << " time=" << r.time.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString() << '\n';
        print("count", found.size());
        return 0;
    }
    if (args[0] == "import" && args.size() == 2 && !folder) {
        const rv::ImportResult r =
            rv::ImportFile(conn, QString::fromStdString(args[1]), password ? QString::fromStdString(*password) : "");
        std::cout << "result=" << r.result << " id=" << r.id << '\n';
        return r.result == 0 ? 0 : fail(r.error.toStdString());
    }
    return usage("recovery");
}

Registrar recoveryCmd({"recovery",
                       "recovery scan [--db PATH] [--folder DIR] | recovery import [--db PATH] FILE [--password -]",
                       "recordings on disk that no recs row lists (all recording folders, or one folder), and the "
                       "import of one of them (--password -: its protection password on standard input)",
                       runRecovery});

} // namespace
} // namespace mrv::tool
