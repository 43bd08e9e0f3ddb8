#pragma once
// In-memory forms of the typed records of a recording file set and the names
// of its files. The on-disk layouts (packed, little-endian) are written and
// read field by field by CStennard.
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace mrv::brennix {

// A frame or entry total changed by a count, both read from a descriptor:
// a damaged one must not make the sum overflow, so it wraps as the stored
// 32-bit total would.
inline std::int32_t countAdded(std::int32_t total, std::int32_t count)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(total) + static_cast<std::uint32_t>(count));
}
inline std::int32_t countTaken(std::int32_t total, std::int32_t count)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(total) - static_cast<std::uint32_t>(count));
}

// Video format codes of a recording.
enum VideoFormat : std::uint8_t {
    VF_JPEG = 0,
    VF_MPEG4 = 1,
    VF_H263 = 2,
    VF_H264 = 3,
    VF_MXPEG = 4,
    VF_H265 = 5,
};

inline bool hasConfigFrame(int videoFormat)
{
    return videoFormat == VF_MPEG4 || videoFormat == VF_H264 || videoFormat == VF_H265;
}

inline constexpr int kCameraNameChars = 126;
inline constexpr std::int32_t kDscHeaderBytes = 154;
inline constexpr std::int32_t kDscItemBytes = 26;
inline constexpr std::int32_t kAdsHeaderBytes = 10;
inline constexpr std::int32_t kAdsItemBytes = 10;
inline constexpr std::int32_t kMetaDataHeaderBytes = 28;
inline constexpr std::int32_t kTrackItemBytes = 28;
inline constexpr std::int32_t kTextHeaderBytes = 24;
inline constexpr std::int32_t kIndexEntryBytes = 16;
inline constexpr std::int32_t kSyncRecordBytes = 16;
inline constexpr int kSectionNumbers = 32000; // section numbers wrap from 31999 to 0

// Descriptor header (file .dsc).
struct DscHeader {
    QString name = QString(kCameraNameChars, QLatin1Char(' ')); // always 126 characters
    std::uint8_t timeBase = 0;                                   // 1 = UTC
    std::uint8_t videoFormat = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::uint8_t fpsValue = 0;
    std::uint8_t fpsUnit = 0; // 's', 'm' or 'h'
    std::int32_t totalFrames = 0;
    std::int32_t sectionCount = 0;

    // Left-aligned, blank-padded and cut to 126 characters.
    void setName(const QString& cameraName);
};

// Section item of the descriptor.
struct DscItem {
    std::int16_t section = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int32_t frameCount = 0;
    std::int32_t dataLength = 0;
};

// Audio descriptor header (file .ads).
struct AdsHeader {
    std::int32_t audioFormat = 0;
    std::int32_t startMs = 0;
    std::int16_t itemCount = 0;
};

struct AdsItem {
    std::int16_t section = 0;
    std::int32_t startOffset = 0; // ms
    std::int32_t sampleCount = 0;
};

// Metadata track descriptor header (file .NNN.mds).
struct MetaDataDscHeader {
    std::int32_t trackType = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int32_t total = 0;
    std::int32_t itemCount = 0;
};

// Text track descriptor header (file .tes).
struct TextDscHeader {
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int32_t total = 0;
    std::int32_t itemCount = 0;
};

// Section item of a metadata or text track.
struct TrackDscItem {
    std::int32_t section = 0;
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::int32_t entryCount = 0;
    std::int32_t byteCount = 0;
};

// Frame, metadata and text index entry: 16 bytes written raw.
#pragma pack(push, 1)
struct IndexEntry {
    std::int64_t time = 0;
    std::int32_t position = 1; // 1-based position in the data file
    std::int32_t sizeWord = 0; // bits 0-23 length, 24-31 frame type
    std::int32_t size() const { return sizeWord & 0xFFFFFF; }
    int frameType() const { return static_cast<std::uint32_t>(sizeWord) >> 24; }
};
// Audio resynchronisation record (.syn): 16 bytes written raw.
struct SyncRecord {
    std::int32_t section = 0;
    std::int64_t time = 0;
    std::int32_t sample = 0; // 1-based sample of the section's audio data file
};
#pragma pack(pop)
static_assert(sizeof(IndexEntry) == 16 && sizeof(SyncRecord) == 16);

// Kinds of section files.
enum class SectionFile { Index = 0, Data = 1, Audio = 2, MetaIndex = 3, MetaData = 4, TextIndex = 5, TextData = 6 };

// Extension of a section file ("hhh", "h00012", "000.nnn", "000.n00012" ...),
// empty for an unknown kind.
std::string sectionExtension(SectionFile kind, int section, int track = 0);
// base + "." + extension.
std::string sectionPath(const std::string& base, SectionFile kind, int section, int track = 0);

// The text after the last path separator ('/' or '\').
std::string lastPathComponent(const std::string& path);
// Name of the lock mutex of the recording with this base path.
std::string recordingMutexName(const std::string& base);

// Rounds to the nearest integer, halves to even.
std::int64_t roundHalfEven(double value);

// Of the first `upTo` entries of a section's frame index, the number up to
// the last frame whose record lies wholly in a data file of `dataLength`
// bytes, at `firstPosition` or behind (`last` gets its entry): entries never
// written (time 0) and those whose bytes did not reach the data file are no
// frames. `read` fills `out` with `count` entries from 0-based entry `from`
// and says whether it could. -1 when the index cannot be read.
std::int32_t framesOnDisk(std::int32_t upTo, std::int64_t dataLength, std::int32_t firstPosition,
                          const std::function<bool(std::int32_t from, std::int32_t count, char* out)>& read,
                          IndexEntry& last);

} // namespace mrv::brennix
