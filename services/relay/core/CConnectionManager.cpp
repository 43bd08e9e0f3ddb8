#include "CConnectionManager.h"

#include "CCQConnection.h"
#include "CCamConnection.h"
#include "CCamInfo.h"
#include "CIODevInfo.h"
#include "COnDemandRec.h"
#include "CRecConnection.h"
#include "CConnection.h"
#include "CProxyConnection.h"
#include "CSessionKeepAlive.h"
#include "CWSConnection.h"

#include "mrv/net/RelayRequest.h"
#include "mrv/platform/Redact.h"

#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace mrv::relay {
namespace {

std::atomic<CConnectionManager*> g_manager{nullptr};

} // namespace

bool equalNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

namespace {

std::string timeText(std::time_t t)
{
    tm local{};
    ::localtime_r(&t, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%.4d/%.2d/%.2d %.2d:%.2d:%.2d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return text;
}

} // namespace

CConnectionManager::CConnectionManager()
{
    g_manager = this;
}

CConnectionManager::~CConnectionManager()
{
    debugLine("Destroying ConnectionManager");
    {
        std::lock_guard<std::mutex> g(queueLock_);
        stopThread_ = true;
    }
    queueCv_.notify_all();
    CGenericWorker::Stop();
    // Clients first: their destructors still reach the manager's tables.
    for (short i = 0; i < ClientTable::kSlots; ++i)
        clients_.DeleteItem(i);
    g_manager = nullptr;
    debugLine("Destroyed ConnectionManager");
}

CConnectionManager* CConnectionManager::Instance()
{
    return g_manager.load();
}

void CConnectionManager::Post(int code, short slot)
{
    {
        std::lock_guard<std::mutex> g(queueLock_);
        queue_.emplace_back(code, slot);
    }
    queueCv_.notify_all();
}

int CConnectionManager::Run()
{
    for (;;) {
        std::unique_lock<std::mutex> l(queueLock_);
        queueCv_.wait(l, [this] { return stopThread_ || !queue_.empty(); });
        if (stopThread_)
            break;
        const auto [code, slot] = queue_.front();
        queue_.pop_front();
        l.unlock();
        Handle(code, slot);
    }
    debugLine("StopReceived");
    debugLine("ConnectionManager thread finished");
    return 0;
}

bool CConnectionManager::Stop()
{
    debugLine("Closing all client connections");
    Post(kMsgCleanup, -1);
    debugLine("Waiting until everything is closed");
    while (CamSourceCount() > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    debugLine("Stopping ConnMan");
    {
        std::lock_guard<std::mutex> g(queueLock_);
        stopThread_ = true;
    }
    queueCv_.notify_all();
    CGenericWorker::Stop();
    debugLine("Stopped ConnMan");
    return true;
}

int CConnectionManager::CamSourceCount()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    int count = 0;
    for (short i = 0; i < CGenericArray<CCMCamConn>::kSlots; ++i)
        if (cams_.Get(i))
            ++count;
    return count;
}

void CConnectionManager::Handle(int code, short slot)
{
    switch (code) {
    case kMsgClientDisconnected:
        debugLine("Client Disconnected");
        RemoveClientConnection(slot);
        break;
    case kMsgCamDisconnected: {
        debugLine("Camera Disconnected %d", slot);
        std::lock_guard<std::recursive_mutex> g(lock_);
        if (CCMCamConn* source = cams_.Get(slot))
            StopSourceClients(source->clients);
        break;
    }
    case kMsgCamFinished:
        DeleteCamSource(slot);
        break;
    case kMsgProxyFinished:
        debugLine("Proxy finished");
        if (CProxyConnection* proxy = proxies_.Get(slot)) {
            proxy->Stop();
            proxies_.DeleteItem(slot);
        }
        break;
    case kMsgCQFinished:
        debugLine("CQ finished");
        cqs_.DeleteItem(slot);
        break;
    case kMsgNewClient:
        debugLine("New Client Message");
        AttachCameraClient(slot);
        break;
    case kMsgCleanup:
        Cleanup();
        break;
    case kMsgWSFinished:
        debugLine("WS finished");
        ws_.DeleteItem(slot);
        break;
    default:
        HandleMore(code, slot);
        break;
    }
}

short CConnectionManager::NewClientConnection(in_addr peer, const ClientLimits& limits)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    // Connections whose request head is not in yet make room for a new one,
    // those of the addresses that flood first; one whose head is in goes
    // only for a newcomer of an address holding clearly fewer, those that
    // do not take their streams first.
    std::vector<platform::ConnectionAdmission::Id> live, behind;
    using Since = std::pair<std::chrono::steady_clock::rep, platform::ConnectionAdmission::Id>;
    std::vector<Since> lagging, waiting;
    const auto now = std::chrono::steady_clock::now();
    for (short i = 0; i < ClientTable::kSlots; ++i)
        if (const CCMConn* entry = clients_.Get(i); entry && entry->conn) {
            live.push_back(entry->conn->Admission());
            if (const auto since = entry->conn->BehindSince())
                lagging.emplace_back(since, entry->conn->Admission());
            else if (const auto waited = entry->conn->UnprovenSince())
                waiting.emplace_back(waited, entry->conn->Admission());
        }
    // The furthest behind first: a client that keeps up and stalled for a
    // moment goes after those that have taken nothing for long, and those
    // that fill their sockets as an attack sets in go before it. Then the
    // stream clients that have not yet taken a fair piece of their streams,
    // the oldest first: until their sockets are full, slow readers from
    // ever new addresses cannot be told from a client that came after them,
    // and the flood's next newcomer must not take the place of that client
    // for being the newest.
    std::sort(lagging.begin(), lagging.end());
    std::sort(waiting.begin(), waiting.end());
    for (const auto* list : {&lagging, &waiting})
        for (const auto& l : *list)
            behind.push_back(l.second);
    admission_.retainOnly(live);
    const int most = std::min<int>(limits.clients, kClientConnections);
    admission_.setLimits({.connections = most,
                          .perSource = limits.perSource,
                          .reserved = most / 4,
                          .authenticateWithin = std::chrono::milliseconds(CConnection::kHeadTimeoutMs),
                          .shareAuthenticated = true});
    const std::uint64_t id = nextAdmission_++;
    const auto admitted = admission_.admit(id, std::to_string(peer.s_addr), now, behind);
    if (!admitted.admitted)
        return -1;
    for (const auto gone : admitted.evicted)
        for (short i = 0; i < ClientTable::kSlots; ++i)
            if (CCMConn* entry = clients_.Get(i); entry && entry->conn && entry->conn->Admission() == gone) {
                burstLine(kBurstEvicted, "Client %d closed for a new connection", i);
                entry->conn->RequestStop();
                break;
            }
    auto* connection = new CConnection;
    connection->SetPeer(peer);
    connection->SetAdmission(id);
    auto* entry = new CCMConn(connection);
    const short slot = clients_.Add(entry);
    if (slot == -1) {
        admission_.closed(id);
        delete entry;
        return -1;
    }
    connection->SetSlot(slot);
    connection->SetEventCallback(&CConnectionManager::OnClientEvent, this);
    return slot;
}

