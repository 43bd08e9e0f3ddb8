// mrvtool aapp: the alarm application files of an I/O device.
//   aapp show FILE            one line per action, then the general settings
//   aapp write --format device|copy IN OUT [--port P --user U --password -]
//                             reads a device file or saved copy and writes it
//                             in the other form (the device form with the
//                             given login on its first line)
#include "Command.h"

#include "kestrani/AlarmAppFiles.h"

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
    return usage("aapp");
}

Registrar reg({"aapp",
               "aapp (show FILE | write --format device|copy IN OUT [--port P --user U --password -])",
               "alarm application files of an I/O device: show, convert", runAapp, {}, true});

} // namespace
} // namespace mrv::tool
