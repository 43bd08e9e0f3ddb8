#include "mrv/drevanta/PanasonicMJPGStreamer.h"

namespace mrv::drevanta {

PanasonicMJPGStreamer::PanasonicMJPGStreamer() = default;

PanasonicMJPGStreamer::~PanasonicMJPGStreamer()
{
    PanasonicMJPGStreamer::OnDisconnect();
}

panasonic::Camera PanasonicMJPGStreamer::camera() const
{
    return {host_, port_ ? port_ : 80, host_, user_, password_};
}

std::int32_t PanasonicMJPGStreamer::OnConnect()
{
    // The previous session ends (its stop request included) before the
    // connecting flag keeps the inherited set-up's own teardown from
    // touching the new one.
    OnDisconnect();
    connecting_ = true;
    mode_ = 0;
    auto at = path_.find("cgi-bin/jpeg");
    if (at != std::string::npos) {
        mode_ = 1;
    } else {
        at = path_.find("cgi-bin/push");
        if (at != std::string::npos)
            mode_ = 2;
    }
    if (mode_ != 0) {
        uidPath_ = path_.substr(0, at)
            + (mode_ == 1 ? "cgi-bin/getuid?FILE=2&vcodec=jpeg" : "cgi-bin/getuid?FILE=uid.html");
        if (mode_ == 1) {
            keepStop_.reset();
            try {
                keepAliveThread_ = std::thread([this] { keepAlive(); });
            } catch (...) {
            }
        }
        const std::string uid = panasonic::RequestUid(first_, camera(), timeout_, uidPath_, false, false);
        first_.Disconnect();
        if (uid.empty()) {
            connecting_ = false;
            return 0;
        }
        {
            std::lock_guard<std::mutex> g(uidLock_);
            uid_ = uid;
        }
        auto withUid = [&](std::string& p) { p += (p.find('?') == std::string::npos ? "?UID=" : "&UID=") + uid; };
        withUid(path_);
        if ((flags_ & kFlagAudio) && !audioPath_.empty())
            withUid(audioPath_);
    }
    const std::int32_t rc = AxisMJPGStreamer::OnConnect();
    connecting_ = false;
    return rc;
}

void PanasonicMJPGStreamer::keepAlive()
{
    while (!keepStop_.wait(keepAlivePeriod_)) {
        std::string uid;
        {
            std::lock_guard<std::mutex> g(uidLock_);
            uid = uid_;
        }
        net::MRV_HTTPResponse answer;
        const bool ok = panasonic::Get(keep_, camera(), timeout_,
                                       "/cgi-bin/keep_alive?mode=jpeg&protocol=http&UID=" + uid, &answer) == 0
            && (answer.GetStatus() == 200 || answer.GetStatus() == 204);
        if (ok) {
            char body[1024];
            keep_.receive(body, sizeof body);
        }
        keep_.Disconnect();
        if (!ok)
            return;
    }
}

void PanasonicMJPGStreamer::OnDisconnect()
{
    if (connecting_) {
        // Called by the inherited set-up: only its own connections go.
        AxisMJPGStreamer::OnDisconnect();
        return;
    }
    keepStop_.set();
    std::string uid;
    {
        std::lock_guard<std::mutex> g(uidLock_);
        uid.swap(uid_);
    }
    if (!uid.empty()) {
        const std::string target =
            (mode_ == 1 ? "/cgi-bin/jpeg?connect=stop&UID=" : "/cgi-bin/push?MODE=STOP&UID=") + uid;
        panasonic::Get(first_, camera(), 5000, target, nullptr);
    }
    first_.Disconnect();
    if (keepAliveThread_.joinable())
        keepAliveThread_.join();
    AxisMJPGStreamer::OnDisconnect();
}

} // namespace mrv::drevanta
