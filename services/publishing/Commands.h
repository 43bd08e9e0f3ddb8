#pragma once
// The command table of the remote command channel. Each command group is one
// source file under commands/ that registers its handlers:
//
//   const CommandRegistrar dbCommands{{
//       {0, FileMark::Clear, &handleQueryRows},
//       {1, FileMark::Clear, &handleExecuteSql},
//   }};
//
// A handler gets the request payload exactly as it arrived (still
// scrambled; it decodes what it reads) and fills the reply.
#include "database/SqlConnection.h"
#include "util/LittleEndian.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace mrv::lindqvar {

class ServiceContext;

// What a command does to the connection's file mark, which keeps a
// connection with an open file alive for an hour instead of 30 s.
enum class FileMark { Clear, Keep, SetFromOpen };

struct Request {
    std::int32_t code = 0;
    QByteArray payload;
    QString peerAddress;        // dotted IPv4 text of the client
    std::uint64_t connection = 0; // the connection's identity (owner of its files)
};

struct Reply {
    QByteArray data;
    std::optional<std::int32_t> openedFile; // the slot a file-open command opened
    bool loginRefused = false;              // a login command refused the user's password
};

using Handler = void (*)(ServiceContext&, const Request&, Reply&);

// What a command that runs a client's statements works with, on a worker
// thread (SqlWorkers): the worker's own restricted connection, or none with
// the reason when the statement was not taken.
struct SqlSession {
    mrv::brennix::SqlConnection* connection = nullptr;
    QString refusal;
};
using SqlHandler = void (*)(SqlSession&, const Request&, Reply&);

struct CommandEntry {
    std::int32_t code;
    FileMark mark;
    Handler handler;
    // A login command: its refusals slow the source down as wrong channel
    // passwords do, for this command.
    bool checksLogins = false;
    // A command that runs the client's statements: `handler` is null and
    // this runs off the service's thread instead.
    SqlHandler sql = nullptr;
};

class CommandRegistrar {
public:
    CommandRegistrar(std::initializer_list<CommandEntry> commands);
};

// The registered command of a code, or null.
const CommandEntry* findCommand(std::int32_t code);

// Little-endian values of payloads and replies (util/LittleEndian.h).
inline QByteArray int32Bytes(std::int32_t value) { return brennix::le::bytes<qint32>(value); }
inline QByteArray int16Bytes(std::int16_t value) { return brennix::le::bytes<qint16>(value); }
inline std::int32_t readInt32(const QByteArray& bytes, qsizetype offset) { return brennix::le::get<qint32>(bytes, offset); }
inline std::int16_t readInt16(const QByteArray& bytes, qsizetype offset) { return brennix::le::get<qint16>(bytes, offset); }
// The value at `offset`, or 0 when the bytes end before it.
template <typename T> T valueAt(const QByteArray& bytes, qsizetype offset)
{
    T value{};
    brennix::le::take<T>(bytes, offset, value);
    return value;
}

// The unscrambled payload; nullopt when it cannot be unscrambled.
std::optional<QByteArray> payloadBytes(const Request& request);
// The unscrambled payload as text, one character per byte; nullopt when it
// cannot be unscrambled.
std::optional<QString> payloadText(const Request& request);
// A text as the system code page's bytes, scrambled for the reply.
QByteArray scrambledText(const QString& text);

} // namespace mrv::lindqvar
