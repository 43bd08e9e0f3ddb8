#pragma once
// Records what a stream client delivers, for the tests.
#include "mrv/drevanta/Drevanta.h"
#include "mrv/net/MRV_HTTPRequest.h"
#include "mrv/net/MRV_HTTPResponse.h"
#include "mrv/net/MRV_TCPClient.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct Collector {
    std::mutex m;
    std::vector<std::pair<int, int>> events; // (event, channel)
    std::vector<std::string> video, audio;
    std::vector<std::string> videoHeaders;
    std::vector<bool> videoSecondArgNull;
    std::atomic<int> videoCount{0}, audioCount{0};
    std::int32_t stopAfter = 0; // sink returns 1 after this many video calls (0: never)

    static std::int32_t onVideo(void* u, void* header, void* data, std::int32_t len)
    {
        auto* c = static_cast<Collector*>(u);
        std::lock_guard<std::mutex> g(c->m);
        c->video.emplace_back(static_cast<char*>(data), static_cast<std::size_t>(len > 0 ? len : 0));
        c->videoSecondArgNull.push_back(header == nullptr);
        if (header && c->videoHeaders.size() < 4)
            c->videoHeaders.emplace_back(static_cast<const char*>(header), 0);
        ++c->videoCount;
        return c->stopAfter && c->videoCount >= c->stopAfter ? 1 : 0;
    }
    static std::int32_t onAudio(void* u, void*, void* data, std::int32_t len)
    {
        auto* c = static_cast<Collector*>(u);
        std::lock_guard<std::mutex> g(c->m);
        c->audio.emplace_back(static_cast<char*>(data), static_cast<std::size_t>(len > 0 ? len : 0));
        ++c->audioCount;
        return 0;
    }
    static std::int32_t onEvent(void* u, std::int32_t e, std::int32_t ch)
    {
        auto* c = static_cast<Collector*>(u);
        std::lock_guard<std::mutex> g(c->m);
        c->events.emplace_back(e, ch);
        return 0;
    }
    void attach(mrv::drevanta::MRV_Drevanta* d)
    {
        d->SetStreamControl(onEvent, this);
        d->SetVideoRecivedCallback(onVideo, this);
        d->SetAudioRecivedCallback(onAudio, this);
    }
    bool hasEvent(int e, int ch)
    {
        std::lock_guard<std::mutex> g(m);
        for (auto& p : events)
            if (p.first == e && p.second == ch)
                return true;
        return false;
    }
    template <class F> static bool waitFor(F f, int ms = 30000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            if (f())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return f();
    }
};

struct ClientPtr {
    mrv::drevanta::MRV_Drevanta* p;
    explicit ClientPtr(mrv::drevanta::MRV_Drevanta* c) : p(c) {}
    ~ClientPtr() { mrv::drevanta::DeleteDrevanta(p); }
    mrv::drevanta::MRV_Drevanta* operator->() const { return p; }
    mrv::drevanta::MRV_Drevanta* get() const { return p; }
};

// The body a scripted peer on 127.0.0.1:`port` answers to GET `path` (its
// request log); empty on failure.
inline std::string peerGet(int port, const std::string& path)
{
    mrv::net::MRV_TCPClient c;
    mrv::net::MRV_HTTPRequest r;
    mrv::net::MRV_HTTPResponse a;
    r.SetUri(path);
    if (c.Connect("127.0.0.1", port, 5000, nullptr) != 0 || r.SendRequest(&c) != 0 || a.ReceiveResponse(&c) != 0)
        return {};
    std::string body(static_cast<std::size_t>(a.GetResponseHeaderInt("content-length")), '\0');
    for (std::size_t got = 0; got < body.size();) {
        const int n = c.receive(body.data() + got, static_cast<std::int32_t>(body.size() - got));
        if (n < 1)
            break;
        got += static_cast<std::size_t>(n);
    }
    return body;
}
