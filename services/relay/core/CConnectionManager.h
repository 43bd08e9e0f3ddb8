#pragma once
// The relay's one registry of everything that outlives a function call:
// client connections, shared camera sources, recording sources, the
// camera-query, proxy and WebSocket workers, the live records of web
// sessions, on-demand recordings and session keep-alives. Its thread
// serialises the life-cycle events in arrival order; sources hand frames to
// clients through it.
#include "CCMCamConn.h"
#include "CCMConn.h"
#include "CCMRecConn.h"
#include "CGenericArray.h"
#include "CGenericWorker.h"
#include "RelayCommon.h"
#include "SourceClients.h"

#include "mrv/platform/ConnectionAdmission.h"

#include <atomic>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>

namespace mrv::relay {

class CConnection;
class CCamConnection;
class CCQConnection;
class CProxyConnection;
class CWSConnection;
class CSessionKeepAlive;
class CRecConnection;
class CCamInfo;
class CIODevInfo;
class COnDemandRec;
struct RecRequestRecord;
struct OnDemandRequestRecord;

// Session ids and URLs compare without case.
bool equalNoCase(std::string_view a, std::string_view b);

class CConnectionManager : public CGenericWorker {
public:
    enum Message : int {
        kMsgClientDisconnected = 4024,
        kMsgCamDisconnected = 4025,
        kMsgCamFinished = 4026,
        kMsgProxyFinished = 4027,
        kMsgCQFinished = 4028,
        kMsgNewClient = 4029,
        kMsgCleanup = 4030,
        kMsgNewRecClient = 4031,
        kMsgRecDisconnected = 4032,
        kMsgRecFinished = 4033,
        kMsgWSFinished = 4034,
        kMsgOnDemandEnded = 4035, // an on-demand worker ended by itself
    };

    CConnectionManager();
    ~CConnectionManager() override;
    // The process's one manager (null when none was made).
    static CConnectionManager* Instance();

    int Run() override;
    // Stops every client, waits until no camera source is left, then ends
    // the thread.
    bool Stop() override;
    void Post(int code, short slot);

    // A client connection in a new slot, or -1 when the table is full or
    // holds as many connections as the limits allow, in all or from `peer`.
    short NewClientConnection(in_addr peer = {}, const ClientLimits& limits = {});
    CConnection* ClientConnection(short slot);

    short AddProxyConnection();
    CProxyConnection* ProxyConnection(short slot) { return proxies_.Get(slot); }
    short AddCQConnection();
    CCQConnection* CQConnection(short slot) { return cqs_.Get(slot); }
    short AddWSConnection();
    CWSConnection* WSConnection(short slot) { return ws_.Get(slot); }
    void KeepSessionAlive(const std::string& sessionId);
    void ReleaseSession(const std::string& sessionId);

    short AddCamInfo();
    CCamInfo* CamInfo(short slot) { return camInfos_.Get(slot); }
    void DeleteCamInfo(short slot);
    // Slot of the record of that session (no case), id and token; -1.
    short FindCamInfo(std::string_view sessionId, int camId, int token);
    // The JSON state of the I/O device record in `slot` (a frame of its
    // state stream).
    std::string IODevStateToJson(short slot, std::string_view state);
    short AddIODevInfo();
    CIODevInfo* IODevInfo(short slot) { return ioDevInfos_.Get(slot); }
    void DeleteIODevInfo(short slot);
    short FindIODevInfo(std::string_view sessionId, int devId, int token);
    std::recursive_mutex& IODevTableLock() { return ioDevInfos_.Mutex(); }
    std::recursive_mutex& CamInfoTableLock() { return camInfos_.Mutex(); }

    short AddOnDemandRec();
    COnDemandRec* OnDemandRec(short slot) { return onDemand_.Get(slot); }
    std::recursive_mutex& OnDemandTableLock() { return onDemand_.Mutex(); }
    short FindOnDemandRec(const OnDemandRequestRecord& request);
    // 1 stops and deletes the worker, 2 passes a keep-alive; -1 not found.
    int ControlOnDemandRec(const OnDemandRequestRecord& request, int command);

    // 0 stop, 1 play, 2 pause, 3 seek to `time`; -1 when no source matches.
    int ControlRecording(const RecRequestRecord& request, int command, std::int64_t time);

    // The status report of /getstatus.cgi, at most `size` bytes.
    std::string GetStatusText(std::size_t size);

    void WaitCamClientsGone(short slot);
    void WaitRecClientsGone(short slot);

    // Client connection callback (code 0 new camera client, 1 finished,
    // 2 new recording client).
    static void OnClientEvent(void* user, short slot, int code);
    static void OnCamFrame(void* user, short slot, const char* frame, int size, int type, int timeValue);
    static void OnCamAudio(void* user, short slot, const char* data, int size, int format, int timeValue);
    static void OnCamDisconnected(void* user, short slot, int code);
    static void OnRecFrame(void* user, short slot, const char* frame, int size, int type, int timeValue,
                           const char* text, int textLength);
    static void OnRecDisconnected(void* user, short slot, int code);

    // Counts (tests, status).
    int CamSourceCount();

private:
    void Handle(int code, short slot);
    void AttachCameraClient(short clientSlot);
    void AttachRecordingClient(short clientSlot);
    void DeleteRecSource(short slot);
    void RemoveClientConnection(short clientSlot);
    void StopSourceClients(SourceClients& clients);
    void DeleteCamSource(short slot);
    void Cleanup();
    void SendStreamDescription(CCMCamConn& source, CConnection& client);
    // The recording sources, live records and on-demand workers.
    void HandleMore(int code, short slot);
    void DetachRecClient(CCMConn& entry);
    void CleanupMore();

    std::recursive_mutex lock_; // the manager lock
    // Which client connections keep their slots when clients crowd the
    // relay (the `limits` of the settings file, read at each connection).
    platform::ConnectionAdmission admission_{{}};
    std::uint64_t nextAdmission_ = 1;
    ClientTable clients_;
    CGenericArray<CCMCamConn> cams_;
    CGenericArray<CCMRecConn> recs_;
    CGenericArray<CProxyConnection> proxies_;
    CGenericArray<CCQConnection> cqs_;
    CGenericArray<CCamInfo> camInfos_;
    CGenericArray<CIODevInfo> ioDevInfos_;
    CGenericArray<COnDemandRec> onDemand_;
    CGenericArray<CWSConnection> ws_;
    CGenericArray<CSessionKeepAlive> keepAlives_;

    std::mutex queueLock_;
    std::condition_variable queueCv_;
    std::deque<std::pair<int, short>> queue_;
    bool stopThread_ = false;
};

} // namespace mrv::relay