CConnection* CConnectionManager::ClientConnection(short slot)
{
    CCMConn* entry = clients_.Get(slot);
    return entry ? entry->conn : nullptr;
}

void CConnectionManager::OnClientEvent(void* user, short slot, int code)
{
    auto* self = static_cast<CConnectionManager*>(user);
    switch (code) {
    case 0: self->Post(kMsgNewClient, slot); break;
    case 1: self->Post(kMsgClientDisconnected, slot); break;
    case 2: self->Post(kMsgNewRecClient, slot); break;
    case 3:
    case 4: {
        // The admission has a lock of its own: the listener, which tells of
        // most whole heads, does not wait here for the manager's turns. The
        // entry lives as long as its connection, which is telling.
        if (CCMConn* entry = self->clients_.Get(slot); entry && entry->conn) {
            if (code == 3)
                self->admission_.authenticated(entry->conn->Admission());
            else
                self->admission_.closed(entry->conn->Admission());
        }
        break;
    }
    default: break;
    }
}

void CConnectionManager::AttachCameraClient(short clientSlot)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    CCMConn* entry = clients_.Get(clientSlot);
    if (!entry)
        return;
    const CamRequestRecord& request = entry->conn->CamRequest();
    CCMCamConn* shared = nullptr;
    if (!request.snapshot) {
        for (short i = 0; i < CGenericArray<CCMCamConn>::kSlots && !shared; ++i) {
            CCMCamConn* source = cams_.Get(i);
            if (!source || source->source->Blank())
                continue;
            const CamRequestRecord& own = source->source->Request();
            // Only an audio flag of 1 opens the camera's audio: a source
            // opened with another digit carries none and must not take a
            // client that asks for audio.
            const bool carriesAudio = own.sourceAudio == 1;
            const bool wantsAudio = request.sourceAudio == 1;
            if (!own.snapshot && equalNoCase(own.url, request.url) && equalNoCase(own.proxy, request.proxy)
                && equalNoCase(own.user, request.user) && own.password == request.password
                && (carriesAudio || !wantsAudio))
                shared = source;
        }
    }
    if (shared) {
        debugLine("Reusing CamConn");
        entry->camSlot = shared->clients.AddClient(entry);
        if (entry->camSlot == -1) {
            entry->conn->RequestStop();
            return;
        }
        entry->cam = shared;
        return;
    }
    debugLine("New CamConn required");
    auto* source = new CCMCamConn(new CCamConnection(request));
    const short slot = cams_.Add(source);
    if (slot == -1) {
        // No room for another source: the client is refused, not left
        // waiting on a source that can deliver nothing.
        delete source;
        entry->conn->RequestStop();
        return;
    }
    source->slot = slot;
    entry->camSlot = source->clients.AddClient(entry);
    entry->cam = source;
    source->source->SetSlot(slot);
    source->source->SetFrameCallback(&CConnectionManager::OnCamFrame, this);
    source->source->SetAudioCallback(&CConnectionManager::OnCamAudio, this);
    source->source->SetDisconnectCallback(&CConnectionManager::OnCamDisconnected, this);
    if (source->source->Start() != 0) {
        // A source without its thread would never deliver, end or leave the
        // table: its client is closed at once instead of waiting in silence.
        debugLine("CamConn %d could not start", slot);
        source->clients.RemoveClient(entry->camSlot);
        entry->cam = nullptr;
        entry->camSlot = -1;
        cams_.DeleteItem(slot);
        entry->conn->RequestStop();
    }
}

