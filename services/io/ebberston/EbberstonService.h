#pragma once
// The virtual I/O module service: the shared block, the HTTP listener with
// its connections and the input monitor, started in that order and stopped
// listener first, then the connections, the monitor with its runners, and
// the shared block last, so no thread still uses the block once it closes.
#include "CConnectionArray.h"
#include "CInputMonitor.h"
#include "CMainListener.h"
#include "ModuleContext.h"

#include <filesystem>
#include <memory>
#include <string>

namespace mrv::ebberston {

class EbberstonService {
public:
    explicit EbberstonService(std::filesystem::path home, vzemb::ModuleSettings settings);
    ~EbberstonService();
    // False with *why when the I/O block cannot be made (another user made
    // it first) or the HTTP port cannot be bound (the monitor runs anyway).
    bool Start(std::string* why = nullptr);
    void Stop();
    std::uint16_t httpPort() const { return listener_ ? listener_->port() : 0; }
    // Connections of the HTTP interface still running.
    int openConnections() const { return connections_ ? connections_->running() : 0; }
    ModuleContext& context() { return ctx_; }

private:
    CVZEMBIPC ipc_;
    ModuleContext ctx_;
    std::unique_ptr<CConnectionArray> connections_;
    std::unique_ptr<CMainListener> listener_;
    std::unique_ptr<CInputMonitor> monitor_;
};

// The program: "-debug" (or nothing) runs in the foreground until SIGTERM,
// "-install" and "-uninstall" write or remove the unit; anything else prints
// the usage text.
int runEbberston(int argc, char** argv);

} // namespace mrv::ebberston
