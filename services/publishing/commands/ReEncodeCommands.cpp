// Commands 26 to 29, 32 and 33: frames of recordings that a client opened
// with command 2, read at a position and answered re-encoded (smaller, at a
// lower rate, as JPEG, MPEG-4 or H.264), and the index record of a time.
// The decoders and encoders live on between requests as sessions of the
// connection (transcode/TranscodeSessions.h). Replies are not scrambled;
// every failure answers int32 -1 (command 29: -1 and 16 zero bytes).
#include "Commands.h"
#include "ServiceContext.h"
#include "mrv/jpeg/mIntelJPEGLibrary.h"
#include "transcode/modTranscode.h"

#include <algorithm>
#include <limits>

namespace mrv::lindqvar {
namespace {

namespace tc = modTranscode;
using mrv::jpeg::ReCompressJPEG;

enum class SourceFormat { JPEG, MPEG4, H264 };

constexpr std::int32_t kConfigPosition = 5; // where a recording keeps its stream headers

void answer(Reply& reply, const QByteArray& bytes)
{
    reply.data = int32Bytes(static_cast<std::int32_t>(bytes.size())) + bytes;
}

// Reads min(count, the service's cap, bytes left) at the file's position.
std::optional<QByteArray> readHere(ServiceContext& context, ServiceFile& file, std::int32_t count)
{
    const auto length = file.length();
    if (!length)
        return std::nullopt;
    const std::int64_t n =
        std::min<std::int64_t>({count, context.sessions().maxCount(), *length - file.position() + 1});
    if (n <= 0)
        return std::nullopt;
    const auto bytes = file.read(n);
    if (!bytes || bytes->empty())
        return std::nullopt;
    return QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size()));
}

std::optional<QByteArray> readAt(ServiceContext& context, ServiceFile& file, std::int32_t position,
                                 std::int32_t count)
{
    if (position < 1)
        return std::nullopt;
    file.seek(position);
    return readHere(context, file, count);
}

SourceFormat formatOf(const QByteArray& frame)
{
    if (frame.size() >= 3 && frame[0] == 0 && frame[1] == 0)
        return frame[2] == 1 ? SourceFormat::MPEG4 : frame[2] == 0 ? SourceFormat::H264 : SourceFormat::JPEG;
    return SourceFormat::JPEG;
}

// The header of commands 32 and 33.
struct FrameRequest {
    std::int16_t slot = 0;
    std::int32_t count = 0;
    std::int32_t position = 0;
    std::uint8_t scale = 0;
    std::uint8_t quality = 0;
    std::uint8_t frameType = 0;
    std::int32_t instance = 0;

    static constexpr qsizetype kSize = 17;
    static FrameRequest read(const QByteArray& p)
    {
        return {valueAt<qint16>(p, 0), valueAt<qint32>(p, 2), valueAt<qint32>(p, 6), valueAt<quint8>(p, 10),
                valueAt<quint8>(p, 11), valueAt<quint8>(p, 12), valueAt<qint32>(p, 13)};
    }
    QString key() const
    {
        return frameType == tc::kFrameImageProc ? TranscodeSessions::imageProcKey(instance)
                                                : TranscodeSessions::encKey(instance);
    }
};

// The session's decoder, tied to the slot (image-processing frames leave it
// to no slot, so that closing a file does not end the session).
C_MPEG4Dec* decoderSession(ServiceContext& context, const Request& request, const QString& key, std::int16_t slot,
                           std::uint8_t frameType)
{
    const std::int32_t id = frameType == tc::kFrameImageProc ? -1 : slot;
    C_MPEG4Dec* decoder = context.sessions().DecoderSessions.findOrAdd(request.connection, request.peerAddress, key);
    if (decoder)
        decoder->setId(id);
    return decoder;
}

