/*
 * Builds the nested list structure of a RIFF file and writes it through RiffFile. A header goes
 * out before its children with the size known so far, and a later Flush corrects it in place.
 * Length adds held and freed children, so dropping a written chunk does not change the size.
 */
#include "avi/CList.h"

#include "avi/CChunk.h"
#include "avi/RiffFile.h"
#include "avi/mAVIDecs.h"

namespace mrv::avi {

void CList::setIsRIFF(bool v)
{
    isRIFF_ = v;
    if (v)
        fourCC_ = MakeFourCC(QStringLiteral("AVI"));
}

std::int64_t CList::Length() const
{
    // 4 bytes for the list's type; each child adds 8 for its code and size. A chunk of 5 bytes
    // counts 6 + 8 = 14.
    std::int64_t n = 4 + freedLength_;
    for (const auto& item : items_)
        n += item->Length() + 8;
    return n;
}

void CList::setFourCC(const QString& text)
{
    fourCC_ = MakeFourCC(text);
}

void CList::Reset()
{
    items_.clear();
    freedLength_ = 0;
}

void CList::AddChunk(std::shared_ptr<CChunk> chunk)
{
    items_.push_back(std::move(chunk));
}

void CList::AddList(std::shared_ptr<CList> list)
{
    items_.push_back(std::move(list));
}

void CList::writeHeader(RiffFile& file)
{
    std::int64_t back;
    if (!flushed_) {
        fileSeek_ = file.Pos();
        // Code, size and type take 12 bytes, so the children start here.
        back = fileSeek_ + 12;
    } else {
        back = file.Pos();
        file.Seek(fileSeek_);
    }
    file.WriteU32(MakeFourCC(isRIFF_ ? QStringLiteral("RIFF") : QStringLiteral("LIST")));
    file.WriteU32(static_cast<std::uint32_t>(Length()));
    file.WriteU32(fourCC_);
    file.Seek(back);
    flushed_ = true;
}

void CList::flushChildren(RiffFile& file)
{
    for (auto it = items_.begin(); it != items_.end();) {
        (*it)->Flush(file);
        if ((*it)->FreeMem()) {
            // Counted before the erase, which may destroy the child.
            freedLength_ += (*it)->Length() + 8;
            it = items_.erase(it);
        } else {
            ++it;
        }
    }
}

void CList::Flush(RiffFile& file)
{
    writeHeader(file);
    flushChildren(file);
}

void CList::FlushAppended(RiffFile& file)
{
    if (!flushed_)
        writeHeader(file);
    flushChildren(file);
}

} // namespace mrv::avi
