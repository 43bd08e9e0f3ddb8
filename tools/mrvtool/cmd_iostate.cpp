// mrvtool iostate --db PATH --dev CODE [--seconds S]: a stored I/O device's
// state stream as the device viewer reads it (its driver's state address,
// the login apart from it): connected=1 at the first record, one
// "state inputs=HEX outputs=HEX" line per record (each line decoded to two
// hex digits per group of 8 ports, "-1" for a group without a state),
// "broken" when the stream is lost, and records=N after S seconds (10).
#include "Command.h"

#include "devices/DeviceDriver.h"
#include "devices/IoState.h"

#include "Quillon/C_IODevice.h"
#include "camera/C_DBIODevice.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"
#include "mrv/netzemb/MRVNetZEMBControl.h"

#include <QCoreApplication>
#include <QTimer>

#include <iostream>

namespace mrv::tool {
namespace {

constexpr const char* kUsage = "iostate --db PATH --dev CODE [--seconds S]";

int runIoState(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto dev = takeOption(args, "dev", &missing);
    const auto seconds = takeOption(args, "seconds", &missing);
    int code = 0, secs = 10;
    if (missing || !args.empty() || !db || !dev)
        return usage("iostate");
    if (!optionInt(dev, 0, 32767, code) || !optionInt(seconds, 1, 86400, secs))
        return fail("--dev takes 0..32767, --seconds 1..86400");

    int argc = 1;
    char name[] = "mrvtool";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    mrv::brennix::C_DBConnection conn;
    if (const std::string error = openCurrentDatabase(conn, *db); !error.empty())
        return fail(error);

    mrv::brennix::C_DBIODevice record;
    record.setDBConn(&conn);
    if (record.LoadDevice(static_cast<std::int16_t>(code)) != 0 || record.DbDevID != code)
        return fail("no I/O device " + std::to_string(code) + " (mrvtool cam dev-show lists a device's fields)");
    auto driver = mrv::client::MakeDeviceDriver(record);
    mrv::netzemb::MRVNetZEMBControl control;
    mrv::client::SetUpStateControl(control, *driver);
    if (control.URL().isEmpty())
        return fail("device " + std::to_string(code) + " is of a make without a state stream");

    int records = 0;
    bool connected = false;
    control.OnNewState = [&](const QString& state, int) {
        QString inputs, outputs;
        if (!mrv::client::iostate::SplitRecord(state, &inputs, &outputs))
            return;
        if (!connected) {
            connected = true;
            print("connected", 1);
        }
        ++records;
        std::cout << "state inputs=" << mrv::client::iostate::DecodeLine(inputs).toStdString()
                  << " outputs=" << mrv::client::iostate::DecodeLine(outputs).toStdString() << std::endl;
    };
    control.OnConnectionBroken = [&] {
        std::cout << "broken" << std::endl;
        connected = false;
    };
    control.Play();
    QTimer::singleShot(secs * 1000, &app, [] { QCoreApplication::exit(0); });
    app.exec();
    control.Stop();
    print("records", records);
    return 0;
}

const Registrar reg({"iostate", kUsage,
                     "a stored I/O device's state stream as the device viewer reads it, one line per record", runIoState});

} // namespace
} // namespace mrv::tool