// Reads the frame, applies the configuration-frame rule (an MPEG-4 or H.264
// frame at position 5 is the stream's configuration) and runs the routine of
// its format; nullopt on any failure. A decode-only read (command 33's
// earlier frames) only moves the decoder on.
std::optional<QByteArray> transcodeAt(ServiceContext& context, const Request& request, ServiceFile& file,
                                      const FrameRequest& header, std::int32_t position, std::int32_t count,
                                      bool decodeOnly)
{
    const auto frame = readAt(context, file, position, count);
    if (!frame)
        return std::nullopt;
    const SourceFormat format = formatOf(*frame);
    std::uint8_t frameType = decodeOnly ? tc::kFrameDecodeOnly : header.frameType;
    if (format != SourceFormat::JPEG && position == kConfigPosition)
        frameType = tc::kFrameConfig;
    const QString key = header.key();
    C_MPEG4Dec* session = decoderSession(context, request, key, header.slot, frameType);
    C_H264Enc* encoder = context.sessions().H264EncoderSessions.find(request.connection, key);
    if (session == nullptr || encoder == nullptr)
        return std::nullopt;
    C_MPEG4Dec& decoder = *session;
    const std::int32_t capacity =
        static_cast<std::int32_t>(std::min<std::int64_t>(100LL * frame->size(), std::numeric_limits<std::int32_t>::max()));
    QByteArray out;
    bool ok = false;
    switch (format) {
    case SourceFormat::MPEG4:
        ok = tc::TranscodeMPEG4ToH264(*frame, out, capacity, decoder, *encoder, header.scale, header.quality, frameType);
        break;
    case SourceFormat::H264:
        ok = tc::TranscodeH264ToH264(*frame, out, capacity, decoder, *encoder, header.scale, header.quality, frameType);
        break;
    case SourceFormat::JPEG:
        ok = tc::TranscodeJPEGToH264(*frame, out, capacity, decoder, *encoder, header.scale, header.quality, frameType);
        break;
    }
    if (!ok && !decoder.refusal().isEmpty())
        context.log().LogError(1049, QStringLiteral("Command%1: %2").arg(request.code).arg(decoder.refusal()));
    return ok ? std::optional<QByteArray>(out) : std::nullopt;
}

void handleFileRead2(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(-1);
    const auto payload = payloadBytes(request);
    if (!payload || payload->size() != 6)
        return;
    if (ServiceFile* file = context.files().file(valueAt<qint16>(*payload, 0), request.connection))
        if (const auto bytes = readHere(context, *file, valueAt<qint32>(*payload, 2)))
            answer(reply, *bytes);
}

// Commands 27 and 28: the JPEG frame the request names, read from the slot's
// file, with the request's scale and quality.
struct JpegRequest {
    std::int16_t slot = 0;
    QByteArray frame;
    std::uint8_t scale = 0;
    std::uint8_t quality = 0;
};

// `beforeRead` runs once the payload and the slot are known to be good.
template <typename F>
std::optional<JpegRequest> readJpegRequest(ServiceContext& context, const Request& request, F beforeRead)
{
    const auto payload = payloadBytes(request);
    if (!payload || payload->size() != 12)
        return std::nullopt;
    const std::int16_t slot = valueAt<qint16>(*payload, 0);
    ServiceFile* file = context.files().file(slot, request.connection);
    if (file == nullptr)
        return std::nullopt;
    beforeRead(slot);
    auto frame = readAt(context, *file, valueAt<qint32>(*payload, 6), valueAt<qint32>(*payload, 2));
    if (!frame)
        return std::nullopt;
    return JpegRequest{slot, *frame, valueAt<quint8>(*payload, 10), valueAt<quint8>(*payload, 11)};
}

void handleGetAtReEncodeJPEG(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(-1);
    auto jpeg = readJpegRequest(context, request, [&](std::int16_t slot) {
        context.sessions().Mpeg4EncoderSessions.remove(request.connection, TranscodeSessions::encKey(slot));
    });
    if (!jpeg)
        return;
    auto length = static_cast<std::int32_t>(jpeg->frame.size());
    auto* bytes = reinterpret_cast<std::uint8_t*>(jpeg->frame.data());
    if (!ReCompressJPEG(bytes, length, bytes, length, jpeg->scale, jpeg->quality))
        return;
    jpeg->frame.truncate(length);
    answer(reply, jpeg->frame);
}

void handleGetAtReEncodeMPEG4(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(-1);
    C_MPEG4Enc* encoder = nullptr;
    const auto jpeg = readJpegRequest(context, request, [&](std::int16_t slot) {
        encoder = context.sessions().Mpeg4EncoderSessions.findOrAdd(request.connection, request.peerAddress, TranscodeSessions::encKey(slot));
        if (encoder)
            encoder->id = slot;
    });
    if (!jpeg || encoder == nullptr)
        return;
    // The MPEG-4 frame may be no larger than the JPEG it comes from.
    QByteArray out;
    if (tc::TranscodeJPEGToMPEG4(jpeg->frame, out, static_cast<std::int32_t>(jpeg->frame.size()), *encoder,
                                 jpeg->scale, jpeg->quality))
        answer(reply, out);
}

