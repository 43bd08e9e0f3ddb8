// mellory: the SMS service.
#include "SmsLog.h"
#include "SmsService.h"
#include "SmsSettings.h"

#include "mrv/platform/ServiceHost.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>

namespace {

mrv::platform::ServiceDescription description()
{
    mrv::platform::ServiceDescription desc;
    desc.name = "mellory";
    desc.displayName = "Caldrix Pro SMS Service";
    desc.runWithoutArguments = true;
    desc.restartWhen = mrv::platform::ServiceDescription::RestartWhen::OnFailure;
    desc.capabilities = {"CAP_NET_BIND_SERVICE"}; // the default request port 558
    desc.supplementaryGroups = {"dialout"};       // the modem's serial port
    return desc;
}

} // namespace

int main(int argc, char** argv)
{
    using mrv::platform::ServiceHost;
    const auto action = ServiceHost::parseExact(argc, argv);
    if (const auto code = ServiceHost::handleNativeSwitch(action, description()))
        return action == ServiceHost::NativeAction::Unknown ? 2 : *code;

    QCoreApplication app(argc, argv);
    mrv::messaging::SmsLog log(QStringLiteral("sms"));
    mrv::messaging::SmsSettings settings;
    if (log.OpenLog() != 0)
        return 1;
    QString error;
    if (settings.OpenDB(&error) != 0) {
        log.LogError(1049, QStringLiteral("main: ") + error);
        log.CloseLog();
        return 1;
    }
    ServiceHost::installStopHandlers([&app] { QMetaObject::invokeMethod(&app, &QCoreApplication::quit); });
    int code = 0;
    {
        mrv::messaging::SmsService service(log, settings);
        if (!service.start()) {
            // Deaf to every request: a failed start, which the unit restarts.
            std::fprintf(stderr, "mellory: cannot listen for requests (see the SMS log)\n");
            code = 1;
        } else {
            ServiceHost::writePidFile("mellory");
            if (!ServiceHost::stopRequested())
                code = app.exec();
        }
    }
    ServiceHost::removePidFile("mellory");
    settings.CloseDB();
    log.CloseLog();
    return code;
}
