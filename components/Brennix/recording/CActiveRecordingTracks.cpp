// Metadata and text tracks of the recording writer.
#include "recording/CActiveRecording.h"

#include "recording/ActiveRecordingFiles.h"
#include "files/C_FileSystem.h"

#include <memory>

namespace mrv::brennix {

using namespace activerec;

// Bit 0 decides whether metadata is taken; without it AddMetaData returns -1. With it one track of
// type 1 is set up, its entry position starting at 1 because file positions count from 1. An
// exception switches metadata off again.
void CActiveRecording::InitializeMetaData(std::int32_t p_MetaData)
{
    if ((p_MetaData & 1) == 0) {
        metaData_ = 0;
        return;
    }
    try {
        tracks_.clear();
        auto t = std::make_unique<MetaTrack>();
        t->type = 1;
        t->entry = IndexEntry{0, 1, 0};
        t->header = MetaDataDscHeader{1, now(), 0, 0, 1};
        t->item = TrackDscItem{};
        tracks_.push_back(std::move(t));
        metaData_ = p_MetaData;
    } catch (...) {
        metaData_ = 0;
    }
}

// Starts a new text header and item with all counts at zero. With keepSection the item keeps a
// section number: that of the open section when the recording has started, otherwise the one it
// had before.
void CActiveRecording::resetText(bool keepSection)
{
    text_ = true;
    textOpen_ = false;
    textEntry_ = IndexEntry{0, 1, 0};
    textHeader_ = TextDscHeader{now(), 0, 0, 0};
    const std::int32_t section = textItem_.section;
    textItem_ = TrackDscItem{};
    if (keepSection)
        textItem_.section = started() ? item_.section : section;
}

void CActiveRecording::InitializeText(bool pDelDSCItemIdx)
{
    try {
        // The flag is inverted: deleting the item index means not keeping the section.
        resetText(!pDelDSCItemIdx);
    } catch (...) {
        text_ = false;
    }
}

std::int32_t CActiveRecording::AddMetaData(std::int16_t Id, const QByteArray& Bytes)
{
    if (metaData_ == 0 || !lock_ || Bytes.isEmpty())
        return -1;
    // Ids other than 7 are ignored and still answered with 0, not with an error.
    if (Id != 7 || tracks_.empty())
        return 0;
    MetaTrack& t = *tracks_.front();
    const bool first = t.item.byteCount == 0;
    const std::int64_t time = now();
    t.entry.time = time;
    t.item.end = time;
    if (first) {
        t.item.start = time;
        if (t.header.itemCount == 1)
            t.header.start = time;
    }
    if (t.dsc.FileName().empty() && !started()) {
        if (StartSection(true, 0) == -1)
            return -1;
    }
    const std::int32_t size = static_cast<std::int32_t>(Bytes.size());
    t.entry.sizeWord = size;
    // Counted once both writes were taken.
    t.index.FilePut(&t.entry, kIndexEntryBytes);
    t.data.FilePut(Bytes.constData(), size);
    // The position is a running 1-based offset into the data file: blocks of 100 and 40 bytes get
    // 1 and 101, and the next one gets 141.
    t.entry.position += size;
    t.item.byteCount += size;
    t.item.entryCount += 1;
    return 0;
}

std::int32_t CActiveRecording::AddText(const QByteArray& Bytes, std::int64_t TextDate)
{
    if (!text_ || !lock_ || Bytes.isEmpty())
        return -1;
    const std::int64_t t = TextDate != 0 ? TextDate : now();
    // Checked on each text: when the .tes file is not there, the counts start over, which makes
    // this text a first one again and has header and item written anew below.
    if (!C_FileSystem().ExistFile(fileName_ + ".tes"))
        resetText(true);
    if (tesPath_.empty() && !textOpen_) {
        if (started()) {
            // Text switched on while the section was already open.
            textIndexPath_ = sectionPath(fileName_, SectionFile::TextIndex, item_.section);
            textDataPath_ = sectionPath(fileName_, SectionFile::TextData, item_.section);
            tesPath_ = fileName_ + ".tes";
        } else if (StartSection(true, t) == -1) {
            return -1;
        }
    }
    const bool first = textItem_.byteCount == 0;
    textEntry_.time = t;
    textItem_.end = t;
    if (first) {
        textItem_.start = t;
        if (textHeader_.itemCount == 0)
            textHeader_.start = t;
    }
    if (!textOpen_) {
        if (first) {
            // Raised before the item is placed, because its position is computed from the new
            // count. Header and item are written before the index and data files are opened.
            textHeader_.itemCount += 1;
            writeRecord(textDsc_, tesPath_, 1, textHeader_, OT_TEXTDSCHEADER, kTextHeaderBytes);
            writeRecord(textDsc_, tesPath_, textItemPos(textHeader_.itemCount), textItem_, OT_TEXTDSCITEM, kTrackItemBytes);
        }
        textIndex_.FileOpen(textIndexPath_, kOpenLazyWrite);
        textData_.FileOpen(textDataPath_, kOpenLazyWrite);
        textOpen_ = true;
    }
    const std::int32_t size = static_cast<std::int32_t>(Bytes.size());
    textEntry_.sizeWord = size;
    textIndex_.FilePut(&textEntry_, kIndexEntryBytes);
    textData_.FilePut(Bytes.constData(), size);
    textEntry_.position += size;
    textItem_.byteCount += size;
    textItem_.entryCount += 1;
    return 0;
}

} // namespace mrv::brennix
