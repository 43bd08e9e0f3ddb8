// The connection manager's recording sources, live records and on-demand
// workers.
#include "CCamInfo.h"
#include "CConnection.h"
#include "CConnectionManager.h"
#include "CIODevInfo.h"
#include "COnDemandRec.h"
#include "CRecConnection.h"

namespace mrv::relay {
void CConnectionManager::HandleMore(int code, short slot)
{
    switch (code) {
    case kMsgNewRecClient:
        debugLine("New Rec Client Message");
        AttachRecordingClient(slot);
        break;
    case kMsgRecDisconnected: {
        debugLine("Recording Disconnected %d", slot);
        std::lock_guard<std::recursive_mutex> g(lock_);
        // Only the clients are stopped here; the source stays in recs_ until kMsgRecFinished
        // removes it.
        if (CCMRecConn* source = recs_.Get(slot))
            StopSourceClients(source->clients);
        break;
    }
    case kMsgRecFinished:
        DeleteRecSource(slot);
        break;
    case kMsgOnDemandEnded: {
        std::lock_guard<std::recursive_mutex> g(onDemand_.Mutex());
        // The worker is asked again under the lock, because by the time the message is handled the
        // slot may be empty or hold another worker, which must not be deleted.
        if (COnDemandRec* worker = onDemand_.Get(slot); worker && worker->EndedByItself())
            onDemand_.DeleteItem(slot);
        break;
    }
    default:
        break;
    }
}

// Opens a new recording source for this client on each call, without looking for one to share. A
// client slot that is already empty is ignored.
void CConnectionManager::AttachRecordingClient(short clientSlot)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    CCMConn* entry = clients_.Get(clientSlot);
    if (!entry)
        return;
    auto* source = new CCMRecConn(new CRecConnection(entry->conn->RecRequest()));
    const short slot = recs_.Add(source);
    if (slot == -1) {
        // The table did not take the source, so it is freed here, and the client is told to stop
        // because nothing would feed it.
        delete source;
        entry->conn->RequestStop();
        return;
    }
    source->slot = slot;
    // The client is listed and the callbacks are set before Start, so that the first frames and an
    // early disconnect find their receivers.
    entry->recSlot = source->clients.AddClient(entry);
    entry->rec = source;
    source->source->SetSlot(slot);
    source->source->SetFrameCallback(&CConnectionManager::OnRecFrame, this);
    source->source->SetDisconnectCallback(&CConnectionManager::OnRecDisconnected, this);
    source->source->Start();
}

void CConnectionManager::DetachRecClient(CCMConn& entry)
{
    // RemoveClient is true only when the last client leaves, so the source runs on while others
    // are listed. The entry's fields are cleared either way, which makes a second call harmless.
    if (entry.rec && entry.rec->clients.RemoveClient(entry.recSlot)) {
        debugLine("No more clients connected to RecConn %d", entry.rec->slot);
        entry.rec->source->Stop();
    }
    entry.rec = nullptr;
    entry.recSlot = -1;
}

void CConnectionManager::DeleteRecSource(short slot)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    CCMRecConn* source = recs_.Get(slot);
    if (!source)
        return;
    for (short i = 0; i < ClientTable::kSlots; ++i)
        if (CCMConn* entry = source->clients.List().Take(i)) {
            // Take empties the slot, and the entry loses its pointer to the source before
            // DeleteItem below removes that source; otherwise entry->rec would point at freed
            // memory.
            debugLine("NonNULL Connection!!!!!!!!!!!!!!!!!!!!! %d %d", slot, i);
            entry->rec = nullptr;
            entry->recSlot = -1;
            entry->conn->RequestStop();
        }
    recs_.DeleteItem(slot);
}

// May block for about 40 seconds. It takes no manager lock of its own for that time.
void CConnectionManager::WaitRecClientsGone(short slot)
{
    if (CCMRecConn* source = recs_.Get(slot))
        source->clients.WaitClientsGone("RecConn", slot);
}

void CConnectionManager::OnRecFrame(void* user, short slot, const char* frame, int size, int type, int timeValue,
                                    const char* text, int textLength)
{
    auto* self = static_cast<CConnectionManager*>(user);
    CCMRecConn* source = self->recs_.Get(slot);
    if (!source)
        return;
    // The source's own list lock, not the manager's: a bulk client whose
    // queue is full holds up only this source.
    std::lock_guard<std::recursive_mutex> g(source->clients.List().Mutex());
    // One copy of the picture (and of a joining client's configuration and
    // picture) for all the source's clients.
    CConnection::FrameBuffer picture, joined;
    for (short i = 0; i < ClientTable::kSlots; ++i) {
        CCMConn* entry = source->clients.List().Get(i);
        if (!entry)
            continue;
        CConnection& client = *entry->conn;
        // Size 0 with type -2 carries text alone, so it goes to each client at once, without a
        // picture or a look at the queue state.
        if (size == 0 && type == -2) {
            client.SetCurrentImage(nullptr, 0, -2, 0, text, textLength, true);
            continue;
        }
        // Copied when the first client needs it, so a source with no clients copies nothing.
        if (!picture)
            picture = size > 0 ? CConnection::MakeFrame(frame, size) : nullptr;
        // Only a client whose QueueState is 0 goes on, and only at a frame of type 2; it is
        // joining and needs the configuration in front of its first picture.
        if (client.QueueState() != 0 || type != 2) {
            client.SetCurrentImage(picture, type, timeValue, text, textLength, true);
            continue;
        }
        const std::string config = source->source->ConfigFrame();
        if (config.empty()) {
            client.SetCurrentImage(picture, 2, timeValue, text, textLength, true);
        } else {
            // A 40-byte configuration and a 5000-byte picture make one 5040-byte buffer, sent as
            // type 1 and shared by every client that joins at this frame. Without a picture the
            // configuration goes alone.
            if (!joined)
                joined = std::make_shared<const std::string>(config + (picture ? *picture : std::string()));
            client.SetCurrentImage(joined, 1, timeValue, text, textLength, true);
        }
    }
}

