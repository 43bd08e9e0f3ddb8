#include "mrv/drevanta/PanasonicRUDP.h"

#include "mrv/drevanta/StreamIo.h"
#include "mrv/drevanta/axisrtpstreamer.h"

#include <pthread.h>
#include <vector>

namespace mrv::drevanta {

PanasonicRUDP::PanasonicRUDP()
{
    props_.streamkind = 22;
    props_.vcodec = 29;
    props_.vclock = 90000;
}

PanasonicRUDP::~PanasonicRUDP()
{
    PanasonicRUDP::OnDisconnect();
}

panasonic::Camera PanasonicRUDP::camera() const
{
    const std::int32_t port = port_ ? port_ : 80;
    return {host_, port, host_ + ":" + std::to_string(port), user_, password_};
}

void PanasonicRUDP::stopAll()
{
    stop_.set();
    http_.Disconnect();
    udp_.Disconnect();
    if (keepAliveThread_.joinable())
        keepAliveThread_.join();
    if (receiveThread_.joinable())
        receiveThread_.join();
    stop_.reset();
}

std::int32_t PanasonicRUDP::OnConnect()
{
    stopAll();
    connecting_ = true;
    uid_ = panasonic::RequestUid(http_, camera(), timeout_, "/cgi-bin/getuid?FILE=2", true, true);
    http_.Disconnect();
    connecting_ = false;
    return uid_.empty() ? 0 : 1;
}

bool PanasonicRUDP::startRequest()
{
    const std::string camera = ResolveDotted(host_);
    if (camera.empty())
        return false;
    udp_.SetSourceFilter(camera.c_str());
    for (localPort_ = kFirstPort;; ++localPort_) {
        const int rc = udp_.Connect(camera.c_str(), localPort_, timeout_, nullptr);
        if (rc == 0)
            break;
        if (rc != -3 || localPort_ >= 65535)
            return false;
    }
    net::MRV_HTTPResponse answer;
    const std::string target = "/cgi-bin/mpeg4?connect=start&protocol=rtp&vmdinfo=none&UID=" + uid_
        + "&my_port=" + std::to_string(localPort_);
    const bool ok = panasonic::Get(http_, this->camera(), timeout_, target, &answer) == 0
        && (answer.GetStatus() == 200 || answer.GetStatus() == 204);
    http_.Disconnect();
    if (!ok)
        udp_.Disconnect();
    return ok;
}

std::int32_t PanasonicRUDP::OnStart()
{
    if (receiveThread_.joinable() || !startRequest())
        return 0;
    {
        std::lock_guard<std::mutex> g(lock_);
        sink_ = videoSink_;
        sinkUser_ = videoUser_;
    }
    try {
        receiveThread_ = std::thread([this] { receiveLoop(); });
    } catch (...) {
        return 0;
    }
    sched_param param{};
    param.sched_priority = sched_get_priority_max(SCHED_RR);
    // Time-critical where the system allows it; an ordinary thread otherwise.
    pthread_setschedparam(receiveThread_.native_handle(), SCHED_RR, &param);
    try {
        keepAliveThread_ = std::thread([this] { keepAlive(); });
    } catch (...) {
    }
    return 1;
}

void PanasonicRUDP::receiveLoop()
{
    {
        std::lock_guard<std::mutex> g(lock_);
        report(kEventStarted, kChannelVideo);
    }
    std::vector<std::uint8_t> packet(2048);
    int n;
    for (;;) {
        n = udp_.receive(packet.data(), static_cast<std::int32_t>(packet.size()));
        if (n <= 0)
            break;
        // Datagrams shorter than an RTP header go whole.
        const std::int32_t header = axisrtpstreamer::RtpHeaderLength(packet.data(), n);
        sink_(sinkUser_, packet.data() + header, packet.data(), n - header);
    }
    std::lock_guard<std::mutex> g(lock_);
    report(n == 0 ? kEventStopped : kEventError, kChannelVideo);
}

void PanasonicRUDP::keepAlive()
{
    while (!stop_.wait(keepAlivePeriod_)) {
        panasonic::Get(http_, camera(), timeout_, "/cgi-bin/keep_alive?mode=mpeg4&protocol=rtp&UID=" + uid_,
                       nullptr);
        http_.Disconnect();
    }
}

void PanasonicRUDP::OnDisconnect()
{
    if (!connecting_) {
        // The keep-alive thread shares the HTTP connection: it is ended and
        // joined before the stop request uses that connection.
        stop_.set();
        if (keepAliveThread_.joinable())
            keepAliveThread_.join();
        if (!uid_.empty() && receiveThread_.joinable()) {
            panasonic::Get(http_, camera(), timeout_,
                           "/cgi-bin/mpeg4?connect=stop&protocol=rtp&UID=" + uid_ + "&my_port="
                               + std::to_string(localPort_),
                           nullptr);
            http_.Disconnect();
        }
    }
    stopAll();
}

} // namespace mrv::drevanta
