// mrvtool aapp: the alarm application files of an I/O device.
//   aapp show FILE            one line per action, then the general settings
//   aapp write --format device|copy IN OUT [--port P --user U --password -]
//                             reads a device file or saved copy and writes it
//                             in the other form (the device form with the
//                             given login on its first line)
//   aapp fetch --db PATH --dev CODE [--out FILE.pma]
//                             reads the alarm application and settings of a
//                             stored I/O device as the device manager's load
//                             does: result=<message> sensors=N actions=N
//   aapp upload --db PATH --dev CODE --from FILE.pma
//                             sends a saved copy to the device as the
//                             manager's transfer does: one log= line per
//                             step, then result=ok|failed
// The device's login comes from its stored row and never shows.
#include "Command.h"

#include "kestrani/AlarmAppFiles.h"
#include "kestrani/DeviceTransfer.h"
#include "kestrani/StartUp.h"

#include "Falloway/CCamQuery.h"
#include "camera/C_DBIODevice.h"
#include "database/C_DBConnection.h"

#include <QCoreApplication>

#include <algorithm>
#include <iostream>

namespace mrv::tool {
namespace {

using namespace mrv::kestrani;

std::string dollars(std::string s)
{
    std::replace(s.begin(), s.end(), '\0', '$');
    return s;
}

int readInto(AlarmAppModel& model, const std::string& path)
{
    std::string error;
    if (ReadAlarmApp(model, path, false, &error) != 0)
        return fail("cannot read " + path + ": " + error);
    return 0;
}

int runShow(Args& args)
{
    if (args.size() != 1)
        return usage("aapp");
    AlarmAppModel model;
    if (const int rc = readInto(model, args[0]))
        return rc;
    for (int s = 0; s < kSensorCount; ++s) {
        const Sensor& sensor = model.sensor(s);
        for (int p = 0; p < sensor.ActionCount; ++p) {
            const ActionRecord& r = sensor.Actions[static_cast<std::size_t>(p)];
            if (r.Removed)
                continue;
            std::cout << "sensor=" << s << " kind=" << r.Kind << " desc=" << r.Description
                      << " params=" << dollars(r.Params) << " tt=" << TimeTableText(model, s, p) << '\n';
        }
    }
    const GeneralSettings& g = model.general();
    std::cout << "general=FS=" << int(g.FS) << ";FTM=" << int(g.FTM) << ";FSB=" << int(g.FSB) << ";FTMB=" << int(g.FTMB)
              << ";SMTPH=" << g.SMTPH << ";SMTPP=" << g.SMTPP << ";SNDADDR=" << g.SNDADDR << ";RPLYADDR=" << g.RPLYADDR
              << ";CIDHEAD=" << g.CIDHEAD << ";CLIENTNUM=" << g.CLIENTNUM << ";CRAIP=" << g.CRAIP
              << ";CRAPORT=" << g.CRAPORT << ";\n";
    return 0;
}

int runWrite(Args& args)
{
    bool missing = false;
    const auto format = takeOption(args, "format", &missing);
    const auto port = takeOption(args, "port", &missing);
    const auto user = takeOption(args, "user", &missing);
    const auto password = takeOption(args, "password", &missing);
    if (missing || !format || args.size() != 2 || (*format != "device" && *format != "copy"))
        return usage("aapp");
    DeviceLogin login;
    if (!optionInt(port, 1, 65535, login.port))
        return fail("--port takes a whole number from 1 to 65535");
    login.user = user.value_or("");
    login.password = password.value_or("");
    AlarmAppModel model;
    if (const int rc = readInto(model, args[0]))
        return rc;
    std::string error;
    const std::int16_t rc = *format == "device" ? WriteAlarmApp(model, args[1], login, &error)
                                                : WriteAlarmCopy(model, args[1], &error);
    if (rc != 0)
        return fail("cannot write " + args[1] + ": " + error);
    print("written", args[1]);
    return 0;
}

// The stored device of --db/--dev: its endpoint as the manager reaches it
// (local mode). 0, or the exit code of the failure.
int loadDevice(mrv::brennix::C_DBConnection& conn, const std::string& db, const std::string& dev,
               DeviceEndpoint& endpoint)
{
    int code = 0;
    if (!optionInt(std::optional<std::string>(dev), 0, 32767, code))
        return fail("--dev takes a device code from 0 to 32767");
    if (const std::string error = openCurrentDatabase(conn, db); !error.empty())
        return fail(error);
    mrv::brennix::C_DBIODevice record;
    record.setDBConn(&conn);
    if (record.LoadDevice(static_cast<std::int16_t>(code)) != 0 || record.DbDevID != code)
        return fail("no I/O device " + dev + " (mrvtool cam dev-show lists a device's fields)");
    endpoint = EndpointOf(record, StartUpState{});
    return 0;
}

struct QtApp {
    int argc = 1;
    char name[8] = "mrvtool";
    char* argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
};

void setUpQuery(mrv::falloway::CCamQuery& query)
{
    // As the manager's main window sets it up.
    query.setNetworkTimeout(10000);
    query.setHTTPProxy(QString());
    query.setDispatcher(QString());
}

int countActions(const AlarmAppModel& model, int& sensors)
{
    int actions = 0;
    sensors = 0;
    for (int s = 0; s < kSensorCount; ++s) {
        const Sensor& sensor = model.sensor(s);
        const int live = static_cast<int>(std::count_if(sensor.Actions.begin(), sensor.Actions.begin() + sensor.ActionCount,
                                                        [](const ActionRecord& r) { return !r.Removed; }));
        actions += live;
        sensors += live > 0 ? 1 : 0;
    }
    return actions;
}

int runFetch(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto dev = takeOption(args, "dev", &missing);
    const auto out = takeOption(args, "out", &missing);
    if (missing || !args.empty() || !db || !dev)
        return usage("aapp");
    QtApp qt;
    mrv::brennix::C_DBConnection conn;
    DeviceEndpoint endpoint;
    if (const int rc = loadDevice(conn, *db, *dev, endpoint))
        return rc;
    mrv::falloway::CCamQuery query;
    setUpQuery(query);
    AlarmAppModel model;
    const LoadOutcome loaded = LoadFromDevice(model, query, endpoint);
    int sensors = 0;
    const int actions = countActions(model, sensors);
    std::cout << "result=" << loaded.message << " sensors=" << sensors << " actions=" << actions << '\n';
    if (!loaded.detail.isEmpty())
        print("error", loaded.detail.toStdString());
    if (out && loaded.message == 190) {
        std::string error;
        if (WriteAlarmCopy(model, *out, &error) != 0)
            return fail("cannot write " + *out + ": " + error);
        print("written", *out);
    }
    return loaded.message == 190 || loaded.message == 182 || loaded.message == 188 ? 0 : 1;
}

int runUpload(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto dev = takeOption(args, "dev", &missing);
    const auto from = takeOption(args, "from", &missing);
    if (missing || !args.empty() || !db || !dev || !from)
        return usage("aapp");
    QtApp qt;
    mrv::brennix::C_DBConnection conn;
    DeviceEndpoint endpoint;
    if (const int rc = loadDevice(conn, *db, *dev, endpoint))
        return rc;
    AlarmAppModel model;
    if (const int rc = readInto(model, *from))
        return rc;
    mrv::falloway::CCamQuery query;
    setUpQuery(query);
    AlarmAppUploader uploader(query, [](const QString& line) { std::cout << "log=" << line.toStdString() << std::endl; });
    const AlarmAppUploader::Result result = uploader.Run(model, endpoint);
    if (result == AlarmAppUploader::Result::PinMismatch)
        return fail("the two PIN texts of the saved copy differ; nothing was sent");
    print("result", result == AlarmAppUploader::Result::Done ? "ok" : "failed");
    return result == AlarmAppUploader::Result::Done ? 0 : 1;
}

int runAapp(Args& args)
{
    if (args.empty())
        return usage("aapp");
    const std::string verb = args.front();
    args.erase(args.begin());
    if (verb == "show")
        return runShow(args);
    if (verb == "write")
        return runWrite(args);
    if (verb == "fetch")
        return runFetch(args);
    if (verb == "upload")
        return runUpload(args);
    return usage("aapp");
}

Registrar reg({"aapp",
               "aapp (show FILE | write --format device|copy IN OUT [--port P --user U --password -] |\n"
               "      fetch --db PATH --dev CODE [--out FILE.pma] | upload --db PATH --dev CODE --from FILE.pma)",
               "alarm application of an I/O device: show, convert, read from and send to the device", runAapp});

} // namespace
} // namespace mrv::tool
