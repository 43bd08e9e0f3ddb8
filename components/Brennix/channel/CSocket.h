#pragma once
// One blocking TCP client connection of the remote command channel. Every
// receive waits at most 10 s. The object closes its socket when it goes.
#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>

namespace mrv::brennix {

class CSocket {
public:
    static constexpr int kReceiveTimeoutMs = 10000;
    static constexpr int kDefaultMaxLen = 81920;

    CSocket() = default;
    ~CSocket();
    CSocket(const CSocket&) = delete;
    CSocket& operator=(const CSocket&) = delete;

    // 1 while connected, 0 otherwise.
    std::uint8_t state() const { return state_; }
    const QString& RemoteHost() const { return remoteHost_; }
    void setRemoteHost(const QString& host) { remoteHost_ = host; }
    std::int32_t RemotePort() const { return remotePort_; }
    void setRemotePort(std::int32_t port) { remotePort_ = port; }

    // Resolves RemoteHost (trimmed; the trimmed text replaces it) and
    // connects to the low 16 bits of RemotePort: 0 connected, -1 failed.
    std::int32_t Connect();
    // Closes the connection; always 0.
    std::int32_t SckClose();

    // Sends the bytes of `Data` by its type (16-bit integer and boolean 2
    // bytes, 32-bit integer and single 4, double 8, text one byte per
    // character, byte array as is; little-endian). Returns the byte count,
    // -1 on a socket error, an invalid variant when there was nothing to
    // send. Raises ComError for a type it cannot send.
    QVariant SendData(const QVariant& Data);
    // The same for raw bytes: the count, or -1.
    std::int64_t sendBytes(const QByteArray& bytes);

    // One receive of at most MaxLen bytes (81920 when 0) into `Data`, kept in
    // the type `Data` holds. Returns the count, 0 when the peer closed the
    // connection, -1 on an error or the receive time-out.
    std::int32_t GetData(QVariant& Data, std::int16_t DataType = 8209, std::int32_t MaxLen = 0);
    // The same into a byte array.
    std::int32_t receive(QByteArray& data, std::int32_t maxLen = 0);

private:
    int fd_ = -1;
    std::uint8_t state_ = 0;
    QString remoteHost_;
    std::int32_t remotePort_ = 0;
};

} // namespace mrv::brennix
