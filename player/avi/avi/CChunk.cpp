#include "avi/CChunk.h"

#include "avi/RiffFile.h"
#include "avi/mAVIDecs.h"

namespace mrv::avi {

void CChunk::setFourCC(const QString& text)
{
    fourCC_ = MakeFourCC(text);
}

void CChunk::Reset()
{
    size_ = 0;
    data_.clear();
    flushed_ = false;
    fileSeek_ = 0;
    updated_ = false;
}

void CChunk::AddData(const QByteArray& bytes)
{
    // The first data of a chunk is shared, not copied: a frame read for the
    // chunk goes to the file from the buffer it was read into.
    if (size_ == 0)
        data_ = bytes;
    else
        data_.append(bytes);
    size_ = data_.size();
}

void CChunk::UpdateData(const QByteArray& bytes)
{
    if (bytes.size() != size_)
        return;
    std::copy(bytes.cbegin(), bytes.cend(), data_.begin());
    updated_ = true;
}

void CChunk::Flush(RiffFile& file)
{
    if (flushed_ && !updated_)
        return;
    flushed_ = true;
    std::int64_t back = 0;
    if (updated_) {
        back = file.Pos();
        file.Seek(fileSeek_); // position 0 (never written) fails here
    } else {
        fileSeek_ = file.Pos();
    }
    file.WriteU32(fourCC_);
    file.WriteU32(static_cast<std::uint32_t>(size_));
    file.Write(data_);
    if (size_ & 1)
        file.Write(QByteArray(1, '\0'));
    if (updated_)
        file.Seek(back);
    updated_ = false;
}

} // namespace mrv::avi
