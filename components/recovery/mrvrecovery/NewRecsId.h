#pragma once
// Writes a new recs row: the id is max(id) + 1 read inside the write
// transaction that inserts the row, so no other writer can take it between
// the read and the insert; a transaction that still fails on a taken id or
// a busy database is tried again, a few times, half a second apart.
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace mrv::brennix {
class C_DBConnection;
class WriteTransaction;
}

namespace mrv::recovery {

// `write` runs the statements of the row with its id; the id written, or
// no value (with the reason in *error).
std::optional<std::int32_t> WriteWithNewRecsId(brennix::C_DBConnection& conn,
                                               const std::function<void(brennix::WriteTransaction&, std::int32_t)>& write,
                                               QString* error);

} // namespace mrv::recovery
