#pragma once
// A frame sink for tests: keeps every delivered frame with its timestamp and
// the type the parser reported while delivering it.
#include "mrv/pellworth/MRV_Pellworth.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

namespace mrv::pellworth::test {

struct Delivered {
    std::vector<std::uint8_t> data;
    int timestampMs;
    int type;
};

class Collector {
public:
    explicit Collector(MRV_Pellworth* parser) : parser_(parser) { parser->SetOnNewSampleCallBack(&Collector::sink, this); }

    static void sink(void* user, void* data, int length, int ts)
    {
        auto* self = static_cast<Collector*>(user);
        int type = -9;
        self->parser_->GetCurrentSampleInfo(&type, nullptr);
        const auto* p = static_cast<const std::uint8_t*>(data);
        std::lock_guard g(self->lock_);
        self->frames_.push_back({std::vector<std::uint8_t>(p, p + length), ts, type});
        self->changed_.notify_all();
    }
    // Waits up to `ms` for at least `count` frames; returns the frames so far.
    std::vector<Delivered> waitFor(std::size_t count, int ms = 30000)
    {
        std::unique_lock g(lock_);
        changed_.wait_for(g, std::chrono::milliseconds(ms), [&] { return frames_.size() >= count; });
        return frames_;
    }
    std::vector<Delivered> frames()
    {
        std::lock_guard g(lock_);
        return frames_;
    }

private:
    MRV_Pellworth* parser_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Delivered> frames_;
};

} // namespace mrv::pellworth::test
