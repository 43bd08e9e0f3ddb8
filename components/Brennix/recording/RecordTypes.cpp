#include "recording/RecordTypes.h"

#include <cmath>
#include <cstdio>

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

} // namespace mrv::brennix
