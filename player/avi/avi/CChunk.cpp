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
    const std::int64_t s = size_;
    const std::int64_t n = bytes.size();
    const std::int64_t total = s + n;
    data_.resize(static_cast<qsizetype>(total + (total & 1)));
    std::copy(bytes.cbegin(), bytes.cend(), data_.begin() + s);
    if (total & 1)
        data_[static_cast<qsizetype>(total)] = '\0';
    size_ = total;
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
    if (updated_)
        file.Seek(back);
    updated_ = false;
}

} // namespace mrv::avi