void CConnectionManager::RemoveClientConnection(short clientSlot)
{
    CCMConn* entry = nullptr;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        entry = clients_.Get(clientSlot);
        if (!entry)
            return;
        // Stopped first: a bulk delivery waiting for room in its queue lets go.
        entry->conn->RequestStop();
        if (entry->cam)
            debugLine("RemoveClientConnection IN %d!!!!! %s", clientSlot,
                      platform::redact(entry->cam->source->Request().url).c_str());
        else
            debugLine("RemoveClientConnection NULL CamConn");
        // Detached under the lock, so no source hands it another frame.
        if (entry->cam && entry->cam->clients.RemoveClient(entry->camSlot)) {
            entry->cam->source->BlankUrl();
            debugLine("No more clients connected to CamConn %d", entry->cam->slot);
            entry->cam->source->Stop();
        }
        entry->cam = nullptr;
        entry->camSlot = -1;
        DetachRecClient(*entry);
        clients_.Take(clientSlot);
        admission_.closed(entry->conn->Admission());
    }
    if (!entry->conn->SessionId().empty())
        ReleaseSession(entry->conn->SessionId());
    // Joined and deleted outside the lock: its thread may still need it.
    delete entry;
}

void CConnectionManager::StopSourceClients(SourceClients& clients)
{
    for (short i = 0; i < ClientTable::kSlots; ++i)
        if (CCMConn* entry = clients.List().Get(i))
            entry->conn->RequestStop();
}

