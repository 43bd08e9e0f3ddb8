#include "channel/RemoteChannel.h"

#include "mrv/platform/Text.h"

#include <algorithm>

namespace mrv::brennix {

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

std::array<std::uint8_t, 16> RemoteChannel::makePasswordField(const QString& password)
{
    std::array<std::uint8_t, 16> field{};
    const QByteArray bytes = toAnsi(password.left(16));
    std::copy_n(bytes.constData(), std::min<qsizetype>(bytes.size(), 16), field.begin());
    return field;
}

void RemoteChannel::setRemotePassword(const QString& password)
{
    remotePassword_ = password;
    passwordField_ = makePasswordField(password);
}

void RemoteChannel::setPassword(const QString& password) { passwordField_ = makePasswordField(password); }

std::int32_t RemoteChannel::SendCommand(std::int32_t p_CommandCode, const QString& l_arg)
{
    return SendCommandBytes(p_CommandCode, toAnsi(l_arg));
}

std::int32_t RemoteChannel::SendCommandBytes(std::int32_t p_CommandCode, const QByteArray& argument)
{
    lastRefused_ = false;
    replyData_.clear();
    return sendRequest(p_CommandCode, argument);
}

std::int32_t RemoteChannel::sendRequest(std::int32_t, const QByteArray&)
{
    // No transport yet: a remote command cannot reach a server.
    return -1;
}

void RemoteChannel::closeChannel() {}

} // namespace mrv::brennix
