#pragma once
// The members that every class able to work on a remote server carries:
// Remote, RemoteHost, RemotePort, RemotePassword, password, ResponseCode and
// SendCommand. With Remote false a class works on this machine; with Remote
// true it sends the same operation as one command to the publishing service
// and reads one reply.
//
// A request is the 16-byte password field, the command code, the payload
// length and the payload (the argument scrambled by modCodec); a reply is the
// command code (10000 when the server refused the request), the data length
// and the data. The object keeps its connection open between commands until
// closeChannel(); every receive waits at most 10 s.
#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>

namespace mrv::brennix {

class CSocket;

class RemoteChannel {
public:
    RemoteChannel();
    virtual ~RemoteChannel();
    RemoteChannel(const RemoteChannel&) = delete;
    RemoteChannel& operator=(const RemoteChannel&) = delete;

    bool Remote() const { return remote_; }
    void setRemote(bool remote) { remote_ = remote; }

    const QString& RemoteHost() const { return remoteHost_; }
    void setRemoteHost(const QString& host) { remoteHost_ = host; }

    std::int32_t RemotePort() const { return remotePort_; }
    void setRemotePort(std::int32_t port) { remotePort_ = port; }

    // Keeps the text and fills the 16-byte password field from it.
    const QString& RemotePassword() const { return remotePassword_; }
    void setRemotePassword(const QString& password);
    // Fills the password field only (the last one set wins).
    void setPassword(const QString& password);
    // The first 16 characters as Windows-1252 bytes, zero bytes behind them.
    const std::array<std::uint8_t, 16>& passwordField() const { return passwordField_; }

    // Code of the last reply header read; 10000 after a refusal.
    std::int32_t ResponseCode() const { return responseCode_; }

    // Sends one request and reads its reply: 0 when a complete reply with an
    // accepted code arrived (its data then in replyData()), -1 otherwise.
    std::int32_t SendCommand(std::int32_t p_CommandCode, const QString& l_arg);
    // The same with an argument made of raw bytes.
    std::int32_t SendCommandBytes(std::int32_t p_CommandCode, const QByteArray& argument);

    // Data of the last complete reply (decoded for classes whose replies are
    // scrambled by the server).
    const QByteArray& replyData() const { return replyData_; }
    // True when the last command was refused by the server (wrong password,
    // payload too long).
    bool lastRefused() const { return lastRefused_; }

    // Closes the connection of the object (harmless when none is open).
    void closeChannel();

    // Fills a 16-byte password field from a text (exposed for the channel's
    // own tests and for C_Rcd, which fills it from its connection).
    static std::array<std::uint8_t, 16> makePasswordField(const QString& password);

protected:
    // Which reply codes this class accepts.
    virtual bool acceptsReplyCode(std::int32_t code) const = 0;
    // Whether SendCommand hands on the reply data unscrambled.
    virtual bool decodesReply() const { return false; }
    // Whether the argument travels scrambled (some commands of the service
    // take their payload as it arrives).
    virtual bool scramblesRequest() const { return true; }

    QByteArray replyData_;
    std::int32_t responseCode_ = 0;
    bool lastRefused_ = false;

private:
    // Connects when needed, sends the framed request and reads the reply into
    // replyData_; returns 0 or -1.
    std::int32_t sendRequest(std::int32_t code, const QByteArray& argument);
    // Reads the reply header and data; false (socket closed) on any failure.
    bool readReply();

    std::unique_ptr<CSocket> socket_;

    bool remote_ = false;
    QString remoteHost_;
    std::int32_t remotePort_ = 0;
    QString remotePassword_;
    std::array<std::uint8_t, 16> passwordField_{};
};

// Text <-> bytes of the system code page (Windows-1252), one byte per
// character, as texts travel on the channel and in the suite's files.
QByteArray toAnsi(const QString& text, bool* lossless = nullptr);
QString fromAnsi(const QByteArray& bytes);

// The reason a service gives after the -1 of a refused database command,
// from byte `at` of its reply on; empty when there is none.
QString refusalReason(const QByteArray& reply, qsizetype at);

} // namespace mrv::brennix
