#pragma once
// A RIFF list ("RIFF" for the root, else "LIST"), its type and its children,
// chunks or lists, held by reference. The first flush writes the header and
// every child in turn; a later flush rewrites the header in place with the
// grown size, rewrites updated chunks in place and writes the children added
// since. A child marked FreeMem is dropped once written, its size still
// counted, so a stream of any length costs one chunk of memory.
// `FlushAppended` writes only the children added since, leaving the written
// header's size as it was: a writer that appends chunk after chunk calls it
// for each and the whole `Flush` once at the end, so the file is written
// front to back instead of seeking back to the header for every chunk.
#include "avi/RiffItem.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace mrv::avi {

class CChunk;

class CList : public RiffItem {
public:
    CList() = default;
    explicit CList(const QString& fourCC) { setFourCC(fourCC); }

    bool FreeMem() const override { return false; }
    std::int64_t FileSeek() const { return fileSeek_; }
    // True also makes the type "AVI ".
    void setIsRIFF(bool v);
    bool IsRIFF() const { return isRIFF_; }
    std::int64_t Length() const override;
    void setFourCC(const QString& text);
    std::uint32_t FourCC() const { return fourCC_; }
    // Children still held.
    std::size_t ItemCount() const { return items_.size(); }

    // Drops every child; the position, the written state and the type stay.
    void Reset();
    void AddChunk(std::shared_ptr<CChunk> chunk);
    void AddList(std::shared_ptr<CList> list);
    void Flush(RiffFile& file) override;
    void FlushAppended(RiffFile& file);

private:
    void writeHeader(RiffFile& file);
    void flushChildren(RiffFile& file);

    std::uint32_t fourCC_ = 0;
    std::vector<std::shared_ptr<RiffItem>> items_;
    bool isRIFF_ = false;
    bool flushed_ = false;
    std::int64_t fileSeek_ = 0;
    std::int64_t freedLength_ = 0;
};

} // namespace mrv::avi
