// Time shift of the recording writer: every stored time moved so that the set starts at a new time.
#include "recording/CActiveRecording.h"

#include "recording/ActiveRecordingFiles.h"
#include "recording/RecordingLock.h"
#include "recording/TimeHelpers.h"

#include <chrono>
#include <stdexcept>

namespace mrv::brennix {

using namespace activerec;
using std::chrono::milliseconds;

// Works under the recording's lock and changes nothing when there is no lock or it is not obtained
// in time. The section items and their index files are rewritten in place first, the header last.
void CActiveRecording::ShiftTime(double pNewStartTime)
{
    if (!lock_)
        return;
    try {
        const std::int64_t T = modTimeFuncs::DateToFileTime(pNewStartTime, 0);
        RecordingLocker locker(*lock_, milliseconds(kLockWaitMs));
        if (!locker.owns())
            return;
        // Times that are not set (0) stay unset.
        auto shifted = [](std::int64_t v, std::int64_t d) -> std::int64_t {
            if (v == 0)
                return 0;
            std::int64_t r;
            if (__builtin_sub_overflow(v, d, &r))
                throw std::overflow_error("time out of range");
            return r;
        };
        CStennard d;
        d.FileOpen(fileName_ + ".dsc", kOpenReadWrite);
        DscHeader h;
        d.FileGet(&h, kDscHeaderBytes, OT_DSCHEADER);
        std::int64_t delta;
        // The delta is subtracted, so moving to a later time makes it negative: start 1000 and T
        // 400 give 600, and an end of 1900 becomes 1300. A difference that does not fit 64 bits
        // ends the call before anything is written.
        if (__builtin_sub_overflow(h.start, T, &delta))
            return;
        h.start = T;
        h.end = shifted(h.end, delta);
        for (std::int32_t i = 0; i < h.sectionCount; ++i) {
            DscItem it;
            d.FileSeek(dscItemPos(i));
            d.FileGet(&it, kDscItemBytes, OT_DSCITEM);
            it.start = shifted(it.start, delta);
            it.end = shifted(it.end, delta);
            // Reading moved the file position past the item, so it is set back before the write.
            d.FileSeek(dscItemPos(i));
            d.FilePut(&it, kDscItemBytes, OT_DSCITEM);
            CStennard idx;
            idx.FileOpen(sectionPath(fileName_, SectionFile::Index, it.section <= 0 ? 0 : it.section), kOpenReadWrite);
            // Integer division leaves a partly written last entry out.
            const std::int32_t entries = idx.FileLength() / kIndexEntryBytes;
            for (std::int32_t j = 0; j < entries; ++j) {
                IndexEntry e;
                // File positions count from 1, so entry 0 starts at byte 1.
                idx.FileSeek(kIndexEntryBytes * j + 1);
                idx.FileGet(&e, kIndexEntryBytes);
                e.time = shifted(e.time, delta);
                idx.FileSeek(kIndexEntryBytes * j + 1);
                idx.FilePut(&e, kIndexEntryBytes);
            }
            idx.FileClose();
        }
        d.FileSeek(1);
        d.FilePut(&h, kDscHeaderBytes, OT_DSCHEADER);
        d.FileClose();
    } catch (...) {
    }
}

} // namespace mrv::brennix
