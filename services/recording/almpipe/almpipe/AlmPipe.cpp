#include "almpipe/AlmPipe.h"

#include "mrv/platform/LocalChannel.h"
#include "mrv/platform/NamedEvent.h"

#include <QtEndian>

#include <cstring>

namespace mrv::almpipe {
namespace {

void putInt32(QByteArray& out, std::int32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void putDouble(QByteArray& out, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    out.append(b, 8);
}

// Little-endian fields of a record the caller has checked the size of.
std::uint64_t unsignedAt(const QByteArray& data, qsizetype at, int size)
{
    std::uint64_t v = 0;
    for (int i = size - 1; i >= 0; --i)
        v = (v << 8) | static_cast<std::uint8_t>(data.at(at + i));
    return v;
}

std::int32_t int32At(const QByteArray& data, qsizetype at)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(unsignedAt(data, at, 4)));
}

double doubleAt(const QByteArray& data, qsizetype at)
{
    const std::uint64_t bits = unsignedAt(data, at, 8);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

} // namespace

QByteArray buildRequest(std::uint8_t command, const std::vector<std::int32_t>& values)
{
    QByteArray out;
    out.append(static_cast<char>(command));
    putInt32(out, static_cast<std::int32_t>(values.size() * 4));
    for (std::int32_t v : values)
        putInt32(out, v);
    return out;
}

QByteArray buildReply(std::uint8_t command, const QByteArray& data)
{
    QByteArray out;
    out.append(static_cast<char>(command));
    putInt32(out, static_cast<std::int32_t>(data.size()));
    out.append(data);
    return out;
}

std::optional<Request> parseRequest(const QByteArray& record, QString* error)
{
    if (record.size() < kHeaderSize) {
        if (error)
            *error = QStringLiteral("request of %1 bytes is shorter than its header").arg(record.size());
        return std::nullopt;
    }
    Request r;
    r.command = static_cast<std::uint8_t>(record.at(0));
    const std::int32_t length = int32At(record, 1);
    if (length > 0) {
        if (record.size() - kHeaderSize < length) {
            if (error)
                *error = QStringLiteral("request announces %1 bytes of body but carries %2")
                             .arg(length)
                             .arg(record.size() - kHeaderSize);
            return std::nullopt;
        }
        r.body = record.mid(kHeaderSize, length);
    }
    return r;
}

std::vector<std::int32_t> int32Values(const QByteArray& body)
{
    std::vector<std::int32_t> out;
    if (body.size() % 4 != 0)
        return out;
    for (qsizetype at = 0; at < body.size(); at += 4)
        out.push_back(int32At(body, at));
    return out;
}

void appendProcessRecord(QByteArray& out, const ProcessRecord& r)
{
    putInt32(out, r.hwnd);
    char prog[2];
    qToLittleEndian(r.prog, prog);
    out.append(prog, 2);
    putInt32(out, r.camera);
    out.append(static_cast<char>(r.state));
    putDouble(out, r.startTime);
    putDouble(out, r.nextStop);
}

std::optional<std::vector<ProcessRecord>> parseProcessList(const QByteArray& reply)
{
    if (reply.size() < kHeaderSize)
        return std::nullopt;
    const std::int32_t length = int32At(reply, 1);
    if (length < 0 || length % kProcessRecordSize != 0 || reply.size() - kHeaderSize < length)
        return std::nullopt;
    std::vector<ProcessRecord> out;
    for (qsizetype at = kHeaderSize; at < kHeaderSize + length; at += kProcessRecordSize) {
        ProcessRecord r;
        r.hwnd = int32At(reply, at);
        r.prog = static_cast<std::int16_t>(static_cast<std::uint16_t>(unsignedAt(reply, at + 4, 2)));
        r.camera = int32At(reply, at + 6);
        r.state = static_cast<std::uint8_t>(reply.at(at + 10));
        r.startTime = doubleAt(reply, at + 11);
        r.nextStop = doubleAt(reply, at + 19);
        out.push_back(r);
    }
    return out;
}

SendResult send(const QByteArray& record, std::chrono::milliseconds timeout)
{
    const auto r = platform::LocalChannelClient::request(kChannelName, record.constData(),
                                                         static_cast<std::size_t>(record.size()), timeout);
    SendResult out;
    out.ok = r.ok;
    out.replied = r.replied;
    out.reply = QByteArray(reinterpret_cast<const char*>(r.reply.data()), static_cast<qsizetype>(r.reply.size()));
    out.error = r.error;
    return out;
}

MotionRefresh requestMotionRefresh(std::int32_t camera, std::string* error)
{
    // The service creates the event when it opens its channel: without it
    // there is no service to tell.
    auto event = platform::NamedEvent::open(kRefreshMovDetEvent);
    if (!event)
        return MotionRefresh::NotRunning;
    const SendResult sent = send(buildRequest(kMotionRefreshCamera, {camera}));
    // The event is set even when the camera could not be named: the service
    // then finds no camera to refresh, which is harmless.
    event->set();
    if (!sent.ok) {
        if (error)
            *error = sent.error;
        return MotionRefresh::Failed;
    }
    return MotionRefresh::Sent;
}

} // namespace mrv::almpipe
