#include "EbberstonService.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/ServiceHost.h"

#include <signal.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace mrv::ebberston {

EbberstonService::EbberstonService(std::filesystem::path home, vzemb::ModuleSettings settings)
    : ctx_{ipc_, std::move(home), std::move(settings), {}}
{
}

EbberstonService::~EbberstonService() { Stop(); }

bool EbberstonService::Start(std::string* why)
{
    // Without the block the module would answer from zeros and switch
    // nothing: a failed start (an object another user made first is never
    // taken).
    std::string blockError;
    if (ipc_.Create(&blockError) != 0) {
        if (why)
            *why = "the I/O block cannot be made: " + blockError;
        return false;
    }
    connections_ = std::make_unique<CConnectionArray>();
    listener_ = std::make_unique<CMainListener>(ctx_, *connections_);
    const bool listening = listener_->Start(ctx_.settings.bind, ctx_.settings.port);
    if (!listening && why)
        *why = "cannot listen on " + ctx_.settings.bind + ":" + std::to_string(ctx_.settings.port);
    monitor_ = std::make_unique<CInputMonitor>(ctx_);
    monitor_->Start();
    return listening;
}

void EbberstonService::Stop()
{
    if (listener_)
        listener_->Stop();
    if (connections_)
        connections_->CloseAll();
    if (monitor_)
        monitor_->Stop();
    monitor_.reset();
    listener_.reset();
    connections_.reset();
    ipc_.Close();
}

namespace {

constexpr const char* kServiceName = "ebberston";

platform::ServiceDescription description()
{
    platform::ServiceDescription d;
    d.name = kServiceName;
    d.displayName = "Caldrix Virtual ZEMB Service";
    d.args = {"-debug"};
    d.restartOnFailure = true;
    d.capabilities = {"CAP_NET_BIND_SERVICE"}; // the module's default port 88
    return d;
}

} // namespace

int runEbberston(int argc, char** argv)
{
    using platform::ServiceHost;
    const auto action = ServiceHost::parseExact(argc, argv);
    if (const auto code = ServiceHost::handleNativeSwitch(action, description()))
        return action == ServiceHost::NativeAction::Unknown ? 2 : *code;

    // Programs of the alarm actions are never waited for.
    ::signal(SIGCHLD, SIG_IGN);
    static std::mutex m;
    static std::condition_variable cv;
    platform::ServiceHost::installStopHandlers([] {
        std::lock_guard lock(m);
        cv.notify_all();
    });
    {
        EbberstonService service(platform::InstallationFolder::root(), vzemb::ModuleSettings::read());
        if (std::string why; !service.Start(&why)) {
            // A module that cannot be reached, or that would answer from
            // zeros, is a failed start, which the unit restarts, not a
            // service that runs deaf.
            std::fprintf(stderr, "ebberston: %s\n", why.c_str());
            return 1;
        }
        platform::ServiceHost::writePidFile(kServiceName);
        std::unique_lock lock(m);
        cv.wait(lock, [] { return platform::ServiceHost::stopRequested(); });
    }
    platform::ServiceHost::removePidFile(kServiceName);
    return 0;
}

} // namespace mrv::ebberston
