#include "CPnPClientSvcApp.h"

#include "LogMessage.h"
#include "MainController.h"

#include <condition_variable>
#include <mutex>

namespace mrv::pnpclient {

namespace {

using mrv::platform::ServiceHost;

std::mutex g_stopMutex;
std::condition_variable g_stopEvent;

} // namespace

mrv::platform::ServiceDescription CPnPClientSvcApp::Description()
{
    return ServiceHost::nativeDescription(kServiceName, kDisplayName);
}

int CPnPClientSvcApp::Main(int argc, char** argv)
{
    const auto action = ServiceHost::parseExact(argc, argv);
    if (const auto code = ServiceHost::handleNativeSwitch(action, Description()))
        return *code;
    Run();
    return 0;
}

void CPnPClientSvcApp::Run()
{
    ServiceHost::installStopHandlers([] {
        std::lock_guard lock(g_stopMutex);
        g_stopEvent.notify_all();
    });
    std::string error;
    if (!ServiceHost::writePidFile(kServiceName, &error))
        DebugMessage(error.c_str());

    OpenLog();
    LogMessage("MRVPnP Client Service Started\n");
    auto controller = std::make_unique<MainController>();
    controller->Start();
    DebugMessage("Waiting service finish\n");
    {
        std::unique_lock lock(g_stopMutex);
        g_stopEvent.wait(lock, [] { return ServiceHost::stopRequested(); });
    }
    LogMessage("Service finish received\n");
    DebugMessage("Service finish received\n");
    LogMessage("Sending Controller stop\n");
    controller->Stop();
    controller.reset();
    LogMessage("Controller stopped\n");
    CloseLog();
    ServiceHost::removePidFile(kServiceName);
}

} // namespace mrv::pnpclient
