// Recordings on demand: a remote client starts a camera's recording on one
// of the service's own recording controls (12 and 22 with the camera's
// stream, 22 with audio; 25 with explicit stream parameters; 37 with one of
// the camera's connection profiles), keeps it alive (38) and stops it (13).
// Every reply is an int32, scrambled: the recording id or -1 for a start,
// 0 for a keep-alive or stop. A payload too short for its fields gets no
// reply (the client's receive time-out reports it).
#include "Commands.h"
#include "ODRecording.h"
#include "ServiceContext.h"

#include "camera/C_DBCam.h"
#include "channel/RemoteChannel.h"
#include "channel/modCodec.h"

#include <optional>

namespace mrv::lindqvar {
namespace {

using mrv::brennix::fromAnsi;
using mrv::brennix::modCodec::Decode;
using mrv::brennix::modCodec::Encode;

// The stable numbers of the start failures written after
// "Error StartRecordingEx ".
constexpr int kErrPayload = 9;   // the payload is too short for its fields
constexpr int kErrNoProfile = 5; // the camera has no such connection profile

std::optional<QByteArray> decoded(const Request& request)
{
    bool ok = false;
    QByteArray bytes = Decode(request.payload, &ok);
    if (!ok)
        return std::nullopt;
    return bytes;
}

// Reads the payload's fields in order; any read past its end marks it short.
class Fields {
public:
    explicit Fields(QByteArray bytes, qsizetype at = 0) : bytes_(std::move(bytes)), at_(at) {}
    bool ok() const { return ok_; }
    std::int32_t int32()
    {
        if (!have(4))
            return 0;
        const std::int32_t v = readInt32(bytes_, at_);
        at_ += 4;
        return v;
    }
    std::uint8_t byte()
    {
        if (!have(1))
            return 0;
        return static_cast<std::uint8_t>(bytes_[at_++]);
    }
    void skip(qsizetype n)
    {
        if (have(n))
            at_ += n;
    }
    // A text behind its int16 length.
    QString text()
    {
        if (!have(2))
            return {};
        const std::int16_t length = readInt16(bytes_, at_);
        at_ += 2;
        if (length < 0 || !have(length)) {
            ok_ = false;
            return {};
        }
        const QString t = fromAnsi(bytes_.mid(at_, length));
        at_ += length;
        return t;
    }

private:
    bool have(qsizetype n)
    {
        if (at_ + n > bytes_.size())
            ok_ = false;
        return ok_;
    }
    QByteArray bytes_;
    qsizetype at_;
    bool ok_ = true;
};

QByteArray int32Reply(std::int32_t value) { return Encode(int32Bytes(value)); }

std::int32_t startRecording(ServiceContext& context, std::int32_t cam, std::uint8_t res, std::uint8_t fr,
                            std::uint8_t comp, bool audio, std::uint8_t streamType, std::uint8_t recType,
                            const QString& description, const QString& path, const QString& audioUrl,
                            bool useDispatcher)
{
    ODRecording* recordings = context.onDemand();
    if (!recordings)
        return -1;
    return recordings->StartRecording(cam, res, fr, comp, audio, streamType, recType, description, path, audioUrl,
                                      useDispatcher);
}

void startFailed(ServiceContext& context, int number)
{
    context.log().LogError(0, QStringLiteral("Error StartRecordingEx %1").arg(number));
}

void started(ServiceContext& context, Reply& reply, std::int32_t recId)
{
    context.log().WriteLog(0, QStringLiteral("RecID=%1").arg(recId), 0);
    reply.data = int32Reply(recId);
}

// 12 and 22: the camera's own stream (type 0), no description or folder.
void startPlain(ServiceContext& context, const Request& request, Reply& reply, bool audio)
{
    const auto bytes = decoded(request);
    if (!bytes)
        return;
    Fields f(*bytes);
    const std::int32_t cam = f.int32();
    const std::uint8_t res = f.byte(), fr = f.byte(), comp = f.byte();
    if (!f.ok())
        return;
    reply.data = int32Reply(startRecording(context, cam, res, fr, comp, audio, 0, 0, {}, {}, {}, false));
}

void HandleStartRecording(ServiceContext& context, const Request& request, Reply& reply)
{
    startPlain(context, request, reply, false);
}

void HandleStartRecordingAudio(ServiceContext& context, const Request& request, Reply& reply)
{
    startPlain(context, request, reply, true);
}

void HandleStopRecording(ServiceContext& context, const Request& request, Reply& reply)
{
    const auto bytes = decoded(request);
    if (!bytes || bytes->size() < 4)
        return;
    ODRecording* recordings = context.onDemand();
    reply.data = int32Reply(recordings ? recordings->StopRecording(readInt32(*bytes, 0)) : 0);
}

void HandleStartRecordingEx(ServiceContext& context, const Request& request, Reply& reply)
{
    const auto bytes = decoded(request);
    if (!bytes)
        return startFailed(context, kErrPayload);
    Fields f(*bytes);
    const std::int32_t cam = f.int32();
    const std::uint8_t res = f.byte(), fr = f.byte(), comp = f.byte();
    const bool audio = f.byte() == 1;
    const std::uint8_t streamType = f.byte(), recType = f.byte();
    f.skip(1);
    const QString description = f.text();
    const QString folder = f.text();
    const QString audioUrl = f.text();
    if (!f.ok())
        return startFailed(context, kErrPayload);
    started(context, reply,
            startRecording(context, cam, res, fr, comp, audio, streamType, recType, description, folder, audioUrl,
                           false));
}

void HandleStartProfileRecording(ServiceContext& context, const Request& request, Reply& reply)
{
    const auto bytes = decoded(request);
    if (!bytes)
        return startFailed(context, kErrPayload);
    Fields f(*bytes);
    const std::int32_t cam = f.int32();
    const std::int32_t profileId = f.int32();
    const bool audio = f.byte() == 1;
    const std::uint8_t recType = f.byte();
    const QString description = f.text();
    const QString folder = f.text();
    const QString audioUrl = f.text();
    if (!f.ok())
        return startFailed(context, kErrPayload);
    mrv::brennix::C_DBCam camera;
    camera.setDBConn(&context.db());
    camera.LoadCamera(static_cast<std::int16_t>(cam));
    const auto profile = camera.CxProfilesCll().find(QStringLiteral("k%1").arg(profileId));
    if (!profile)
        return startFailed(context, kErrNoProfile);
    // The profile's relay flag only reaches the recording control, which
    // streams through the relay service when it is set.
    started(context, reply,
            startRecording(context, cam, profile->Resolution, profile->FrameRate, profile->Compression, audio,
                           profile->StreamType, recType, description, folder, audioUrl, profile->Dispatch));
}

void HandleKeepAliveRecording(ServiceContext& context, const Request& request, Reply& reply)
{
    const auto bytes = decoded(request);
    if (!bytes || bytes->size() < 4)
        return;
    ODRecording* recordings = context.onDemand();
    reply.data = int32Reply(recordings ? recordings->KeepAliveRecording(readInt32(*bytes, 0)) : 0);
}

const CommandRegistrar recordingCommands{{
    {12, FileMark::Clear, &HandleStartRecording},
    {13, FileMark::Clear, &HandleStopRecording},
    {22, FileMark::Clear, &HandleStartRecordingAudio},
    {25, FileMark::Clear, &HandleStartRecordingEx},
    {37, FileMark::Clear, &HandleStartProfileRecording},
    {38, FileMark::Clear, &HandleKeepAliveRecording},
}};

} // namespace
} // namespace mrv::lindqvar
