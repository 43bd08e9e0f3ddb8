/*
 * Receives audio packets on a thread of its own and passes each one unchanged to the audio sink.
 * OnConnect only reads the audio format from the URL; the connection itself is opened by the
 * thread that OnStart launches, so a failure there arrives as an event after the start was
 * reported.
 */
#include "mrv/drevanta/DARivodUrorodod.h"

#include <arpa/inet.h>
#include <netinet/in.h>

namespace mrv::drevanta {

DARivodUrorodod::DARivodUrorodod()
{
    props_.acodec = 33;
    props_.aformatlen = 12;
    props_.aformat = format_;
}

DARivodUrorodod::~DARivodUrorodod()
{
    DARivodUrorodod::OnDisconnect();
}

std::int32_t DARivodUrorodod::OnConnect()
{
    // The made-up scheme and host turn the bare path into a full URL for the parameter lookup. All
    // three values must be present, and format_ changes only once they are.
    const std::string url = "x://h" + audioPath_;
    std::int32_t v[3];
    static constexpr const char* kNames[] = {"SR", "CH", "BPS"};
    for (int i = 0; i < 3; ++i)
        if (!_get_int_uri_param(url, kNames[i], v[i]))
            return 0;
    for (int i = 0; i < 3; ++i)
        format_[i] = v[i];
    return 1;
}

std::int32_t DARivodUrorodod::OnStart()
{
    // A thread that has ended stays joinable, so another start has no effect until OnDisconnect
    // has joined it.
    if (!thread_.joinable())
        thread_ = std::thread([this] { receive(); });
    return 0;
}

void DARivodUrorodod::OnDisconnect()
{
    // Closing comes first, as it ends the receive the thread may be waiting in.
    connection_.Disconnect();
    if (thread_.joinable())
        thread_.join();
}

void DARivodUrorodod::receive()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        report(kEventStarted, kChannelAudio);
    }
    auto end = [&](std::int32_t e) {
        std::lock_guard<std::mutex> g(lock_);
        report(e, kChannelAudio);
    };
    // A unicast URL names the sender: datagrams from anybody else are
    // dropped. A multicast group has no one sender.
    in_addr host{};
    const bool group = ::inet_pton(AF_INET, audioHost_.c_str(), &host) == 1 && IN_MULTICAST(ntohl(host.s_addr));
    connection_.SetSourceFilter(group ? nullptr : audioHost_.c_str());
    if (connection_.Connect(audioHost_.c_str(), audioPort_, 30000, nullptr) != 0)
        return end(kEventError);
    char buffer[8192];
    for (;;) {
        const int n = connection_.receive(buffer, sizeof buffer);
        // A socket closed here by Disconnect is a local stop.
        if (n == 0 || connection_.GetState() == 0)
            return end(kEventStopped);
        if (n < 0)
            return end(kEventError);
        DrevantaSink sink;
        void* user;
        {
            std::lock_guard<std::mutex> g(lock_);
            sink = audioSink_;
            user = audioUser_;
        }
        if (sink(user, buffer, buffer, n) != 0)
            return end(kEventError);
    }
}

} // namespace mrv::drevanta