void CConnectionManager::DeleteCamSource(short slot)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    CCMCamConn* source = cams_.Get(slot);
    if (!source)
        return;
    // Clients still listed (the source's wait ran out) are detached first,
    // so that their own removal later does not reach the freed source.
    for (short i = 0; i < ClientTable::kSlots; ++i)
        if (CCMConn* entry = source->clients.List().Take(i)) {
            debugLine("NonNULL Connection!!!!!!!!!!!!!!!!!!!!! %d %d", slot, i);
            entry->cam = nullptr;
            entry->camSlot = -1;
            entry->conn->RequestStop();
        }
    cams_.DeleteItem(slot);
}

void CConnectionManager::WaitCamClientsGone(short slot)
{
    CCMCamConn* source = cams_.Get(slot);
    if (source)
        source->clients.WaitClientsGone("CamConn", slot);
}

void CConnectionManager::Cleanup()
{
    debugLine("Cleanup");
    for (short i = 0; i < ClientTable::kSlots; ++i)
        if (CCMConn* entry = clients_.Get(i))
            entry->conn->RequestStop();
    {
        std::lock_guard<std::recursive_mutex> g(cqs_.Mutex());
        for (short i = 0; i < CGenericArray<CCQConnection>::kSlots; ++i)
            if (CCQConnection* cq = cqs_.Get(i))
                cq->RequestStop();
    }
    for (short i = 0; i < CGenericArray<CProxyConnection>::kSlots; ++i)
        if (CProxyConnection* proxy = proxies_.Get(i))
            proxy->RequestStop();
    for (short i = 0; i < CGenericArray<CWSConnection>::kSlots; ++i)
        if (CWSConnection* ws = ws_.Get(i))
            ws->RequestStop();
    CleanupMore();
}

void CConnectionManager::SendStreamDescription(CCMCamConn& source, CConnection& client)
{
    const std::string_view video = net::RelayVideoChannelName(source.source->VideoCodec());
    const std::string_view audio = net::RelayAudioChannelName(source.source->AudioFormat());
    std::string text = "video=" + std::string(video) + "\r\n";
    if (!audio.empty())
        text += "audio=" + std::string(audio) + "\r\n";
    client.SetCurrentImage(nullptr, 0, -2, 0, text.data(), static_cast<int>(text.size()), true);
}

void CConnectionManager::OnCamFrame(void* user, short slot, const char* frame, int size, int type, int timeValue)
{
    auto* self = static_cast<CConnectionManager*>(user);
    std::lock_guard<std::recursive_mutex> g(self->lock_);
    CCMCamConn* source = self->cams_.Get(slot);
    if (!source)
        return;
    // One copy of the picture for all the source's clients, made when the
    // first of them takes it; a joining client's configuration and picture
    // likewise.
    CConnection::FrameBuffer picture, joined;
    for (short i = 0; i < ClientTable::kSlots; ++i) {
        CCMConn* entry = source->clients.List().Get(i);
        if (!entry)
            continue;
        CConnection& client = *entry->conn;
        const bool started = client.QueueState() != 0;
        if (!picture)
            picture = CConnection::MakeFrame(frame, size);
        if (started || type != 2) {
            if (!started && type == 1)
                self->SendStreamDescription(*source, client);
            client.SetCurrentImage(picture, type, timeValue, nullptr, 0, true);
            continue;
        }
        // A client that joins at a key frame without its configuration gets
        // the configuration in front of it.
        self->SendStreamDescription(*source, client);
        const std::string prefix = source->source->Prefix();
        if (prefix.empty()) {
            client.SetCurrentImage(picture, 2, timeValue, nullptr, 0, true);
        } else {
            if (!joined)
                joined = std::make_shared<const std::string>(prefix + *picture);
            client.SetCurrentImage(joined, 1, timeValue, nullptr, 0, true);
        }
    }
}

