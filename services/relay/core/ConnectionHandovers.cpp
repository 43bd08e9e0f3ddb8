// The client connection's hand-overs of its socket and request to the
// camera-query, proxy and WebSocket workers.
#include "CCQConnection.h"
#include "CConnection.h"
#include "CConnectionManager.h"
#include "CProxyConnection.h"
#include "CWSConnection.h"

namespace mrv::relay {
namespace {
std::mutex g_cqHandOver;
std::mutex g_wsHandOver;
} // namespace

// Returns -2 once a worker has the request, and -1 without a manager or a free slot; on -1 fd_ is
// untouched, so the connection still has its socket.
int CConnection::HandOverCamQuery(std::string_view request, int delaySeconds, bool withSocket)
{
    auto* manager = CConnectionManager::Instance();
    if (!manager)
        return -1;
    std::lock_guard<std::mutex> g(g_cqHandOver);
    const short slot = manager->AddCQConnection();
    if (slot == -1)
        return -1;
    CCQConnection* worker = manager->CQConnection(slot);
    // A delay keeps the socket here even with withSocket true: with a delay of 5 the worker gets
    // the delay and no descriptor.
    if (withSocket && delaySeconds <= 0) {
        std::lock_guard<std::mutex> f(fdLock_);
        worker->SetSocket(fd_);
        // Clearing fd_ under fdLock_ makes the worker the sole owner; with the number left in
        // both, a close here would cut off the worker.
        fd_ = -1;
    } else {
        worker->SetDelay(delaySeconds);
    }
    worker->SetSlot(slot);
    std::string text(request);
    // The view need not end in a zero, so a copy is passed with its terminator counted: "abc" goes
    // over as 4 bytes.
    worker->SetData(text.c_str(), text.size() + 1);
    worker->Start();
    return -2;
}

int CConnection::HandleCamQuery(std::string_view head)
{
    return HandOverCamQuery(head, 0, true);
}

int CConnection::HandOverProxy(std::string_view request)
{
    auto* manager = CConnectionManager::Instance();
    if (!manager)
        return -1;
    const short slot = manager->AddProxyConnection();
    if (slot == -1)
        return -1;
    CProxyConnection* worker = manager->ProxyConnection(slot);
    {
        std::lock_guard<std::mutex> f(fdLock_);
        worker->SetSocket(fd_);
        fd_ = -1;
    }
    worker->SetSlot(slot);
    // Exactly the bytes received: body bytes that came with the head, zero
    // bytes included, go on to the target.
    worker->SetData(request.data(), request.size());
    worker->Start();
    return -2;
}

int CConnection::HandleProxy(std::string_view head)
{
    return HandOverProxy(head);
}

int CConnection::HandOverWebSocket(const char* bytes, std::size_t length)
{
    auto* manager = CConnectionManager::Instance();
    if (!manager)
        return -1;
    // Held until the worker has started, so WebSocket hand-overs run one at a time.
    std::lock_guard<std::mutex> g(g_wsHandOver);
    const short slot = manager->AddWSConnection();
    if (slot == -1)
        return -1;
    CWSConnection* worker = manager->WSConnection(slot);
    {
        std::lock_guard<std::mutex> f(fdLock_);
        worker->SetSocket(fd_);
        fd_ = -1;
    }
    worker->SetSlot(slot);
    worker->SetData(bytes, length);
    // Start comes last, when socket, slot and data are in place.
    worker->Start();
    return -2;
}

} // namespace mrv::relay
