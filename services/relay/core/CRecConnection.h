#pragma once
// A recording source: plays one recording of a web session to its one
// client, at the pace of the recording's time stamps (or as fast as a bulk
// client takes it), obeying play, pause and seek.
#include "CGenericWorker.h"
#include "Event.h"
#include "RelayCommon.h"
#include "RequestRecords.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace mrv::relay {

class CRecConnection : public CGenericWorker {
public:
    using FrameCallback = void (*)(void* user, short slot, const char* frame, int size, int type, int timeValue,
                                   const char* text, int textLength);
    using DisconnectCallback = void (*)(void* user, short slot, int code);

    explicit CRecConnection(const RecRequestRecord& request);
    ~CRecConnection() override;
    int Run() override;
    // Signals the stop; does not wait.
    bool Stop() override;

    void SetSlot(short slot) { slot_ = slot; }
    void SetFrameCallback(FrameCallback f, void* user) { frameCb_ = f; frameUser_ = user; }
    void SetDisconnectCallback(DisconnectCallback f, void* user) { discCb_ = f; discUser_ = user; }
    void SetPause();
    void SetPlay();
    // The recording's start when no time is given.
    void SeekTo(std::optional<std::int64_t> time);

    // The request as the source holds it (its token set, its session id
    // blanked once the source ends).
    RecRequestRecord Request() const;
    std::string ConfigFrame() const;
    bool Started() const { return running_.load(); }

    // "mdsections=[...]\r\n" of motion samples (level, FILETIME) at or above
    // `threshold`; empty when there are none at all.
    static std::string MotionSections(double threshold, const std::vector<std::pair<float, std::int64_t>>& samples,
                                      std::int64_t start);
    // "yyyy/mm/dd hh:mm:ss.mmm" of a FILETIME, without any zone change.
    static std::string FileTimeText(std::int64_t fileTime);

private:
    void Fail();
    // 1 command, 0 time-out, -1 stop.
    int CommandWait(long ms);
    bool Deliver(const char* frame, int size, int type, const std::string& text);

    mutable std::mutex requestLock_;
    RecRequestRecord request_;
    Event stop_{true};
    Event command_;
    short slot_ = -1;
    FrameCallback frameCb_ = nullptr;
    void* frameUser_ = nullptr;
    DisconnectCallback discCb_ = nullptr;
    void* discUser_ = nullptr;
    std::timed_mutex frameMutex_;
    mutable std::mutex configLock_;
    std::string config_;
    std::atomic<bool> running_{false};
    std::atomic<int> playState_{1};
    std::atomic<std::int64_t> start_{0};
    std::atomic<bool> seekRequested_{false};
    std::atomic<std::int64_t> seekTime_{0};
    std::int32_t token_;
};

} // namespace mrv::relay
