// mrvtool diskmon: what the disk monitor service sees of the drives.
#include "Command.h"

#include "CDiskDrive.h"
#include "DiskMonitor.h"

#include "database/C_DBConnection.h"
#include "database/SqlConnection.h"

#include "mrv/platform/NamedEvent.h"

namespace mrv::tool {
namespace {

namespace bt = mrv::brennix;

// Takes --db and expects `operands` further arguments; 0, or the exit code
// (usage, or the database that cannot be opened).
int openDatabase(Args& args, std::size_t operands, bt::C_DBConnection& conn)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    if (missing || args.size() != operands)
        return usage("diskmon");
    QString message;
    if (!conn.ADODBConnection()->open(db ? QString::fromStdString(*db) : bt::SqlConnection::defaultFile(), &message))
        return fail("cannot open the database: " + message.toStdString());
    return 0;
}

// finished=1 once the service's database work of its first sweep is done
// (the event the recording services wait for); drives= the watched drives.
int diskmonState(Args& args)
{
    bt::C_DBConnection conn;
    if (const int rc = openDatabase(args, 0, conn))
        return rc;
    mrv::brastel::DiskMonitor monitor(conn);
    const auto event = mrv::platform::NamedEvent::open(mrv::brastel::kFinishEvent);
    print("finished", event && event->isSet() ? 1 : 0);
    print("drives", monitor.readSetting(QLatin1String(mrv::brastel::kDrivesSetting), QString()).toStdString());
    return 0;
}

// One drive as the change test sees it, against this installation's
// identity; nothing is written.
int diskmonDrive(Args& args)
{
    bt::C_DBConnection conn;
    if (const int rc = openDatabase(args, 1, conn))
        return rc;
    mrv::brastel::DiskMonitor monitor(conn);
    monitor.identity = mrv::brastel::ReadInstallationId();
    mrv::brastel::CDiskDrive drive(monitor);
    drive.setDrive(QString::fromStdString(args[0]));
    print("id", drive.GetGUID().toStdString());
    print("serial", drive.GetSerial());
    print("recorded", drive.RecordedSerial().toStdString());
    print("changed", drive.IsChanged() ? 1 : 0);
    return 0;
}

int runDiskmon(Args& args)
{
    if (args.empty())
        return usage("diskmon");
    const std::string sub = args.front();
    args.erase(args.begin());
    if (sub == "state")
        return diskmonState(args);
    if (sub == "drive")
        return diskmonDrive(args);
    return usage("diskmon");
}

Registrar diskmonCmd({"diskmon", "diskmon state [--db PATH] | diskmon drive [--db PATH] MOUNT",
                      "the disk monitor service: whether its first sweep's database work is done and the drives it "
                      "watches; a drive's identity file, volume serial, recorded serial and whether the disk counts "
                      "as changed",
                      runDiskmon});

} // namespace
} // namespace mrv::tool
