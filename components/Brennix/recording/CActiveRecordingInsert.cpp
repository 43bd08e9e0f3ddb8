// Insertion of a recorded section into an open recording of the writer.
#include "recording/CActiveRecording.h"

#include "recording/ActiveRecordingFiles.h"
#include "recording/RecordingLock.h"
#include "recording/RecordingSet.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <vector>

namespace mrv::brennix {

using namespace activerec;
using std::chrono::milliseconds;

// Puts a closed section, given as a path without extension, in front of the sections already in
// the open recording. It reads the source's span and size, copies its index and data under a free
// number, then adds one item at the head of each descriptor it handles, sound and metadata first
// and the main one last. There is no result to check: the early returns and the catch-all both end
// the call silently.
void CActiveRecording::InsertSection(const std::string& pfilename)
{
    // The lock is dereferenced further down, so a writer without one has to leave here.
    if (!lock_)
        return;
    try {
        CStennard f;
        f.FileOpen(pfilename + ".hhh", kOpenRead);
        const std::int32_t length = f.FileLength();
        // One index entry counts as one frame, so the frame count comes from the file's length
        // alone. An empty index gives 0 and leaves the recording untouched.
        const std::int32_t n = length / kIndexEntryBytes;
        if (n <= 0)
            return;
        IndexEntry first, last;
        f.FileSeek(1);
        if (f.FileGet(&first, kIndexEntryBytes) != kIndexEntryBytes)
            return;
        // Positions count from 1, so with 16-byte entries a 48-byte index has its last entry at 48
        // - 15 = 33.
        f.FileSeek(length - 15);
        if (f.FileGet(&last, kIndexEntryBytes) != kIndexEntryBytes)
            return;
        f.FileClose();
        f.FileOpen(pfilename + ".dat", kOpenRead);
        const std::int32_t dataLength = f.FileLength();
        f.FileClose();

        DscItem inserted;
        inserted.start = first.time;
        inserted.end = last.time;
        inserted.frameCount = n;
        inserted.dataLength = dataLength;

        // Held to the end of the try block, so that reading the descriptors, choosing the number
        // and rewriting them form one step for others using this lock. If the wait runs out,
        // nothing has been changed yet.
        RecordingLocker locker(*lock_, milliseconds(kLockWaitMs));
        if (!locker.owns())
            return;
        const std::string dscPath = fileName_ + ".dsc";
        CStennard d;
        d.FileOpen(dscPath, kOpenRead);
        DscHeader onDisk;
        d.FileGet(&onDisk, kDscHeaderBytes, OT_DSCHEADER);
        if (onDisk.sectionCount <= 0)
            return;
        std::vector<DscItem> items(static_cast<std::size_t>(onDisk.sectionCount));
        int maxSection = -1;
        for (auto& it : items) {
            // A short read leaves before anything is written, so a partial item list never
            // replaces the descriptor.
            if (d.FileGet(&it, kDscItemBytes, OT_DSCITEM) != kDscItemBytes)
                return;
            maxSection = std::max<int>(maxSection, it.section);
        }
        d.FileClose();
        // A number no section of the recording uses.
        int number = (maxSection + 1) % kSectionNumbers;
        // With sections 0, 1 and 2 the search ends at 3 at once. When the highest number is
        // already in use it wraps to 0 and steps past the numbers still taken.
        while (std::any_of(items.begin(), items.end(), [&](const DscItem& it) { return it.section == number; }))
            number = (number + 1) % kSectionNumbers;
        inserted.section = static_cast<std::int16_t>(number);

        namespace fs = std::filesystem;
        // The copies come before any descriptor is rewritten: copy_file throws on failure, and the
        // descriptors then don't name a section without files.
        fs::copy_file(pfilename + ".hhh", sectionPath(fileName_, SectionFile::Index, number), fs::copy_options::overwrite_existing);
        fs::copy_file(pfilename + ".dat", sectionPath(fileName_, SectionFile::Data, number), fs::copy_options::overwrite_existing);

        // The other tracks keep one item per video section, in the same order.
        if (hasAudio_ && !ads_.FileName().empty()) {
            const std::string adsPath = fileName_ + ".ads";
            CStennard a;
            a.FileOpen(adsPath, kOpenRead);
            AdsHeader ah;
            a.FileGet(&ah, kAdsHeaderBytes, OT_ADSHEADER);
            // A negative count is raised to 0 first, since the cast to size_t would turn it into a
            // huge size.
            std::vector<AdsItem> aitems(static_cast<std::size_t>(std::max<int>(ah.itemCount, 0)));
            for (auto& it : aitems)
                a.FileGet(&it, kAdsItemBytes, OT_ADSITEM);
            a.FileClose();
            // The new item takes the start offset of the former first item and a zero last field,
            // so the existing sound keeps its offsets.
            AdsItem silent{static_cast<std::int16_t>(number), aitems.empty() ? 0 : aitems.front().startOffset, 0};
            aitems.insert(aitems.begin(), silent);
            ah.itemCount = static_cast<std::int16_t>(aitems.size());
            audioHeader_.itemCount = ah.itemCount;
            a.FileOpen(adsPath, kOpenWrite);
            a.FilePut(&ah, kAdsHeaderBytes, OT_ADSHEADER);
            for (const auto& it : aitems)
                a.FilePut(&it, kAdsItemBytes, OT_ADSITEM);
            a.FileClose();
        }
        for (std::size_t i = 0; i < tracks_.size(); ++i) {
            const std::string path = metaDscPath(static_cast<int>(i));
            CStennard m;
            m.FileOpen(path, kOpenRead);
            MetaDataDscHeader mh;
            m.FileGet(&mh, kMetaDataHeaderBytes, OT_METADATADSCHEADER);
            std::vector<TrackDscItem> mitems(static_cast<std::size_t>(std::max(mh.itemCount, 0)));
            for (auto& it : mitems)
                m.FileGet(&it, kTrackItemBytes, OT_METADATADSCITEM);
            m.FileClose();
            // Start and end are both the inserted section's first time, which gives the track an
            // empty span there.
            TrackDscItem empty{number, inserted.start, inserted.start, 0, 0};
            mitems.insert(mitems.begin(), empty);
            mh.itemCount = static_cast<std::int32_t>(mitems.size());
            tracks_[i]->header.itemCount = mh.itemCount;
            m.FileOpen(path, kOpenWrite);
            m.FilePut(&mh, kMetaDataHeaderBytes, OT_METADATADSCHEADER);
            for (const auto& it : mitems)
                m.FilePut(&it, kTrackItemBytes, OT_METADATADSCITEM);
            m.FileClose();
        }

        // The counts build on the header just read from disk: 3 sections with 900 frames there and
        // 100 inserted give 4 and 1000.
        header_.sectionCount = onDisk.sectionCount + 1;
        header_.totalFrames = onDisk.totalFrames + n;
        // Taken without comparing it to the old start, so the inserted section has to be older
        // than the recording's own.
        header_.start = inserted.start;
        items.insert(items.begin(), inserted);
        d.FileOpen(dscPath, kOpenWrite);
        d.FilePut(&header_, kDscHeaderBytes, OT_DSCHEADER);
        for (const auto& it : items)
            d.FilePut(&it, kDscItemBytes, OT_DSCITEM);
        d.FileClose();
        insertedSections_.insert(number);

        // The source set is gone once it is part of the recording.
        RemoveRecordingSet(fs::absolute(fs::path(pfilename)).string());
    } catch (...) {
    }
}

} // namespace mrv::brennix
