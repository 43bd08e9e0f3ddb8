#pragma once
// Recordings whose process ended without closing them (killed, out of
// memory, a crash or a power cut): their recs rows keep no frames, no end
// time and no duration, so players show them as never ending and the
// retention tool never expires them. Their files hold what the writer had
// put on disk, which the recording reader rebuilds; closing such a row
// writes what a clean stop would have written, read from those files.
//
// The recording service does it at its start, before it records, and
// `mrvtool rec close-open` for an installation whose service does not run.
#include <QString>

#include <cstdint>
#include <set>
#include <vector>

namespace mrv::recording {

// hours << 16 | minutes << 8 | seconds of the whole seconds from `start` to
// `end` (day numbers of one time base), 0 when the end is not after the
// start: the recs duration.
std::int64_t PackedDuration(double start, double end);

struct InterruptedRecording {
    enum class Outcome {
        Closed, // frames, end time and duration written from its files
        Kept,   // its files are gone or cannot be read; the row stays open
        Held,   // another running process has the recording open: left alone
    };
    std::int32_t id = -1;
    QString base; // the recording's local base path (no login, no extension)
    Outcome outcome = Outcome::Kept;
    std::int32_t frames = 0;
    double end = 0;     // the end time written, as stored (negative for UTC)
    QString why;        // Kept: what failed
    // The line that tells a person what happened to the row.
    QString text() const;
};

// What a caller that must not wait (a service on its event loop) keeps
// between tries: whether the open rows were read, and which of them the
// database was too busy to take the update of.
struct InterruptedRetry {
    bool rowsRead = false;
    std::set<std::int32_t> waiting;
    bool pending() const { return !rowsRead || !waiting.empty(); }
};

// Closes every recs row left open (end time NULL or 0) on the open
// QSqlDatabase `connection`, except those whose recording another running
// process holds open. Gives one entry per open row, in id order.
//
// Without `retry` every statement waits, sleeping, while another program
// keeps the database busy (at most StatementRetry::kGiveUpMs each), for a
// tool that has nothing else to do. With `retry` each is tried once; rows the
// database did not take are not in the result but in retry->waiting, and the
// next call with the same `retry` takes those rows only (never the rows that
// the caller's own recordings opened meanwhile), until retry->pending() is
// false.
std::vector<InterruptedRecording> CloseInterruptedRecordings(const QString& connection,
                                                             InterruptedRetry* retry = nullptr);

} // namespace mrv::recording