void CConnectionManager::OnCamAudio(void* user, short slot, const char* data, int size, int format, int)
{
    auto* self = static_cast<CConnectionManager*>(user);
    std::lock_guard<std::recursive_mutex> g(self->lock_);
    CCMCamConn* source = self->cams_.Get(slot);
    if (!source)
        return;
    for (short i = 0; i < ClientTable::kSlots; ++i)
        if (CCMConn* entry = source->clients.List().Get(i); entry && entry->conn->ClientAudio())
            entry->conn->AddAudio(data, size, format);
}

void CConnectionManager::OnCamDisconnected(void* user, short slot, int code)
{
    auto* self = static_cast<CConnectionManager*>(user);
    if (code != 1)
        return;
    debugLine("CamConnectionInfo Disconnected %d", slot);
    CCMCamConn* source = self->cams_.Get(slot);
    if (source && source->source->ConnectingOrStreaming())
        self->Post(kMsgCamDisconnected, slot);
}

std::string CConnectionManager::GetStatusText(std::size_t size)
{
    std::string text;
    int blocks = 0;
    {
        std::lock_guard<std::recursive_mutex> g(lock_);
        for (short i = 0; i < CGenericArray<CCMCamConn>::kSlots; ++i) {
            CCMCamConn* source = cams_.Get(i);
            if (!source || source->source->Blank())
                continue;
            const CamRequestRecord& r = source->source->Request();
            std::string block = "CamConnection " + std::to_string(i) + "\r\n";
            block += "\tURL: " + platform::redact(r.url) + "\r\n";
            block += "\tAuthInfo: " + r.user + "\r\n";
            block += "\tAudio: " + std::to_string(r.sourceAudio) + "\r\n";
            block += "\tHTTPProxy: " + r.proxy + "\r\n";
            block += "\tClients: " + std::to_string(source->clients.Count()) + "\r\n";
            block += "\tStartTime: " + timeText(source->source->StartTime()) + "\r\n";
            block += "\tLastFrameTime: " + timeText(source->source->LastSampleTime()) + "\r\n\r\n";
            if (block.size() > 2047)
                continue; // a block that does not fit its buffer is skipped
            ++blocks;
            if (text.size() + block.size() < size)
                text += block;
        }
    }
    const std::string tail = "LocalTime: " + timeText(std::time(nullptr))
                             + "\r\nTotal CamConnections: " + std::to_string(blocks);
    if (text.size() + tail.size() < size)
        text += tail;
    return text;
}

short CConnectionManager::AddProxyConnection()
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    return proxies_.AddNew();
}

short CConnectionManager::AddCQConnection()
{
    return cqs_.AddNew();
}

short CConnectionManager::AddWSConnection()
{
    return ws_.AddNew();
}

void CConnectionManager::KeepSessionAlive(const std::string& sessionId)
{
    std::lock_guard<std::recursive_mutex> g(keepAlives_.Mutex());
    for (short i = 0; i < CGenericArray<CSessionKeepAlive>::kSlots; ++i)
        if (CSessionKeepAlive* k = keepAlives_.Get(i); k && k->SessionId() == sessionId) {
            k->AddRef();
            return;
        }
    auto* keepAlive = new CSessionKeepAlive(sessionId);
    if (keepAlives_.Add(keepAlive) == -1) {
        // A full table keeps no session alive; the stream still plays.
        delete keepAlive;
        return;
    }
    keepAlive->AddRef();
}

void CConnectionManager::ReleaseSession(const std::string& sessionId)
{
    std::lock_guard<std::recursive_mutex> g(keepAlives_.Mutex());
    for (short i = 0; i < CGenericArray<CSessionKeepAlive>::kSlots; ++i)
        if (CSessionKeepAlive* k = keepAlives_.Get(i); k && k->SessionId() == sessionId) {
            if (k->Release() == 0)
                keepAlives_.DeleteItem(i);
            return;
        }
}

} // namespace mrv::relay