void handleGetFrameIndexByDate(ServiceContext& context, const Request& request, Reply& reply)
{
    constexpr int kRecord = 16;
    reply.data = int32Bytes(-1) + QByteArray(kRecord, '\0');
    const auto payload = payloadBytes(request);
    if (!payload || payload->size() != 10)
        return;
    ServiceFile* file = context.files().file(valueAt<qint16>(*payload, 0), request.connection);
    const auto length = file ? file->length() : std::nullopt;
    if (!length)
        return;
    const qint64 target = valueAt<qint64>(*payload, 2);
    // Whole records only: a record being appended is not searched yet.
    const std::int64_t records = *length / kRecord;
    if (records == 0 || records > std::numeric_limits<std::int32_t>::max())
        return;
    const auto record = [&](std::int64_t k) -> std::optional<std::string> {
        file->seek((k - 1) * kRecord + 1);
        auto bytes = file->read(kRecord);
        if (!bytes || bytes->size() != kRecord)
            return std::nullopt;
        return bytes;
    };
    // The first record whose time is not earlier than the target, or the
    // last one when all are earlier.
    std::int64_t lo = 1, hi = records;
    while (lo < hi) {
        const std::int64_t mid = (lo + hi) / 2;
        const auto bytes = record(mid);
        if (!bytes)
            return;
        const qint64 key = valueAt<qint64>(QByteArray::fromRawData(bytes->data(), kRecord), 0);
        if (key == target) {
            lo = mid;
            break;
        }
        if (key > target)
            hi = mid;
        else
            lo = mid + 1;
    }
    const auto found = record(lo);
    if (!found)
        return;
    reply.data = int32Bytes(static_cast<std::int32_t>(lo)) + QByteArray(found->data(), kRecord);
}

// Command 32 on an unscrambled payload.
void reEncode2(ServiceContext& context, const Request& request, const QByteArray& payload, Reply& reply)
{
    reply.data = int32Bytes(-1);
    const FrameRequest header = FrameRequest::read(payload);
    ServiceFile* file = context.files().file(header.slot, request.connection);
    if (file == nullptr)
        return;
    C_H264Enc* encoder = context.sessions().H264EncoderSessions.findOrAdd(request.connection, request.peerAddress, header.key());
    if (!encoder)
        return;
    encoder->id = header.slot;
    if (const auto out = transcodeAt(context, request, *file, header, header.position, header.count, false))
        answer(reply, *out);
}

void handleGetAtReEncode2(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(-1);
    const auto payload = payloadBytes(request);
    if (!payload || payload->size() < FrameRequest::kSize)
        return;
    reEncode2(context, request, *payload, reply);
}

void handleGetAtReEncode2List(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(-1);
    const auto payload = payloadBytes(request);
    if (!payload || payload->size() < FrameRequest::kSize + 4)
        return;
    const FrameRequest header = FrameRequest::read(*payload);
    const std::int32_t n = valueAt<qint32>(*payload, FrameRequest::kSize);
    if (n < 0 || payload->size() < FrameRequest::kSize + 4 + 8LL * n)
        return;
    ServiceFile* file = context.files().file(header.slot, request.connection);
    if (file == nullptr)
        return;
    // The earlier frames only move the decoder on; their pictures are
    // dropped.
    for (std::int32_t i = 0; i < n; ++i) {
        const qsizetype at = FrameRequest::kSize + 4 + 8LL * i;
        if (!transcodeAt(context, request, *file, header, valueAt<qint32>(*payload, at), valueAt<qint32>(*payload, at + 4), true))
            return;
    }
    reEncode2(context, request, *payload, reply);
}

const CommandRegistrar reEncodeCommands{{
    {26, FileMark::Keep, &handleFileRead2},
    {27, FileMark::Keep, &handleGetAtReEncodeJPEG},
    {28, FileMark::Keep, &handleGetAtReEncodeMPEG4},
    {29, FileMark::Keep, &handleGetFrameIndexByDate},
    {32, FileMark::Keep, &handleGetAtReEncode2},
    {33, FileMark::Keep, &handleGetAtReEncode2List},
}};

} // namespace
} // namespace mrv::lindqvar
