#pragma once
// The recording service's end of its channel for tests: the "alm_pipe"
// channel and the motion refresh event of the installation in MORVANE_HOME,
// served on a thread of its own, keeping every record that arrives and
// whether the refresh event was already set then. Records are answered by
// closing the connection, as the service answers command 5.
#include "almpipe/AlmPipe.h"

#include "mrv/platform/LocalChannel.h"
#include "mrv/platform/NamedEvent.h"

#include <QByteArray>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace mrv::almpipe::test {

class AlmPipeListener {
public:
    struct Seen {
        QByteArray record;
        bool eventSet = false; // the refresh event was set when it arrived
    };

    AlmPipeListener()
        : event_(platform::NamedEvent::create(kRefreshMovDetEvent, platform::NamedEvent::Reset::Manual))
        , channel_(platform::LocalChannelServer::create(kChannelName, &error_))
    {
        if (channel_)
            thread_ = std::thread([this] { run(); });
    }
    ~AlmPipeListener()
    {
        closeChannel();
        platform::NamedEvent::unlink(kRefreshMovDetEvent);
    }
    AlmPipeListener(const AlmPipeListener&) = delete;
    AlmPipeListener& operator=(const AlmPipeListener&) = delete;

    bool ok() const { return event_ && channel_; }
    const std::string& error() const { return error_; }
    platform::NamedEvent& event() { return *event_; }
    std::vector<Seen> seen() const
    {
        std::lock_guard lock(mutex_);
        return seen_;
    }
    std::vector<QByteArray> records() const
    {
        std::vector<QByteArray> out;
        for (const Seen& s : seen())
            out.push_back(s.record);
        return out;
    }
    // The channel goes away (the event stays), as when the service is busy
    // starting or stopping.
    void closeChannel()
    {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        channel_.reset();
    }

private:
    void run()
    {
        while (!stop_)
            channel_->serve(
                [this](const std::vector<std::uint8_t>& record,
                       const platform::PeerCredentials&) -> std::optional<std::vector<std::uint8_t>> {
                    std::lock_guard lock(mutex_);
                    seen_.push_back({QByteArray(reinterpret_cast<const char*>(record.data()), qsizetype(record.size())),
                                     event_ && event_->isSet()});
                    return std::nullopt;
                },
                std::chrono::milliseconds(100));
    }

    std::string error_;
    std::unique_ptr<platform::NamedEvent> event_;
    std::unique_ptr<platform::LocalChannelServer> channel_;
    mutable std::mutex mutex_;
    std::vector<Seen> seen_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

} // namespace mrv::almpipe::test
