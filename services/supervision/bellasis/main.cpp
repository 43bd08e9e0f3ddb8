// bellasis: the health monitor of the recording and event service (monitor
// 5). The supervision service starts it and ends it with SIGTERM; it runs
// until then, with the pid file run/bellasis.pid telling that it runs.
#include "frmcontainer.h"

#include "mrv/platform/MailslotServer.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/ServiceHost.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <sys/stat.h>

#include <iostream>

using mrv::monitor::kInformation;
using mrv::monitor::MonitorFrame;

namespace {

constexpr const char* kPidName = "bellasis";
constexpr const char* kMailslot = "CorrimarCtr";
// The recording service's lines are 150 bytes; a message may take 255.
constexpr std::size_t kMaxMessage = 255;

int endRun(MonitorFrame& frame, int code)
{
    frame.ReportText(mrv::monitor::kTextRunEnd, kInformation, QString::number(mrv::monitor::kTextRunEnd), 0);
    frame.End();
    return code;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    MonitorFrame frame(QStringLiteral("Bellasis"), mrv::monitor::kServiceState);
    if (!frame.Start())
        return endRun(frame, 1);
    if (!frame.FirstInstance() && !frame.InstanceRefusal().isEmpty()) {
        std::cerr << "bellasis: " << frame.InstanceRefusal().toStdString() << '\n';
        return endRun(frame, 1);
    }
    if (!frame.FirstInstance()) {
        frame.ReportText(mrv::monitor::kTextAlreadyRunning, kInformation,
                         QString::number(mrv::monitor::kTextAlreadyRunning), 0);
        return 0;
    }
    frame.ReportText(mrv::monitor::kTextRunStart, kInformation, QString::number(mrv::monitor::kTextRunStart), 0);

    std::string error;
    auto slot = mrv::platform::MailslotServer::create(kMailslot, kMaxMessage, &error);
    if (!slot) {
        std::cerr << "bellasis: " << error << '\n';
        return endRun(frame, 1);
    }
    // Writers of the suite's user and group only.
    mrv::platform::setSiteMode(slot->path(), 0660);
    if (!mrv::platform::ServiceHost::writePidFile(kPidName, &error))
        std::cerr << "bellasis: " << error << '\n';

    mrv::bellasis::frmcontainer form(frame, std::move(slot));
    QObject::connect(&form, &mrv::bellasis::frmcontainer::finished, &app, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    mrv::platform::ServiceHost::installStopHandlers(
        [&form] { QMetaObject::invokeMethod(&form, &mrv::bellasis::frmcontainer::Unload, Qt::QueuedConnection); });
    form.Load();
    app.exec();
    frame.End();
    mrv::platform::ServiceHost::removePidFile(kPidName);
    return 0;
}
