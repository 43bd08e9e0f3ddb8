/*
 * Streams audio to an HTTP receiver as one long chunked POST, made by libcurl on a worker thread.
 * Connect starts the thread and waits until libcurl first asks for body data or the request ends;
 * Send then appends to pending_, and readBody drains it into the request. The flags, the queue and
 * the result are shared under lock_, with cv_ waking whichever side waits. Stop lets queued bytes
 * go out while the request lives, then joins the thread.
 */
#include "mrv/audio/AudioTransmitter.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

namespace mrv::audio {

using namespace std::chrono_literals;

AudioTransmitter::AudioTransmitter() = default;

AudioTransmitter::~AudioTransmitter()
{
    Stop();
}

std::size_t AudioTransmitter::readBody(char* buffer, std::size_t size, std::size_t count, void* user)
{
    auto* self = static_cast<AudioTransmitter*>(user);
    std::unique_lock g(self->lock_);
    self->started_ = true;
    self->cv_.notify_all();
    // Holds the transfer until there is audio, as returning 0 would end the body. After a stop the
    // rest of the queue still goes out first.
    self->cv_.wait(g, [&] { return self->stop_ || !self->pending_.empty(); });
    if (self->stop_ && self->pending_.empty())
        return 0; // ends the chunked body
    const std::size_t n = std::min(size * count, self->pending_.size());
    std::copy_n(self->pending_.begin(), n, buffer);
    self->pending_.erase(self->pending_.begin(), self->pending_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

void AudioTransmitter::run(std::string url, std::string user, std::string password)
{
    CURL* curl = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "Content-Type: audio/basic");
    headers = curl_slist_append(headers, "Transfer-Encoding: chunked");
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, this);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 5000L);
    // Stop ends a transfer still waiting for the receiver's answer.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
        auto* self = static_cast<AudioTransmitter*>(user);
        std::lock_guard g(self->lock_);
        // Non-zero makes libcurl abort the transfer, so it is held back until the queued bytes are
        // gone.
        return self->stop_ && self->pending_.empty() ? 1 : 0;
    });
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    if (!user.empty()) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.c_str());
        // The receiver's challenge picks the scheme (Digest where offered);
        // the audio only starts once the request is accepted.
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_ANY);
    }
    const CURLcode rc = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    std::lock_guard g(lock_);
    // Set whatever the outcome, so that a Connect still waiting learns of a failure before its
    // timeout.
    ended_ = true;
    result_ = rc;
    cv_.notify_all();
}

bool AudioTransmitter::SchemeAllowed(const std::string& url)
{
    const auto sep = url.find("://");
    if (sep == std::string::npos)
        return false;
    std::string scheme = url.substr(0, sep);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    return scheme == "http" || scheme == "https";
}

// A timeout gives -1 but leaves the request running until Stop, the next Connect or the destructor
// ends it.
int AudioTransmitter::Connect(const std::string& url, const std::string& user, const std::string& password, int timeoutMs)
{
    // Joins an earlier worker first, so that clearing the flags below cannot disturb it.
    Stop();
    if (!SchemeAllowed(url))
        return kRefusedScheme;
    {
        std::lock_guard g(lock_);
        started_ = ended_ = stop_ = false;
        pending_.clear();
    }
    thread_ = std::thread([this, url, user, password] { run(url, user, password); });
    std::unique_lock g(lock_);
    cv_.wait_for(g, std::chrono::milliseconds(timeoutMs), [&] { return started_ || ended_; });
    return started_ && !ended_ ? 0 : -1;
}

int AudioTransmitter::Send(const void* data, int length)
{
    std::lock_guard g(lock_);
    // Tested first because started_ stays true after the end: -2 means that the request finished
    // without a libcurl error, -1 that it failed.
    if (ended_)
        return result_ == CURLE_OK ? -2 : -1;
    if (stop_)
        return -1;
    if (!started_)
        return 0; // not connected yet: nothing is sent
    const auto* b = static_cast<const std::uint8_t*>(data);
    pending_.insert(pending_.end(), b, b + std::max(0, length));
    cv_.notify_all();
    return length;
}

void AudioTransmitter::Stop()
{
    {
        std::lock_guard g(lock_);
        stop_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable())
        thread_.join();
}

} // namespace mrv::audio
