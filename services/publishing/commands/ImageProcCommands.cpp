// Commands 34 to 36: image-processing sessions. A remote player runs an
// analysis filter of the decoder (motion detection, for instance) on a
// recording kept here: 34 makes a decoder session with the filter and
// answers its instance number, 36 gives it the time of the next frame, and
// the frames go through command 32 with frame type 254, which answers the
// filter's metadata; 35 ends the session. Replies are not scrambled.
#include "Commands.h"
#include "ServiceContext.h"

namespace mrv::lindqvar {
namespace {

void handleImageProcInitialize(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(0);
    const auto payload = payloadBytes(request);
    if (!payload || payload->size() < 6)
        return;
    auto decoder = std::make_unique<C_MPEG4Dec>();
    decoder->setId(-1);
    decoder->AddFilter(valueAt<qint16>(*payload, 0), payload->mid(2));
    TranscodeSessions& sessions = context.sessions();
    const std::int32_t instance = sessions.newImageProcInstance();
    if (sessions.DecoderSessions.add(request.connection, request.peerAddress, TranscodeSessions::imageProcKey(instance), std::move(decoder)))
        reply.data = int32Bytes(instance);
}

void handleImageProcFinalize(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(0);
    const auto payload = payloadBytes(request);
    if (payload && payload->size() >= 4)
        context.sessions().removeImageProc(valueAt<qint32>(*payload, 0));
}

void handleImageProcSetTimeStamp(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(0);
    const auto payload = payloadBytes(request);
    if (!payload || payload->size() < 12)
        return;
    const QString key = TranscodeSessions::imageProcKey(valueAt<qint32>(*payload, 0));
    if (C_MPEG4Dec* decoder = context.sessions().DecoderSessions.find(request.connection, key))
        decoder->SetTimeStamp(valueAt<qint32>(*payload, 4), valueAt<qint32>(*payload, 8));
}

const CommandRegistrar imageProcCommands{{
    {34, FileMark::Clear, &handleImageProcInitialize},
    {35, FileMark::Clear, &handleImageProcFinalize},
    {36, FileMark::Clear, &handleImageProcSetTimeStamp},
}};

} // namespace
} // namespace mrv::lindqvar
