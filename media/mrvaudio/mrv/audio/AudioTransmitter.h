#pragma once
// Talk-back: the captured audio sent to a camera in one HTTP POST as it
// comes.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace mrv::audio {

class AudioTransmitter {
public:
    AudioTransmitter();
    ~AudioTransmitter();
    AudioTransmitter(const AudioTransmitter&) = delete;
    AudioTransmitter& operator=(const AudioTransmitter&) = delete;
    // Opens an HTTP POST to `url` that carries the audio as it is sent. The
    // credentials go to the HTTP library apart from the address and answer
    // the authentication the receiver asks for (Basic or Digest). 0
    // connected, -1 failed, kRefusedScheme for an address that is not http
    // or https.
    int Connect(const std::string& url, const std::string& user, const std::string& password, int timeoutMs = 5000);
    static constexpr int kRefusedScheme = -3;
    // True for an http or https address, the only ones talk-back sends to.
    static bool SchemeAllowed(const std::string& url);
    // Bytes queued (0 or more); -2 the peer ended the transfer; -1 failed.
    int Send(const void* data, int length);
    void Stop();

private:
public:
    // (Internal: shared with the transfer's callbacks.)
    std::mutex lock_;
    bool stop_ = false;
    std::deque<std::uint8_t> pending_;

private:
    static std::size_t readBody(char* buffer, std::size_t size, std::size_t count, void* self);
    void run(std::string url, std::string user, std::string password);
    std::condition_variable cv_;
    bool started_ = false, ended_ = false;
    long result_ = 0;
    std::thread thread_;
};

} // namespace mrv::audio
