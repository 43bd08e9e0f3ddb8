#pragma once
// The statement batch of the remote command channel: a list of statements
// that the publishing service runs in one transaction, all or none (the
// remote form of a record write with its child rows).
//
// Request payload (scrambled like every payload): int32 count, then per
// statement int32 length and its ANSI text. Reply: int32 0 when every
// statement ran and the transaction was committed; otherwise int32 -1 and
// int32 index of the statement that failed (-1 when the batch itself was
// malformed or the transaction could not be begun or committed), and nothing
// of the batch stays.
#include <QByteArray>
#include <QStringList>

#include <cstdint>

namespace mrv::brennix::StatementBatch {

inline constexpr std::int32_t kCommand = 1100;

// The payload of a list of statements (before scrambling).
QByteArray encode(const QStringList& statements);
// The statements of a payload; false when it is malformed.
bool decode(const QByteArray& payload, QStringList* statements);

} // namespace mrv::brennix::StatementBatch
