#pragma once
// The HTTP interface's listener: one thread accepts on the module's port and
// hands every accepted connection to the table of connections.
#include "CConnectionArray.h"
#include "ModuleContext.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

namespace mrv::ebberston {

class CMainListener {
public:
    CMainListener(ModuleContext& ctx, CConnectionArray& connections) : ctx_(ctx), connections_(connections) {}
    ~CMainListener() { Stop(); }
    // Binds `bind`:`port` (port 0: any free one) and starts the accepting
    // thread; false when the bind or listen fails.
    bool Start(const std::string& bind, std::uint16_t port);
    void Stop();
    std::uint16_t port() const { return port_; }

private:
    void listenLoop();

    ModuleContext& ctx_;
    CConnectionArray& connections_;
    int socket_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stopped_{true};
    std::thread thread_;
};

} // namespace mrv::ebberston
