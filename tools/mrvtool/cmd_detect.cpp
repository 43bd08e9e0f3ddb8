// mrvtool detect: the make, model and MAC address of the camera (or, with
// --device, the network I/O device) at an address, as the new-camera forms
// find them. One "try brand=B step=S stage=N" line per request, then
// "brand=", "model=" and "mac=" lines, or "error=R" and exit code 1 (R 2:
// the login was refused, 0: nothing was found). The password is never
// printed.
#include "Command.h"

#include "detection/CCamDetect.h"
#include "detection/CDevDetect.h"

#include <QCoreApplication>

#include <cstdio>
#include <optional>
#include <iostream>

using namespace mrv::brennix;

namespace mrv::tool {
namespace {

template <typename Detector>
int detectWith(Detector& d, QCoreApplication& app)
{
    std::optional<short> error = -1; // until one of the two signals came
    QObject::connect(&d, &Detector::RequestSent, &app, [](const QString& brand, int step, int stage) {
        std::printf("try brand=%s step=%d stage=%d\n", brand.toUtf8().constData(), step, stage);
        std::fflush(stdout);
    });
    QObject::connect(&d, &Detector::DetectionCompleted, &app, [&] {
        error.reset();
        app.quit();
    });
    QObject::connect(&d, &Detector::DetectionError, &app, [&](short reason) {
        error = reason;
        app.quit();
    });
    QMetaObject::invokeMethod(&app, [&] { d.Detect(); }, Qt::QueuedConnection);
    app.exec();
    if (error) {
        if (*error == 0)
            std::fprintf(stderr, "mrvtool: nothing was found at %s\n", d.ip.toUtf8().constData());
        print("error", *error);
        return 1;
    }
    print("brand", d.Brand().toStdString());
    print("model", d.Model().toStdString());
    print("mac", d.MAC().toStdString());
    return 0;
}

template <typename Detector>
bool configure(Detector& d, Args& args, bool* bad)
{
    bool missing = false;
    const auto ip = takeOption(args, "ip", &missing);
    const auto port = takeOption(args, "port", &missing);
    const auto user = takeOption(args, "user", &missing);
    const auto password = takeOption(args, "password", &missing);
    const auto dispatcher = takeOption(args, "dispatcher", &missing);
    const auto timeout = takeOption(args, "timeout", &missing);
    int portNumber = 0;
    int timeoutMs = 7000;
    *bad = missing || !ip || !args.empty() || !optionInt(port, 0, 65535, portNumber) ||
           !optionInt(timeout, 1, 600000, timeoutMs) || (dispatcher && !parseHostPort(*dispatcher));
    if (*bad)
        return false;
    d.ip = QString::fromStdString(*ip);
    d.Port = portNumber;
    d.Login = QString::fromStdString(user.value_or(""));
    d.password = QString::fromStdString(password.value_or(""));
    d.Dispatcher = QString::fromStdString(dispatcher.value_or(""));
    d.setNetworkTimeout(timeoutMs);
    return true;
}

int runDetect(Args& args)
{
    int argc = 1;
    char name[] = "mrvtool";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    bool bad = false;
    if (takeFlag(args, "device")) {
        CDevDetect d;
        if (!configure(d, args, &bad))
            return usage("detect");
        return detectWith(d, app);
    }
    CCamDetect d;
    if (!configure(d, args, &bad))
        return usage("detect");
    return detectWith(d, app);
}

Registrar detectCmd({"detect",
                     "detect [--device] --ip IP [--port P] [--user U --password -] [--dispatcher HOST:PORT] [--timeout MS]",
                     "find the make, model and MAC address of a camera or I/O device", runDetect});

} // namespace
} // namespace mrv::tool