void CConnectionManager::OnRecDisconnected(void* user, short slot, int code)
{
    auto* self = static_cast<CConnectionManager*>(user);
    // Other codes are ignored. For code 1 the stopping of the clients is left to HandleMore, which
    // does it under lock_.
    if (code != 1)
        return;
    debugLine("RecConnectionInfo Disconnected %d", slot);
    if (CCMRecConn* source = self->recs_.Get(slot); source && source->source->Started())
        self->Post(kMsgRecDisconnected, slot);
}

// Applies the command to the first source whose session, recording and token all match, and
// returns 0 even for a command it does not know; -1 means no source matched. Only command 3 uses
// `time`.
int CConnectionManager::ControlRecording(const RecRequestRecord& request, int command, std::int64_t time)
{
    std::lock_guard<std::recursive_mutex> g(lock_);
    for (short i = 0; i < CGenericArray<CCMRecConn>::kSlots; ++i) {
        CCMRecConn* source = recs_.Get(i);
        if (!source)
            continue;
        const RecRequestRecord own = source->source->Request();
        // A source without a session id is skipped, so a request with an empty session matches
        // nothing.
        if (own.sessionId.empty() || !equalNoCase(own.sessionId, request.sessionId) || own.recId != request.recId
            || own.token != request.token)
            continue;
        CRecConnection& rec = *source->source;
        switch (command) {
        case 0:
            rec.SetPause();
            rec.SeekTo(std::nullopt);
            break;
        case 1: rec.SetPlay(); break;
        case 2: rec.SetPause(); break;
        case 3: rec.SeekTo(time); break;
        default: break;
        }
        return 0;
    }
    return -1;
}

void CConnectionManager::CleanupMore() {}

short CConnectionManager::AddCamInfo()
{
    return camInfos_.AddNew();
}

void CConnectionManager::DeleteCamInfo(short slot)
{
    camInfos_.DeleteItem(slot);
}

void CConnectionManager::DeleteIODevInfo(short slot)
{
    ioDevInfos_.DeleteItem(slot);
}

// The lock covers the whole scan but ends with the return, so the slot number tells what was there
// at that moment.
short CConnectionManager::FindCamInfo(std::string_view sessionId, int camId, int token)
{
    std::lock_guard<std::recursive_mutex> g(camInfos_.Mutex());
    for (short i = 0; i < CGenericArray<CCamInfo>::kSlots; ++i)
        if (CCamInfo* c = camInfos_.Get(i);
            c && equalNoCase(c->SessionId(), sessionId) && c->CamId() == camId && c->Token() == token)
            return i;
    return -1;
}

short CConnectionManager::AddIODevInfo()
{
    return ioDevInfos_.AddNew();
}

short CConnectionManager::FindIODevInfo(std::string_view sessionId, int devId, int token)
{
    std::lock_guard<std::recursive_mutex> g(ioDevInfos_.Mutex());
    for (short i = 0; i < CGenericArray<CIODevInfo>::kSlots; ++i)
        if (CIODevInfo* d = ioDevInfos_.Get(i);
            d && equalNoCase(d->SessionId(), sessionId) && d->DevId() == devId && d->Token() == token)
            return i;
    return -1;
}

std::string CConnectionManager::IODevStateToJson(short slot, std::string_view state)
{
    CIODevInfo* device = ioDevInfos_.Get(slot);
    // An empty slot gives empty text.
    return device ? device->StateToJson(state) : std::string();
}

short CConnectionManager::AddOnDemandRec()
{
    return onDemand_.AddNew();
}

short CConnectionManager::FindOnDemandRec(const OnDemandRequestRecord& request)
{
    std::lock_guard<std::recursive_mutex> g(onDemand_.Mutex());
    for (short i = 0; i < CGenericArray<COnDemandRec>::kSlots; ++i) {
        COnDemandRec* worker = onDemand_.Get(i);
        if (!worker)
            continue;
        const OnDemandRequestRecord own = worker->Request();
        // The worker's current record is compared: a request for recId 7 finds it once its own
        // record says 7, and while that is still -1 only a request with -1 does.
        if (!own.sessionId.empty() && equalNoCase(own.sessionId, request.sessionId) && own.camId == request.camId
            && own.token == request.token && own.recId == request.recId)
            return i;
    }
    return -1;
}

int CConnectionManager::ControlOnDemandRec(const OnDemandRequestRecord& request, int command)
{
    // FindOnDemandRec takes this recursive mutex again. Holding it out here keeps the slot from
    // being emptied between the search and the Get calls below, whose result is used without a
    // null test.
    std::lock_guard<std::recursive_mutex> g(onDemand_.Mutex());
    const short slot = FindOnDemandRec(request);
    if (slot == -1)
        return -1;
    if (command == 1) {
        // Stop needs the worker object, so it comes before the delete.
        onDemand_.Get(slot)->Stop();
        onDemand_.DeleteItem(slot);
    } else if (command == 2) {
        onDemand_.Get(slot)->KeepAlive();
    }
    // Any other command changes nothing, so 0 then just says that the worker exists.
    return 0;
}

} // namespace mrv::relay
