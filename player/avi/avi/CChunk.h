#pragma once
// A RIFF chunk: a code, a 32-bit size of the data alone, the data and a zero
// pad byte after data of odd size. Written at the end of what was written on
// its first flush; data replaced by UpdateData is rewritten in place on the
// next one. Reset makes the object serve the next chunk of a stream.
#include "avi/RiffItem.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace mrv::avi {

class CChunk : public RiffItem {
public:
    CChunk() = default;
    explicit CChunk(const QString& fourCC) { setFourCC(fourCC); }

    std::int64_t FileSeek() const { return fileSeek_; }
    void setFreeMem(bool v) { freeMem_ = v; }
    bool FreeMem() const override { return freeMem_; }
    bool Flushed() const { return flushed_; }
    std::int64_t Length() const override { return size_ + (size_ & 1); }
    void setFourCC(const QString& text);
    std::uint32_t FourCC() const { return fourCC_; }
    std::int64_t Size() const { return size_; }
    const QByteArray& Data() const { return data_; }

    void Reset();
    void AddData(const QByteArray& bytes);
    // Replaces the data when `bytes` holds exactly as many bytes; otherwise
    // nothing happens.
    void UpdateData(const QByteArray& bytes);
    // Raises the file layer's error for a chunk whose data was replaced
    // before it was ever written (it has no position to go back to).
    void Flush(RiffFile& file) override;

private:
    std::uint32_t fourCC_ = 0;
    std::int64_t size_ = 0;
    QByteArray data_; // size_ bytes; the pad byte is written by Flush
    bool flushed_ = false;
    std::int64_t fileSeek_ = 0;
    bool updated_ = false;
    bool freeMem_ = false;
};

} // namespace mrv::avi
