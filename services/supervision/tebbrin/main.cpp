// tebbrin: the supervision service of a recording server. It starts the
// health monitors on their profiles or on request, takes in their notices,
// keeps each monitor's state, serves the supervision channel and sends the
// SMS and call alerts.
//
// Command line (one word, any letter case): none runs the service as its
// unit starts it; -DEBUG runs it in the foreground with the debug lines on
// standard output; -INSTALL / -UNINSTALL write / remove its unit (a running
// instance is stopped first); any other word ends the program. While it
// runs, run/tebbrin.pid names it; SIGTERM stops it.
#include "SupervisionWiring.h"
#include "ServiceLog.h"
#include "frmcontainer.h"

#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/ServiceHost.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <iostream>

namespace {

using mrv::platform::ServiceControl;
using mrv::platform::ServiceHost;

constexpr const char* kUnit = "tebbrin";

mrv::platform::ServiceDescription description()
{
    mrv::platform::ServiceDescription d;
    d.name = kUnit;
    d.displayName = "Caldrix Pro Supervision Service";
    d.runWithoutArguments = true;
    d.restartOnFailure = true;
    d.restartWhen = mrv::platform::ServiceDescription::RestartWhen::OnFailure;
    d.restartDelay = std::chrono::milliseconds(10000);
    d.restartResetPeriod = std::chrono::seconds(60);
    d.restartCount = 3;
    d.capabilities = {"CAP_NET_BIND_SERVICE"}; // the consoles' default channel port 564
    return d;
}

enum class Switch { Service, Debug, Install, Uninstall, Unknown };

Switch parseSwitch(int argc, char** argv)
{
    QString line;
    for (int i = 1; i < argc; ++i)
        line += (i > 1 ? QStringLiteral(" ") : QString()) + QString::fromLocal8Bit(argv[i]);
    line = line.trimmed().toUpper();
    if (line.isEmpty())
        return Switch::Service;
    if (line == QLatin1String("-DEBUG"))
        return Switch::Debug;
    if (line == QLatin1String("-INSTALL"))
        return Switch::Install;
    if (line == QLatin1String("-UNINSTALL"))
        return Switch::Uninstall;
    return Switch::Unknown;
}

} // namespace

int main(int argc, char** argv)
{
    const Switch sw = parseSwitch(argc, argv);
    std::string error;
    switch (sw) {
    case Switch::Unknown:
        std::cerr << "tebbrin: usage: tebbrin [-DEBUG | -INSTALL | -UNINSTALL]\n";
        return 2;
    case Switch::Install:
        if (!ServiceHost::install(description(), &error)) {
            std::cerr << "tebbrin: " << error << '\n';
            return 1;
        }
        std::cout << "installed=" << kUnit << '\n';
        return 0;
    case Switch::Uninstall:
        // A running instance is stopped before its unit goes.
        if (ServiceControl::query(kUnit) == ServiceControl::State::Running)
            ServiceControl::stop(kUnit);
        if (!ServiceHost::uninstall(kUnit, &error)) {
            std::cerr << "tebbrin: " << error << '\n';
            return 1;
        }
        std::cout << "uninstalled=" << kUnit << '\n';
        return 0;
    case Switch::Service:
    case Switch::Debug:
        break;
    }

    QCoreApplication app(argc, argv);
    mrv::tebbrin::frmcontainer form(sw == Switch::Debug);
    auto wiring = mrv::tebbrin::WireSupervision(form);
    QObject::connect(&form, &mrv::tebbrin::frmcontainer::finished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    ServiceHost::installStopHandlers([&form] {
        QMetaObject::invokeMethod(&form, &mrv::tebbrin::frmcontainer::Unload, Qt::QueuedConnection);
    });
    if (!form.Load() || !form.Start()) {
        form.Unload();
        return 1;
    }
    if (!ServiceHost::writePidFile(kUnit, &error))
        std::cerr << "tebbrin: " << error << '\n';
    app.exec();
    form.Unload();
    wiring.reset();
    ServiceHost::removePidFile(kUnit);
    return 0;
}
