// Commands 2 to 9 and 15: byte-level access to files of this machine through
// the table of open files. Files are opened, created and read only inside
// the installation folder and the recording folders; a slot is usable only
// by the connection that opened it. Positions are 1-based. Replies are not
// scrambled.
#include "Commands.h"
#include "ServiceContext.h"

#include "channel/modCodec.h"
#include "files/C_File.h"
#include "util/modMRVStrConv.h"

#include <algorithm>

namespace mrv::lindqvar {
namespace {

namespace conv = mrv::brennix::modMRVStrConv;

// The client library's open modes are the file's.
constexpr bool sameMode(std::int32_t file, std::int32_t library) { return file == library; }
static_assert(sameMode(OM_REPLACE, brennix::OM_REPLACE) && sameMode(OM_WRITE, brennix::OM_WRITE) &&
              sameMode(OM_READ, brennix::OM_READ) && sameMode(OM_INPUT, brennix::OM_INPUT) &&
              sameMode(OM_BINARY, brennix::OM_BINARY));

std::optional<QByteArray> payloadOf(const Request& request)
{
    return payloadBytes(request);
}

void handleFileOpen(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(-1);
    const auto payload = payloadOf(request);
    if (!payload || payload->size() < 4)
        return;
    const qsizetype zero = payload->indexOf('\0');
    if (zero < 0 || zero + 1 >= payload->size())
        return;
    const QString path = conv::ConvertString(payload->left(zero), conv::vbUnicode).toString();
    const std::int32_t mode = brennix::C_File::OpenModeOf(static_cast<std::uint8_t>(payload->at(zero + 1)));
    if (mode == 0)
        return; // an access byte no client sends: nothing opened, no slot marked
    QString reason;
    const PathGuard guard = context.pathGuard();
    auto confined = guard.confine(path, PathGuard::Kind::File, &reason);
    if (confined && (mode & OM_WRITE) && !guard.writable(confined->path())) {
        confined.reset();
        reason = QStringLiteral("the file holds settings of the installation");
    }
    if (!confined) {
        context.log().WriteLog(0, QStringLiteral("Command2: refused to open %1 for %2: %3")
                                      .arg(path, request.peerAddress, reason), 0);
        return;
    }
    const std::int32_t slot = context.files().NewFileSlot(request.connection);
    if (slot < 0)
        return;
    if (!context.files().open(slot, confined->folder(), confined->name(), mode))
        return;
    reply.data = int32Bytes(slot);
    reply.openedFile = slot;
}

// The open file named by the first two payload bytes, for this connection.
ServiceFile* fileOf(ServiceContext& context, const Request& request, const QByteArray& payload)
{
    if (payload.size() < 2)
        return nullptr;
    return context.files().file(readInt16(payload, 0), request.connection);
}

void handleFileClose(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(-1);
    const auto payload = payloadOf(request);
    if (!payload || payload->size() != 2)
        return;
    const std::int16_t slot = readInt16(*payload, 0);
    if (!context.files().close(slot, request.connection))
        return;
    // The re-encoding sessions of the slot end with its file.
    context.sessions().removeSlot(slot);
    reply.data = int32Bytes(0);
}

void handleFileLength(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(-1);
    const auto payload = payloadOf(request);
    if (!payload || payload->size() != 2)
        return;
    if (ServiceFile* file = fileOf(context, request, *payload))
        if (const auto length = file->length())
            reply.data = int32Bytes(static_cast<std::int32_t>(*length));
}

void handleFileSeek(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(-1);
    const auto payload = payloadOf(request);
    if (!payload || payload->size() != 6)
        return;
    ServiceFile* file = fileOf(context, request, *payload);
    const std::int32_t position = readInt32(*payload, 2);
    const auto length = file ? file->length() : std::nullopt;
    if (!length || position < 1 || *length < position)
        return;
    file->seek(position);
    reply.data = int32Bytes(position);
}

// Reads min(count, the service's cap, bytes left) at the file's position:
// int32 n and the bytes. A count beyond the cap gets the first part; the
// client asks for the rest from where the reply ended.
void readAtPosition(ServiceContext& context, ServiceFile& file, std::int32_t count, Reply& reply)
{
    const auto length = file.length();
    if (!length)
        return;
    const std::int64_t n =
        std::min<std::int64_t>({count, context.sessions().maxCount(), *length - file.position() + 1});
    if (n <= 0)
        return;
    const auto bytes = file.read(n);
    if (!bytes)
        return;
    reply.data = int32Bytes(static_cast<std::int32_t>(bytes->size()));
    reply.data.append(bytes->data(), static_cast<qsizetype>(bytes->size()));
}

void handleFileRead(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(-1);
    const auto payload = payloadOf(request);
    if (!payload || payload->size() != 6)
        return;
    if (ServiceFile* file = fileOf(context, request, *payload))
        readAtPosition(context, *file, readInt32(*payload, 2), reply);
}

void handleFileReadAt(ServiceContext& context, const Request& request, Reply& reply)
{
    reply.data = int32Bytes(-1);
    const auto payload = payloadOf(request);
    if (!payload || payload->size() != 10)
        return;
    ServiceFile* file = fileOf(context, request, *payload);
    const std::int32_t position = readInt32(*payload, 6);
    if (!file || position < 1)
        return;
    file->seek(position);
    readAtPosition(context, *file, readInt32(*payload, 2), reply);
}

void handleFileReadLine(ServiceContext& context, const Request& request, Reply& reply)
{
    const auto payload = payloadOf(request);
    if (!payload || payload->size() != 2)
        return;
    if (ServiceFile* file = fileOf(context, request, *payload))
        if (const auto line = file->readLine(static_cast<std::size_t>(context.sessions().maxCount())))
            reply.data = QByteArray(line->data(), static_cast<qsizetype>(line->size()));
}

void handleFileEOF(ServiceContext& context, const Request& request, Reply& reply)
{
    const auto payload = payloadOf(request);
    if (!payload)
        return;
    ServiceFile* file = fileOf(context, request, *payload);
    const auto length = file ? file->length() : std::nullopt;
    if (length)
        reply.data = int16Bytes(file->position() > *length ? 1 : 0);
}

void handleFileWrite(ServiceContext& context, const Request& request, Reply& reply)
{
    const auto payload = payloadOf(request);
    if (!payload || payload->size() < 6)
        return;
    ServiceFile* file = fileOf(context, request, *payload);
    const std::int32_t count = readInt32(*payload, 2);
    if (!file || count <= 0 || count > payload->size() - 6)
        return;
    if (file->write(payload->constData() + 6, count))
        reply.data = int32Bytes(0);
}

const CommandRegistrar fileCommands{{
    {2, FileMark::SetFromOpen, &handleFileOpen},
    {3, FileMark::Keep, &handleFileClose},
    {4, FileMark::Keep, &handleFileLength},
    {5, FileMark::Keep, &handleFileSeek},
    {6, FileMark::Keep, &handleFileRead},
    {7, FileMark::Keep, &handleFileReadAt},
    {8, FileMark::Keep, &handleFileReadLine},
    {9, FileMark::Keep, &handleFileEOF},
    {15, FileMark::Clear, &handleFileWrite},
}};

} // namespace
} // namespace mrv::lindqvar
