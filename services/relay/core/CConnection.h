#pragma once
// One accepted connection of the relay: reads the request head, routes it by
// its request-target and, for streams, becomes a client of a camera or
// recording source. Sources hand frames, texts and audio to its own queue
// (SetCurrentImage, AddAudio); one of the few sender threads (StreamSenders)
// sends them as one multipart reply without blocking, so a slow client never
// holds up the source or the other clients.
#include "CGenericWorker.h"
#include "RequestRecords.h"

#include <netinet/in.h>
#include <sys/uio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::relay {

class CConnection : public CGenericWorker {
public:
    // (user value, slot, code): 0 new camera client, 1 finished, 2 new
    // recording client, 3 its request head is in, 4 its request is done
    // (its place is free; 1 follows).
    using EventCallback = void (*)(void* user, short slot, int code);
    enum FrameWriter { kDefaultWriter, kLiveDateWriter, kIoWriter };
    static constexpr int kQueueSlots = 32;
    // A request head must be complete within this time, so idle sockets
    // cannot hold the client slots.
    static constexpr int kHeadTimeoutMs = 10000;
    // A blocked stream client must take this much (or the rest of its
    // part) within the send limit to keep its stream.
    static constexpr std::size_t kSteadyBytes = 16 * 1024;

    CConnection();
    ~CConnection() override;

    int Run() override;
    // Signals the stop, closes the socket and waits for the thread.
    bool Stop() override;
    // Signals the stop and shuts the socket down without waiting.
    void RequestStop();

    // A client that takes no byte of its stream for the `send` limit ends
    // its connection.
    void SetSocket(int fd);
    void SetPeer(in_addr peer) { peer_ = peer.s_addr; }
    std::uint32_t Peer() const { return peer_; }
    void SetSlot(short slot) { slot_ = slot; }
    // Its number in the manager's admission of client connections.
    void SetAdmission(std::uint64_t id) { admission_ = id; }
    std::uint64_t Admission() const { return admission_; }
    short Slot() const { return slot_; }
    void SetEventCallback(EventCallback callback, void* user)
    {
        callback_ = callback;
        callbackUser_ = user;
    }

    // A picture as a source hands it to all its clients: one copy, never
    // changed, which every queue slot and part being sent holds a reference to.
    using FrameBuffer = std::shared_ptr<const std::string>;
    static FrameBuffer MakeFrame(const char* frame, int size)
    {
        return std::make_shared<const std::string>(frame, static_cast<std::size_t>(size > 0 ? size : 0));
    }

    // Stores a frame (or, with size 0, a text) in the queue; this form
    // copies the frame for this client alone.
    int SetCurrentImage(const char* frame, int size, int type, int timeValue, const char* text, int textLength,
                        bool signal);
    // Stores a frame shared with the source's other clients.
    int SetCurrentImage(FrameBuffer frame, int type, int timeValue, const char* text, int textLength, bool signal);
    void AddAudio(const char* data, int length, int format);

    // Since when the stream's socket has been full, its client taking less
    // than kSteadyBytes (the clock's count), or 0 while it keeps up: the
    // client that is behind, the longest first, goes when a newcomer needs
    // a slot.
    std::chrono::steady_clock::rep BehindSince() const { return behindSince_.load(); }
    // Since when the connection has been a stream client that has not yet
    // taken kSteadyBytes of its stream (the clock's count), 0 otherwise:
    // until then it shows neither that it keeps up nor, while its socket
    // still has room, that it is behind.
    std::chrono::steady_clock::rep UnprovenSince() const { return unprovenSince_.load(); }
    int QueueState() const { return state_.load(); }
    bool ClientAudio() const { return clientAudio_.load(); }
    bool SourceAudio() const { return sourceAudio_.load(); }
    bool Paced() const { return paced_; }
    const CamRequestRecord& CamRequest() const { return camRequest_; }
    const RecRequestRecord& RecRequest() const { return recRequest_; }
    const std::string& SessionId() const { return sessionId_; }

    // Takes what has come of the request head without waiting, for a
    // listener that reads the heads of all its new connections on one
    // thread: 1 the head is whole (Start then routes it), 0 more is to
    // come, -1 the connection is to be closed. A connection started before
    // its head is whole reads the rest itself. `buffer` (of kHeadBuffer
    // bytes, the most a first read takes) is the caller's room to read in.
    int TakeHead(char* buffer, std::size_t size);
    static constexpr std::size_t kHeadBuffer = 8192;

    // The relay stream request on a request line (also built by the live
    // endpoints): fills the camera request and asks the manager for a
    // source. 0 streams, -1 refused.
    int HandleDispatcher(std::string_view head);

private:
    friend class StreamSenders;
    // What a turn of the sender left the stream waiting for.
    enum class SendState { kIdle, kBlocked, kEnded };
    // A part as it goes out: its pieces in order, sent with as few calls
    // as the socket's room allows.
    struct Outgoing {
        std::string head;         // part headers and texts before the audio
        std::vector<char> audio;  // taken from its slot
        std::string middle;       // after the audio, before the frame
        // Taken from its slot; held until the next part, so the pieces
        // pointing into it stay valid however long the client takes.
        FrameBuffer frame;
        bool boundaryAfterFrame = false;
        iovec pieces[5] = {};
        int count = 0;
        int next = 0;
        bool Pending() const { return next < count; }
        void Arm();
        // 1 all sent, 0 the socket is full, -1 failed; `moved` tells
        // whether any byte went.
        // 1 all sent, 0 the socket is full, -1 failed; `moved` the bytes that went.
        int Send(int fd, std::size_t& moved);
    };

