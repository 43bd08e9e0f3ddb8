/*
 * Logs in to an encoder over TCP with one fixed-size block and passes the bytes that follow to the
 * video sink unchanged. When the path starts with the snapshot command, the inner client snapshot_
 * does the whole job instead. OnConnect makes that choice, and snapshotMode_ then steers the other
 * calls. In TCP mode the receive thread starts only in OnStart, after the login, and ends when its
 * connection fails or is closed.
 */
#include "mrv/drevanta/ACTI_TCP.h"

#include "mrv/drevanta/StreamIo.h"
#include "mrv/log/mrvlog.h"

#include <cstring>
#include <strings.h>

namespace mrv::drevanta {

ACTI_TCP::ACTI_TCP()
{
    props_.streamkind = 21;
    props_.vcodec = 28;
}

ACTI_TCP::~ACTI_TCP()
{
    // The thread must be joined before the members go, because destroying a joinable std::thread
    // terminates the program.
    ACTI_TCP::OnDisconnect();
}

// The user name starts at byte 0, the index takes bytes 60 to 63 with the lowest first, and the
// password starts at 64. Longer texts are cut to 59 and 63 bytes, so the zeroed block keeps a
// terminator behind each. Index 2 is stored as 02 00 00 00.
std::array<std::uint8_t, ACTI_TCP::kLoginSize> ACTI_TCP::LoginBlock(const std::string& user, const std::string& password,
                                                                   std::int32_t cameraIndex)
{
    std::array<std::uint8_t, kLoginSize> block{};
    std::memcpy(block.data(), user.data(), std::min<std::size_t>(user.size(), 59));
    const auto index = static_cast<std::uint32_t>(cameraIndex);
    for (int i = 0; i < 4; ++i)
        block[60 + i] = static_cast<std::uint8_t>(index >> (8 * i));
    std::memcpy(block.data() + 64, password.data(), std::min<std::size_t>(password.size(), 63));
    return block;
}

std::int32_t ACTI_TCP::IsAudioEnabled()
{
    return snapshotMode_ ? snapshot_.IsAudioEnabled() : 0;
}

std::int32_t ACTI_TCP::IsVideoEnabled()
{
    return snapshotMode_ ? snapshot_.IsVideoEnabled() : 1;
}

std::int32_t ACTI_TCP::OnConnect()
{
    // Must run before snapshotMode_ changes, so that the previous session is closed in the mode it
    // was opened in.
    OnDisconnect();
    snapshotMode_ = path_.size() >= 29 && strncasecmp(path_.c_str(), "/cgi-bin/cmd/encoder?snapshot", 29) == 0;
    if (snapshotMode_) {
        const std::string url = scheme_ + "://" + host_ + ":" + std::to_string(port_) + path_;
        std::string audio = audioPath_.empty() ? std::string()
                                               : audioScheme_ + "://" + audioHost_ + ":" + std::to_string(audioPort_) + audioPath_;
        {
            // The sinks are read under lock_, which is released again before the inner Connect
            // does its network work.
            std::lock_guard<std::mutex> g(lock_);
            OnCallBackChange();
        }
        snapshot_.GetProperties(&props_);
        return snapshot_.Connect(url.c_str(), audio.empty() ? nullptr : audio.data(), user_.c_str(), password_.c_str(),
                                 flags_, timeout_);
    }
    if (video_.Connect(host_.c_str(), port_ ? port_ : kDefaultPort, timeout_, nullptr) != 0)
        return 0;
    std::string camera;
    // CAMERA counts from 1 and the login block from 0: "CAMERA=3" sends 2, a missing parameter 0.
    const std::int32_t index = _get_uri_param(path_, "CAMERA", camera) ? std::atoi(camera.c_str()) - 1 : 0;
    const auto block = LoginBlock(user_, password_, index);
    // A send may take only part of the block, so the loop resumes at the first unsent byte.
    for (std::int32_t sent = 0; sent < kLoginSize;) {
        const int n = video_.send(block.data() + sent, kLoginSize - sent);
        if (n < 1)
            return 0;
        sent += n;
    }
    std::uint8_t answer[kLoginSize];
    if (ReadExact(video_, answer, kLoginSize) != kLoginSize)
        return 0;
    if (answer[0] != 0) {
        mrv::log::ilog_info("ACTi encoder %s refused the login", host_.c_str());
        return 0;
    }
    std::string format;
    _get_uri_param(path_, "VFMT", format);
    props_.streamkind = 21;
    // Set on each login, so a format from an earlier Connect does not linger; a missing or unknown
    // VFMT gives 28.
    props_.vcodec = strcasecmp(format.c_str(), "MPEG4") == 0 ? 29 : strcasecmp(format.c_str(), "H264") == 0 ? 31 : 28;
    return 1;
}

std::int32_t ACTI_TCP::OnStart()
{
    if (snapshotMode_)
        return snapshot_.Start();
    // A repeated Start keeps the running thread; assigning over a joinable one would terminate the
    // program.
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread([this] { receiveLoop(); });
        } catch (...) {
            return 0;
        }
    }
    return 1;
}

void ACTI_TCP::receiveLoop()
{
    report(kEventStarted, kChannelVideo);
    char buffer[2048];
    int rc;
    for (;;) {
        rc = video_.receive(buffer, sizeof buffer);
        if (rc < 1)
            break;
        // Fetched anew for each block, so a changed sink takes effect with the next one. The
        // sink's result is ignored.
        const auto [sink, user] = currentVideoSink();
        sink(user, nullptr, buffer, rc);
    }
    report(rc == -101 ? kEventStopped : rc == -102 ? kEventRemoteStopped : kEventError, kChannelVideo);
}

void ACTI_TCP::OnCallBackChange()
{
    if (!snapshotMode_)
        return;
    snapshot_.SetStreamControl(control_, controlUser_);
    snapshot_.SetAudioRecivedCallback(audioSink_, audioUser_);
    snapshot_.SetVideoRecivedCallback(videoSink_, videoUser_);
}

void ACTI_TCP::OnDisconnect()
{
    if (snapshotMode_)
        snapshot_.Disconnect();
    // Close before joining: receiveLoop leaves its loop only when a receive returns less than 1.
    video_.Disconnect();
    if (thread_.joinable())
        thread_.join();
}

} // namespace mrv::drevanta
