// quarrendon: the VPN client service (MRVVPNClientSvc).
#include "CommandDialer.h"
#include "PppDialer.h"
#include "SmsLog.h"
#include "VpnSettings.h"
#include "frmContainer.h"

#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/ServiceHost.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <cstdio>

namespace {

constexpr const char* kServiceName = "quarrendon";

mrv::platform::ServiceDescription description()
{
    // The unit restarts the service after a failure, three times 10 s apart
    // within a minute: the failure actions the service used to set itself at
    // every start.
    mrv::platform::ServiceDescription desc;
    desc.name = kServiceName;
    desc.displayName = "Morvane VPN Client Service";
    desc.runWithoutArguments = true;
    desc.restartWhen = mrv::platform::ServiceDescription::RestartWhen::OnFailure;
    // The dialer is the system's set-user-id PPP daemon, which its group
    // may run; the modem is a serial port.
    desc.supplementaryGroups = {"dip", "dialout"};
    desc.allowNewPrivileges = true;
    return desc;
}

} // namespace

int main(int argc, char** argv)
{
    using mrv::platform::ServiceControl;
    using mrv::platform::ServiceHost;
    QCoreApplication app(argc, argv);
    mrv::messaging::SmsLog log(QStringLiteral("vpn"));
    log.setKeepDays(7);
    log.OpenLog(); // without a log the service still runs
    log.WriteLog(0, QStringLiteral("Starting.."), 0);

    const auto action = ServiceHost::parseItems(argc, argv);
    if (action == ServiceHost::Action::Install || action == ServiceHost::Action::Uninstall) {
        std::string error;
        bool ok = false;
        if (action == ServiceHost::Action::Install) {
            ok = ServiceHost::install(description(), &error);
        } else {
            if (ServiceControl::query(kServiceName) == ServiceControl::State::Running)
                ServiceControl::stop(kServiceName);
            ok = ServiceHost::uninstall(kServiceName, &error);
        }
        if (!ok)
            std::fprintf(stderr, "quarrendon: %s\n", error.empty() ? "the service could not be changed" : error.c_str());
        log.WriteLog(0, QStringLiteral("End"), 0);
        log.CloseLog();
        return ok ? 0 : 1;
    }

    const mrv::quarrendon::VpnSettings settings = mrv::quarrendon::VpnSettings::read();
    std::unique_ptr<mrv::quarrendon::Dialer> dialer;
    if (settings.dialCommand.isEmpty())
        dialer = std::make_unique<mrv::quarrendon::PppDialer>();
    else
        dialer = std::make_unique<mrv::quarrendon::CommandDialer>(settings.dialCommand.toStdString());

    ServiceHost::installStopHandlers([&app] { QMetaObject::invokeMethod(&app, &QCoreApplication::quit); });
    ServiceHost::writePidFile(kServiceName);
    int code = 0;
    {
        mrv::quarrendon::frmContainer form(log, settings, std::move(dialer));
        form.Start();
        if (!ServiceHost::stopRequested())
            code = app.exec();
        form.Unload();
    }
    ServiceHost::removePidFile(kServiceName);
    return code;
}