    struct QueueSlot {
        FrameBuffer frame;
        int type = 0;
        std::vector<char> audio;
        std::vector<char> meta;
        bool sent = false;
        int timeValue = 0;
    };

    int RouteRequest();
    // Waits for the rest of the head (kHeadTimeoutMs in all): its kind (0
    // an HTTP head, 1 a TLS record), or -1.
    int ReadHead();
    // The stream, on its sender thread: BeginStream before it is handed
    // over, then Pump at each wake-up or room in the socket, Overdue
    // checked now and then, FinishStream at its end.
    void BeginStream();
    SendState Pump(std::chrono::steady_clock::time_point now);
    bool Overdue(SendState state, std::chrono::steady_clock::time_point now) const;
    void FinishStream();
    bool Stopping();
    void QueueText(std::string text);
    void QueueFramePart(const std::string& meta, const std::string& audioHeader, int timeValue);
    void StartPart();
    int WriteSlot(QueueSlot& slot, FrameBuffer frame, int type, int timeValue, const char* text, int textLength);
    void Notify(int code);
    void HeadWhole();
    // A source is asked for the stream (manager event `code`); it is
    // unproven from now on.
    void BecomeStreamClient(int code);
    // The live records this connection made go with it.
    void ReleaseRecords();
    std::string IoStateJson(std::string_view state);

    // Endpoint handlers; each returns 0 (stream), -1 (close) or -2 (done).
    int HandleStatus();
    int HandleCamQuery(std::string_view head);
    int HandleProxy(std::string_view head);
    int HandleLiveVideo(std::string_view head);
    int HandleLiveControl(std::string_view head);
    int HandleLiveIo(std::string_view head);
    int HandleLiveIoControl(std::string_view head);
    int HandleRecVideo(std::string_view head);
    int HandleRecControl(std::string_view head);
    int HandleOnDemandRec(std::string_view head);
    int HandleMdConfig(std::string_view head);
    int HandleGroupInfo(std::string_view head);
    bool SendTextReply(std::string_view text);

public:
    // Hand-overs of the socket to a worker of its own: -2, or -1 when no
    // worker slot is free.
    int HandOverCamQuery(std::string_view request, int delaySeconds, bool withSocket);
    int HandOverProxy(std::string_view request);
    int HandOverWebSocket(const char* bytes, std::size_t length);

private:
    int fd_ = -1;
    std::atomic<std::uint32_t> peer_{0}; // network order
    std::mutex fdLock_;
    short slot_ = -1;
    std::uint64_t admission_ = 0;
    std::string head_;  // the request head as far as it came
    int headKind_ = -1; // once whole: 0 an HTTP head, 1 a TLS record
    EventCallback callback_ = nullptr;
    void* callbackUser_ = nullptr;

    std::mutex lock_;
    std::condition_variable roomCv_; // room for a paced writer
    bool dataSignal_ = false;
    bool stopSignal_ = false;
    std::vector<QueueSlot> slots_;
    int writeIndex_ = 0;
    int readIndex_ = 0;
    bool lastWasRead_ = true;
    std::atomic<int> state_{0};
    int queueSize_ = kQueueSlots;
    bool paced_ = false;
    std::string pendingText_;

    CamRequestRecord camRequest_;
    RecRequestRecord recRequest_;
    OnDemandRequestRecord onDemandRequest_;
    std::atomic<bool> sourceAudio_{false};
    std::atomic<bool> clientAudio_{false};
    short camInfoIndex_ = -1;
    short ioDevIndex_ = -1;
    std::string sessionId_;
    std::string audioHeader_;
    bool headerSent_ = false;
    std::string channelsLine_;
    long long timeOffset_ = 0;
    FrameWriter writer_ = kDefaultWriter;

    // The stream's sending, touched by its sender thread only (and by the
    // connection's own thread before it is handed over).
    int streamFd_ = -1;
    int sendLimitMs_ = 30000;
    Outgoing out_;
    bool draining_ = false;     // taking the queue after a wake-up
    bool endAfterSend_ = false; // a snapshot's frame is out
    bool blocked_ = false;
    std::size_t takenWhileBlocked_ = 0; // bytes the client took since blockedSince_
    std::chrono::steady_clock::time_point idleSince_;
    std::chrono::steady_clock::time_point blockedSince_;
    // blockedSince_ while blocked_ (its clock's count), else 0: read by the
    // listener's admission.
    std::atomic<std::chrono::steady_clock::rep> behindSince_{0};
    std::atomic<std::chrono::steady_clock::rep> unprovenSince_{0};
    std::size_t streamSent_ = 0; // what went to the socket while unproven
    // Its sender (-1 none) and its id there; a wake-up already queued.
    std::atomic<int> sender_{-1};
    std::atomic<std::uint64_t> senderId_{0};
    std::atomic<bool> wakeQueued_{false};
};

} // namespace mrv::relay
