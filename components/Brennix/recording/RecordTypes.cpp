#include "recording/RecordTypes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace mrv::brennix {

std::string sectionExtension(SectionFile kind, int section, int track)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05d", section);
    char trackDigits[16];
    std::snprintf(trackDigits, sizeof trackDigits, "%03d", track);
    const bool first = section == 0;
    switch (kind) {
    case SectionFile::Index: return first ? "hhh" : std::string("h") + digits;
    case SectionFile::Data: return first ? "dat" : std::string("d") + digits;
    case SectionFile::Audio: return first ? "aud" : std::string("a") + digits;
    case SectionFile::MetaIndex: return std::string(trackDigits) + (first ? ".nnn" : std::string(".n") + digits);
    case SectionFile::MetaData: return std::string(trackDigits) + (first ? ".mtd" : std::string(".m") + digits);
    case SectionFile::TextIndex: return first ? "lll" : std::string("l") + digits;
    case SectionFile::TextData: return first ? "tex" : std::string("t") + digits;
    }
    return {};
}

std::string sectionPath(const std::string& base, SectionFile kind, int section, int track)
{
    return base + "." + sectionExtension(kind, section, track);
}

std::string lastPathComponent(const std::string& path)
{
    const auto p = path.find_last_of("/\\");
    return p == std::string::npos ? path : path.substr(p + 1);
}

std::string recordingMutexName(const std::string& base)
{
    return "Global\\" + lastPathComponent(base) + "Mutex";
}

std::int64_t roundHalfEven(double value)
{
    return static_cast<std::int64_t>(std::nearbyint(value)); // default rounding mode: to nearest, ties to even
}

std::int32_t framesOnDisk(std::int32_t upTo, std::int64_t dataLength, std::int32_t firstPosition,
                          const std::function<bool(std::int32_t from, std::int32_t count, char* out)>& read,
                          IndexEntry& last)
{
    // The last entry is looked at alone first: it is a frame in every
    // section whose writes all succeeded. Going back, entries come a chunk
    // at a time.
    constexpr std::int32_t kChunk = 256;
    std::vector<char> buf;
    std::int32_t n = 1;
    for (std::int32_t k = upTo; k > 0; k -= n, n = std::min(k, kChunk)) {
        n = std::min(n, k);
        buf.resize(static_cast<std::size_t>(n) * sizeof(IndexEntry));
        if (!read(k - n, n, buf.data()))
            return -1;
        for (std::int32_t j = n - 1; j >= 0; --j) {
            IndexEntry e;
            std::memcpy(&e, buf.data() + static_cast<std::size_t>(j) * sizeof e, sizeof e);
            if (e.time != 0 && e.position >= firstPosition &&
                static_cast<std::int64_t>(e.position) + e.size() - 1 <= dataLength) {
                last = e;
                return k - n + j + 1;
            }
        }
    }
    return 0;
}

} // namespace mrv::brennix
