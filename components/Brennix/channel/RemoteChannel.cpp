/*
 * Runs one request and its reply at a time over a CSocket that is created on first use and stays
 * open between requests. A request is the 16-byte password field, the command code, the payload
 * length and the payload; a reply is an 8-byte header of code and length, then its data.
 * scramblesRequest and decodesReply choose whether modCodec is applied in each direction. A reply
 * that breaks off or does not fit closes the connection, so that leftover bytes are not taken for
 * the next reply's header.
 */
#include "channel/RemoteChannel.h"

#include "channel/CSocket.h"
#include "channel/modCodec.h"

#include "mrv/platform/Text.h"

#include <QtEndian>

#include <algorithm>

namespace mrv::brennix {
namespace {

constexpr qint32 kFirstReplyBlock = 1 << 20;

} // namespace

RemoteChannel::RemoteChannel() = default;

// The socket closes itself when it goes.
RemoteChannel::~RemoteChannel() = default;

QByteArray toAnsi(const QString& text, bool* lossless)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string bytes = mrv::platform::utf8ToCp1252(std::string_view(utf8.constData(), utf8.size()), lossless);
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString fromAnsi(const QByteArray& bytes)
{
    const std::string utf8 = mrv::platform::cp1252ToUtf8(std::string_view(bytes.constData(), bytes.size()));
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QString refusalReason(const QByteArray& reply, qsizetype at)
{
    if (reply.size() <= at)
        return {};
    // Shown to an operator on one line.
    QString reason = fromAnsi(reply.mid(at, 1024));
    for (QChar& c : reason)
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    return reason.trimmed();
}

std::array<std::uint8_t, 16> RemoteChannel::makePasswordField(const QString& password)
{
    std::array<std::uint8_t, 16> field{};
    // Only the first 16 characters count, and a shorter password leaves zero bytes behind it: 5
    // characters are followed by 11 zeros.
    const QByteArray bytes = toAnsi(password.left(16));
    std::copy_n(bytes.constData(), std::min<qsizetype>(bytes.size(), 16), field.begin());
    return field;
}

void RemoteChannel::setRemotePassword(const QString& password)
{
    remotePassword_ = password;
    passwordField_ = makePasswordField(password);
}

// Changes only the field that is sent; remotePassword_ keeps its text, unlike in
// setRemotePassword.
void RemoteChannel::setPassword(const QString& password) { passwordField_ = makePasswordField(password); }

std::int32_t RemoteChannel::SendCommand(std::int32_t p_CommandCode, const QString& l_arg)
{
    return SendCommandBytes(p_CommandCode, toAnsi(l_arg));
}

std::int32_t RemoteChannel::SendCommandBytes(std::int32_t p_CommandCode, const QByteArray& argument)
{
    // Reset before each request, so that a failed one does not show the data or the refusal of the
    // one before.
    lastRefused_ = false;
    replyData_.clear();
    return sendRequest(p_CommandCode, argument);
}

std::int32_t RemoteChannel::sendRequest(std::int32_t code, const QByteArray& argument)
{
    try {
        const QByteArray payload = scramblesRequest() ? modCodec::Encode(argument) : argument;
        if (!socket_)
            socket_ = std::make_unique<CSocket>();
        socket_->setRemoteHost(remoteHost_);
        socket_->setRemotePort(remotePort_);
        if (socket_->state() == 0 && socket_->Connect() != 0)
            return -1;
        QByteArray request;
        request.reserve(24 + payload.size());
        request.append(reinterpret_cast<const char*>(passwordField_.data()), 16);
        char word[4];
        qToLittleEndian<qint32>(code, word);
        request.append(word, 4);
        // The length is that of the payload as sent, after any scrambling, not that of the
        // caller's argument.
        qToLittleEndian<qint32>(static_cast<qint32>(payload.size()), word);
        request.append(word, 4);
        request.append(payload);
        if (socket_->sendBytes(request) < 0)
            return -1;
        if (!readReply())
            return -1;
        if (decodesReply()) {
            // A reply without data (length 0) stands for an empty text.
            if (replyData_.size() == 1) {
                closeChannel();
                return -1;
            }
            replyData_ = modCodec::Decode(replyData_);
        }
        return 0;
    } catch (...) {
        closeChannel();
        return -1;
    }
}

bool RemoteChannel::readReply()
{
    // The header is read whole even when it arrives in pieces.
    char header[8];
    qsizetype headerSize = 0;
    qint32 expected = -1;
    for (;;) {
        QByteArray chunk;
        if (socket_->receive(chunk, CSocket::kDefaultMaxLen) <= 0)
            break; // error, time-out, or the server closed the connection
        if (headerSize < 8) {
            // Takes only what the header still lacks. If 5 bytes come first and then 10, the
            // second chunk gives 3 to the header and its other 7 are data.
            const qsizetype take = std::min<qsizetype>(8 - headerSize, chunk.size());
            std::copy_n(chunk.constData(), take, header + headerSize);
            headerSize += take;
            chunk.remove(0, take);
            if (headerSize < 8)
                continue;
            responseCode_ = qFromLittleEndian<qint32>(header);
            // Code 10000 is a refusal. lastRefused_ lets callers tell it from a broken connection,
            // since both make the request return -1.
            if (responseCode_ == 10000) {
                lastRefused_ = true;
                break;
            }
            expected = qFromLittleEndian<qint32>(header + 4);
            if (!acceptsReplyCode(responseCode_) || expected < 0)
                break;
            // The announced length is the server's word: room grows with
            // the bytes that come, beyond a first block.
            replyData_.reserve(std::min<qint32>(expected, kFirstReplyBlock));
        }
        if (replyData_.size() + chunk.size() > expected)
            break; // more data than announced
        replyData_.append(chunk);
        // An announced length of 0 ends here right after the header, as 0 equals 0; another
        // receive would only wait for data that is not coming.
        if (replyData_.size() == expected)
            return true;
    }
    // Reached by each break above: a partial reply is dropped, and the next request connects anew.
    replyData_.clear();
    closeChannel();
    return false;
}

void RemoteChannel::closeChannel()
{
    if (socket_)
        socket_->SckClose();
}

} // namespace mrv::brennix
