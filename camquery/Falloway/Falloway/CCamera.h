#pragma once
// Base of every camera handler: receives a camera URL with a method and a
// body, talks to the camera (or the relay) the way its make needs, and leaves
// an answer, an info value and a result code behind.
#include "Falloway/CamQueryTypes.h"
#include <camhttp/HttpConnection.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace mrv::falloway {

class CCamera {
public:
    CCamera();
    virtual ~CCamera();
    CCamera(const CCamera&) = delete;
    CCamera& operator=(const CCamera&) = delete;

    // Makes a request running on another thread return at once.
    virtual void abort() = 0;
    // Ends an answer still being read, keeps the connection.
    virtual void closeKeptRequest() = 0;
    // Lets requests run again after an abort. The query object calls it on
    // its own thread before it starts a request, so that an abort is never
    // undone by the request it was meant to stop.
    virtual void rearm() { m_session.rearm(); }
    // Carries out one request; 0 success, -1 refused or HTTP error status
    // (the status is then the info), else a WinINet or handler error code.
    virtual int32_t request(const std::string& url, int32_t method, const char* body, size_t length) = 0;
    // Proxy for the camera requests. An empty text goes back to the system's
    // default settings.
    virtual void setProxy(std::string_view proxy);

    int32_t info() const { return m_info; }
    void setKeepAlive(bool on) { m_keepAlive = on; }
    bool keepAlive() const { return m_keepAlive; }
    void setTimeout(int32_t ms) { m_timeout = ms; }
    int32_t timeout() const { return m_timeout; }
    // The most bytes an answer may have: a longer one fails the request
    // (read no further than that).
    void setMaxAnswer(size_t bytes) { m_maxAnswer = bytes; }
    size_t maxAnswer() const { return m_maxAnswer; }
    const std::string& proxy() const { return m_proxy; }
    int32_t contentLength() const { return m_contentLength; }
    int32_t receivedLength() const { return m_receivedLength; }

    // A copy of the answer, taken under the response lock.
    std::string answer() const;
    // Runs `fn(answerBytes)` under the response lock.
    template <typename Fn> auto withAnswer(Fn&& fn) const
    {
        std::lock_guard lock(m_responseLock);
        return fn(std::string_view(m_answer));
    }
    // As withAnswer, with only the bytes the answer length counts: none for
    // an answer that exists only as text.
    template <typename Fn> auto withAnswerBytes(Fn&& fn) const
    {
        std::lock_guard lock(m_responseLock);
        return fn(m_textOnly ? std::string_view() : std::string_view(m_answer));
    }

protected:
    void setAnswer(std::string bytes);
    // An answer readable as text only (its length is 0 as a byte array).
    void setTextAnswer(std::string text);
    void clearAnswer() { setAnswer({}); }

    // The kept-connection test of the HTTP handlers: true when the open
    // connection (`connected`) may serve `host`, `port`, `user` and
    // `password` with keep-alive on; otherwise they become the kept ones.
    bool reuseKeptConnection(bool connected, const std::string& host, uint16_t port, const std::string& user,
                             const std::string& password);

    std::atomic<int32_t> m_info{0};
    std::atomic<bool> m_keepAlive{false};
    std::atomic<int32_t> m_timeout{10000};
    std::atomic<size_t> m_maxAnswer{camhttp::HttpConnection::Request().maxBodyBytes};
    std::atomic<int32_t> m_contentLength{0};
    std::atomic<int32_t> m_receivedLength{0};

    // Kept connection: what decides whether it can be reused.
    std::string m_keptHost;
    std::string m_keptUser;
    std::string m_keptPassword;
    uint16_t m_keptPort = 0;

    std::string m_proxy;
    camhttp::HttpConnection m_session;
    std::mutex m_connectionLock;

private:
    std::string m_answer;
    bool m_textOnly = false;
    mutable std::mutex m_responseLock;
};

} // namespace mrv::falloway
