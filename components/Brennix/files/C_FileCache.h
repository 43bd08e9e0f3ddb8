#pragma once
// The byte ranges of one remote file already fetched, kept in a temporary
// file of the installation's tmp folder at the positions they have in the
// remote file (1-based), with a sorted map of the cached ranges in which
// ranges that overlap or touch are merged. Nothing is dropped until the cache
// ends or is cleared. Failures of the file raise mrv::platform::ComError.
#include "recording/CStennard.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace mrv::brennix {

class C_FileCache {
public:
    struct Segment {
        std::int32_t start = 0;  // 1-based
        std::int32_t length = 0;
        std::int32_t end() const { return start + length; } // first position behind it
        bool operator==(const Segment&) const = default;
    };

    C_FileCache() = default;
    ~C_FileCache();
    C_FileCache(const C_FileCache&) = delete;
    C_FileCache& operator=(const C_FileCache&) = delete;

    // Empties the map and creates a new cache file; returns 1. A file
    // expected to be large holes no disk space (files here are sparse).
    std::int32_t StartFileCache(std::int32_t p_FileLen = 0);
    // Closes and deletes the cache file and empties the map.
    void EndFileCache();
    // Writes the bytes behind the last bytes written, or at p_Pos.
    void CacheFileSegment(const QByteArray& p_Buf);
    void CacheFileSegmentAt(std::int32_t p_Pos, const QByteArray& p_Buf);
    // Fill the buffer from the reader's position, or from p_Pos. They do
    // not consult the map: ask IsSegmentInCache first.
    void FileGet(QByteArray& p_Buf);
    void FileGetAt(std::int32_t p_Pos, QByteArray& p_Buf);
    // True when one segment holds the whole range.
    bool IsSegmentInCache(std::int32_t p_StartPos, std::int32_t p_Len) const;
    // EndFileCache, then StartFileCache(0).
    void Clear();

    const std::vector<Segment>& segments() const { return segments_; }
    std::int32_t SegmentCount() const { return static_cast<std::int32_t>(segments_.size()); }
    const QString& cacheFilePath() const { return path_; }

    // Adds a range to the map, merging it with those it overlaps or touches.
    void AddSegment(Segment s);

private:
    QString path_;
    CStennard writer_;
    CStennard reader_;
    std::vector<Segment> segments_;
};

} // namespace mrv::brennix
