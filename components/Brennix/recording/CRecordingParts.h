#pragma once
// What the parts of CRecording share: the byte layout of the files' records
// and the time arithmetic the loading, the frame index and the audio use.
// Private to components/Brennix/recording.
#include "files/C_File.h"
#include "recording/RecordTypes.h"

#include <QByteArray>

#include <cstdint>
#include <cstring>
#include <optional>

namespace mrv::brennix::recording_parts {

inline constexpr std::int64_t kMsTicks = 10000;

// Not inlined: the compiler cannot see which buffer a pointer comes from and
// would warn about Qt's shared empty array.
template <typename T>
[[gnu::noinline]] T le(const char* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// The whole file, or nothing when it cannot be read.
inline std::optional<QByteArray> readAll(C_File& f)
{
    const std::int32_t n = f.FileLOF();
    if (n < 0)
        return std::nullopt;
    QByteArray buf(n, '\0');
    if (n > 0 && f.FileGetAt(1, buf) != n)
        return std::nullopt;
    return buf;
}

inline IndexEntry parseEntry(const char* p)
{
    IndexEntry e;
    std::memcpy(&e, p, sizeof e);
    return e;
}

// "yyyymmddhhnnss" as the FILETIME of that wall-clock time.
std::optional<std::int64_t> digitsToFileTime(const char* d);

inline std::int64_t nearest(double v) { return roundHalfEven(v); }

// True when `later` lies more than `limit` ticks after `earlier`. Both times
// come from the files, so their difference need not fit in 64 bits.
inline bool moreThanAfter(std::int64_t later, std::int64_t earlier, std::int64_t limit)
{
    std::int64_t gap = 0;
    return later > earlier && (__builtin_sub_overflow(later, earlier, &gap) || gap > limit);
}

} // namespace mrv::brennix::recording_parts
