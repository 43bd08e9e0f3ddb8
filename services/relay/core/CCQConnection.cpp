/*
 * Answers camera queries on one client socket: Run reads a request, lets the query control fetch
 * the URL and sends back the camera's bytes or an error body, going on while the request asks for
 * keep-alive. RequestStop works against a running Run by waking its delay, shutting the socket
 * down and cancelling the query. fdLock_ covers replacing, shutting down and closing the socket,
 * and controlLock_ covers the control's creation and deletion. At its end Run closes the socket
 * and posts its slot to the manager.
 */
#include "CCQConnection.h"

#include "AddressList.h"
#include "CConnectionManager.h"

#include "Falloway/CCamQuery.h"
#include "Falloway/CamQueryTypes.h"
#include "mrv/net/RelayRequest.h"
#include "mrv/url/Url.h"

#include <sys/socket.h>
#include <strings.h>

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace mrv::relay {

CCQConnection::~CCQConnection()
{
    Stop();
}

void CCQConnection::RequestStop()
{
    stop_ = true;
    stopEvent_.set();
    {
        // The socket is shut down but not closed, so a blocked recv or send returns while the
        // descriptor number still belongs to this connection.
        std::lock_guard<std::mutex> g(fdLock_);
        if (fd_ >= 0)
            ::shutdown(fd_, SHUT_RDWR);
    }
    std::lock_guard<std::mutex> g(controlLock_);
    if (control_)
        control_->Cancel();
}

bool CCQConnection::Stop()
{
    // Comes first so that a Run waiting in the delay, a socket call or a query is released before
    // the base class stops the worker.
    RequestStop();
    CGenericWorker::Stop();
    std::lock_guard<std::mutex> g(fdLock_);
    closeSocket(fd_);
    return true;
}

void CCQConnection::SetSocket(int fd)
{
    std::lock_guard<std::mutex> g(fdLock_);
    closeSocket(fd_);
    fd_ = fd;
    setSocketTimeouts(fd_, 10000, 10000);
}

std::string CCQConnection::ErrorReply(bool keepAlive, int code, int info)
{
    return std::string("HTTP/1.0 200 OK\r\nCache-Control: no-cache\r\nConnection: ")
           + (keepAlive ? "keep-alive" : "close") + "\r\nContent-Type: text/plain\r\n\r\n"
           + net::MakeCamQueryErrorBody(code, info);
}

std::string CCQConnection::SuccessHead(bool keepAlive, std::size_t length)
{
    return std::string("HTTP/1.0 200 OK\r\nCache-Control: no-cache\r\nConnection: ")
           + (keepAlive ? "keep-alive" : "close") + "\r\nContent-Type: image/jpeg\r\nContent-Length: "
           + std::to_string(length) + "\r\n\r\n";
}

// Fills the request from the bytes already in data_ the first time and from the socket afterwards.
// On false Run ends the connection without a reply, whether the cause is a time-out, a malformed
// head or a refused target.
bool CCQConnection::ReadRequest(Request& request, bool first)
{
    std::string head;
    std::string rest;
    if (first) {
        // Reads up to the first zero byte, or the whole buffer when it holds none, so data_ needs
        // no terminator.
        head.assign(data_.data(), strnlen(data_.data(), data_.size()));
        data_.clear();
        if (const auto end = head.find("\r\n\r\n"); end != std::string::npos) {
            // Bytes after the blank line already belong to the body and are kept for it.
            rest = head.substr(end + 4);
            head.resize(end + 4);
        }
    } else {
        if (fd_ < 0 || waitReadable(fd_, 10000) != 1)
            return false;
        char buffer[8192];
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (head.size() >= 8191)
                return false;
            // The size asked for shrinks as the head grows, so it never passes 8191 bytes; a head
            // that long without a blank line is refused on the next pass.
            const ssize_t n = ::recv(fd_, buffer, std::min<std::size_t>(sizeof buffer, 8191 - head.size()), 0);
            if (n <= 0)
                return false;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        const auto end = head.find("\r\n\r\n");
        rest = head.substr(end + 4);
        head.resize(end + 4);
    }
    if (head.starts_with("GET"))
        request.method = falloway::HTTP_GET;
    else if (head.starts_with("POST"))
        request.method = falloway::HTTP_POST;
    else if (head.starts_with("PUT"))
        request.method = falloway::HTTP_PUT;
    else if (head.starts_with("DELETE"))
        request.method = falloway::HTTP_DELETE;
    else
        return false;

    request.body.clear();
    // The header name is 15 characters long and matched without regard to case; the first match
    // alone counts, and without one the body stays empty.
    for (std::size_t i = 0; i + 15 <= head.size(); ++i) {
        if (::strncasecmp(head.data() + i, "Content-Length:", 15) != 0)
            continue;
        const long long length = std::atoll(head.c_str() + i + 15);
        if (length > 10485760)
            return false;
        if (length > 0) {
            // Starts with what came along with the head: for a length of 100 with 30 bytes in
            // rest, 70 are still to be received. The loop never asks for more than is missing, so
            // it takes nothing beyond the body from the socket.
            request.body = rest.substr(0, static_cast<std::size_t>(length));
            char buffer[8192];
            while (request.body.size() < static_cast<std::size_t>(length)) {
                if (fd_ < 0)
                    return false;
                const ssize_t n = ::recv(fd_, buffer,
                                         std::min<std::size_t>(sizeof buffer, length - request.body.size()), 0);
                if (n <= 0)
                    return false;
                request.body.append(buffer, static_cast<std::size_t>(n));
            }
        }
        break;
    }

    const auto query = head.find("/camquery.cgi?");
    if (query == std::string::npos)
        return false;
    const auto parsed = net::ParseCamQueryTarget(std::string_view(head).substr(query));
    if (!parsed)
        return false;
    // The query goes to the address that was checked, never to a second
    // name lookup's.
    const AddressList targets = allowedTargets();
    const auto url = targets.pinUrl(parsed->url);
    // No proxy is an empty string and passes the test below; a proxy that is not allowed is
    // nullopt and refuses the request, just as the URL does.
    const auto proxy = parsed->proxy.empty() ? std::optional<std::string>(std::string())
                                             : targets.pinHostPort(parsed->proxy);
    if (!url || !proxy) {
        burstLine(kBurstQueryRefused, "Camera query refused: target not allowed");
        return false;
    }
    request.url = *url;
    request.user = parsed->user;
    request.password = parsed->password;
    request.make = parsed->brand;
    request.keepAlive = parsed->keepAlive;
    request.proxy = *proxy;
    return true;
}

int CCQConnection::Run()
{
    stop_ = false;
    {
        // RequestStop may look at control_ from another thread at the same moment.
        std::lock_guard<std::mutex> g(controlLock_);
        control_ = new falloway::CCamQuery;
    }
    bool proceed = true;
    // The delay is in seconds and the wait in milliseconds. A stop during it skips the queries,
    // but the cleanup after the loop still runs.
    if (delay_ > 0 && stopEvent_.wait(static_cast<long>(delay_) * 1000))
        proceed = false;
    bool first = true;
    while (proceed && !stop_) {
        Request request;
        if (!ReadRequest(request, first))
            break;
        first = false;
        control_->setBrand(request.make);
        control_->setHTTPProxy(QString::fromStdString(request.proxy));
        // The camera's credentials go with the URL the control is given.
        QString url = QString::fromStdString(request.url);
        // User and password are encoded so that characters such as "@" or ":" in them are not
        // taken for the URL's own separators.
        if (!request.user.empty()) {
            const auto sep = request.url.find("://");
            if (sep != std::string::npos)
                url = QString::fromStdString(request.url.substr(0, sep + 3) + url::encode(request.user) + ":"
                                             + url::encode(request.password) + "@" + request.url.substr(sep + 3));
        }
        QVariant body;
        if (!request.body.empty())
            body = QByteArray(request.body.data(), static_cast<qsizetype>(request.body.size()));
        QVariant result;
        control_->OpenURLEx(url, request.method, body, falloway::RTPE_BYTEARRAY, &result);
        int32_t code = 0, info = 0;
        control_->GetLastError(&code, &info);
        // With a delay the query is carried out but nothing is sent back to the client.
        if (delay_ <= 0) {
            std::string reply;
            if (code != 0) {
                reply = ErrorReply(request.keepAlive, code, info);
            } else {
                // A query without an error whose result is no byte array has nothing to send, so
                // the connection ends here.
                if (result.typeId() != QMetaType::QByteArray)
                    break;
                const QByteArray bytes = result.toByteArray();
                reply = SuccessHead(request.keepAlive, static_cast<std::size_t>(bytes.size()));
                reply.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
            }
            if (fd_ < 0 || !sendAll(fd_, reply))
                break;
        }
        if (!request.keepAlive)
            break;
    }
    {
        // Cancelled, deleted and cleared under one lock, so RequestStop finds either a live
        // control or null.
        std::lock_guard<std::mutex> g(controlLock_);
        control_->Cancel();
        delete control_;
        control_ = nullptr;
    }
    {
        std::lock_guard<std::mutex> g(fdLock_);
        closeSocket(fd_);
    }
    // Posted last, when the control and the socket have already been released.
    if (auto* manager = CConnectionManager::Instance())
        manager->Post(CConnectionManager::kMsgCQFinished, slot_);
    return 0;
}

} // namespace mrv::relay
