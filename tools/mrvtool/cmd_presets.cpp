// mrvtool presets: the PTZ presets a camera keeps in itself, read as the
// live viewer reads them, with the viewer's driver set-up (one
// "preset=<name>|<number>|<key>" line each; nothing for a camera without
// presets or a make whose list is not read).
// A request that fails, an answer that states an error ("Error: PTZ not
// supported") or one that cannot be read as a preset list ends with exit
// code 1 and a line on standard error. The password comes only as "-", a line of standard
// input, and is never printed.
#include "Command.h"

#include "camera/C_DBCam.h"
#include "liveviewer/ViewerStream.h"
#include "mrvclient/modCamPresets.h"

#include "Quillon/C_Cam.h"

#include <QCoreApplication>

#include <cstdio>

namespace mrv::tool {
namespace {

constexpr const char* kUsage = "presets --brand B --ip IP [--port P] [--model M] [--channel N] [--user U --password -] "
                               "[--timeout MS]";

int runPresets(Args& args)
{
    bool missing = false;
    const auto brand = takeOption(args, "brand", &missing);
    const auto ip = takeOption(args, "ip", &missing);
    const auto port = takeOption(args, "port", &missing);
    const auto model = takeOption(args, "model", &missing);
    const auto channel = takeOption(args, "channel", &missing);
    const auto user = takeOption(args, "user", &missing);
    const auto password = takeOption(args, "password", &missing);
    const auto timeout = takeOption(args, "timeout", &missing);
    int portNumber = 0;
    int channelNumber = 1;
    int timeoutMs = 0;
    if (missing || !brand || !ip || !args.empty() || !optionInt(port, 0, 65535, portNumber)
        || !optionInt(channel, 0, 255, channelNumber) || !optionInt(timeout, 1, 600000, timeoutMs))
        return usage("presets");

    int argc = 1;
    char name[] = "mrvtool";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);

    brennix::C_DBCam record;
    record.Brand = QString::fromStdString(*brand).toUpper();
    record.ip = QString::fromStdString(*ip);
    record.Port = portNumber;
    record.num = static_cast<std::uint8_t>(channelNumber);
    record.usr = QString::fromStdString(user.value_or(""));
    record.Pwd = QString::fromStdString(password.value_or(""));
    record.setModel(QString::fromStdString(model.value_or("")));

    const auto driver = client::ViewerStream::DriverFor(record);
    if (driver->Brand() != record.Brand)
        return fail("unknown brand '" + *brand + "': give a driver key such as AXIS, SONY or HIKVISION");

    client::modCamPresets::PresetQuery query;
    query.networkTimeoutMs = timeoutMs;
    std::int32_t requestError = 0;
    QString answerError;
    const auto table = client::modCamPresets::LoadPresets(record, *driver, query, &requestError, &answerError);
    // A camera that did not answer is no camera without presets.
    if (requestError != 0)
        return fail("the preset request to " + *ip + " failed (error " + std::to_string(requestError) +
                    "): check the camera's address, port and login");
    if (!answerError.isEmpty())
        return fail("the camera at " + *ip + " answered the preset request with an error: " +
                    answerError.toStdString());
    if (table.empty())
        return fail("the camera's answer could not be read as a preset list");
    if (client::modCamPresets::HasNoPresets(table))
        return 0;
    for (const auto& preset : table)
        print("preset", (preset.Nm + u'|' + QString::number(preset.nPos) + u'|' + preset.nKey).toStdString());
    return 0;
}

Registrar presetsCmd({"presets", kUsage, "list the PTZ presets a camera keeps, as the live viewer reads them",
                      runPresets});

} // namespace
} // namespace mrv::tool
