#include "CRecManager.h"

#include "files/modNetShare.h"
#include "recording/CRecording.h"
#include "recording/CStennard.h"
#include "recording/RecordingLock.h"
#include "recording/RecordingSet.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/SiteFiles.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace mrv::ketterly {
namespace {

namespace bt = mrv::brennix;

constexpr auto kLockWait = std::chrono::milliseconds(1000);
constexpr std::int64_t kLocalDateBits = 200000000000000000LL;

std::string s(const QString& q) { return QFile::encodeName(q).toStdString(); }

bool exists(const QString& path) { return QFileInfo::exists(path); }

// A descriptor's header and its entries, as records of one kind each.
template <class H, class I>
struct Track {
    H header;
    std::vector<I> items;
};

// Reads the header and `count` entries (-1: as many as the header lists).
template <class H, class I>
Track<H, I> readTrack(const QString& path, std::int32_t headerKind, std::int32_t headerBytes, std::int32_t itemKind,
                      std::int32_t itemBytes, std::int32_t count = -1)
{
    Track<H, I> t;
    bt::CStennard f;
    f.FileOpen(s(path), bt::kOpenRead);
    f.FileSeek(1);
    f.FileGet(&t.header, headerBytes, headerKind);
    if constexpr (requires { t.header.itemCount; })
        if (count < 0)
            count = std::max<std::int32_t>(t.header.itemCount, 0);
    // A count read from the file is bounded by the entries the file holds.
    const qint64 size = QFileInfo(path).size();
    count = static_cast<std::int32_t>(std::clamp<qint64>((size - headerBytes) / itemBytes, 0, count));
    for (std::int32_t i = 0; i < count; ++i) {
        // An entry beyond the end of the file reads as zeros.
        I item{};
        f.FileSeek(headerBytes + itemBytes * i + 1);
        f.FileGet(&item, itemBytes, itemKind);
        t.items.push_back(item);
    }
    f.FileClose();
    return t;
}

// Writes the descriptor beside the old one, flushes it to the disk and puts
// it in the old one's place in one step: a reader (or a crash) sees either
// the old list or the new one, never a half-written file. The new file is
// made anew under a name nobody can guess (what a member put in the folder
// is never written), and what a killed run left goes at the next.
template <class H, class I>
void replaceTrack(const QString& path, const Track<H, I>& t, std::int32_t headerKind, std::int32_t itemKind)
{
    QByteArray bytes = bt::CStennard::Packed(&t.header, headerKind);
    for (const I& item : t.items)
        bytes += bt::CStennard::Packed(&item, itemKind);
    if (!platform::writeSiteFileAtomically(s(path), std::string_view(bytes.constData(), bytes.size())))
        throw platform::ComError(bt::kErrWrite, "Write failed");
}

// Whether the folder of `path` lacks room for a file of `bytes` bytes (in
// whole blocks): a write that failed there failed for want of space.
bool unitFull(const QString& path, std::int64_t bytes)
{
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &st) != 0)
        return false;
    const std::int64_t block = std::max<std::int64_t>(static_cast<std::int64_t>(st.f_frsize), 1);
    const std::int64_t needed = (bytes + block - 1) / block + 1;
    return static_cast<std::int64_t>(st.f_bavail) < needed;
}

} // namespace

CRecManager::CRecManager(RetentionLog* log) : log_(log) {}

CRecManager::~CRecManager()
{
    while (holds_ > 0)
        UnlockRecording();
}

void CRecManager::logLine(const QString& text, bool error) const
{
    if (!log_)
        return;
    if (error)
        log_->LogError(text);
    else
        log_->WriteLog(text);
}

QString CRecManager::plainPath() const { return base_; }

void CRecManager::setFileName(const QString& path)
{
    while (holds_ > 0)
        UnlockRecording();
    // Only the extension ends the base: ".dsc" inside a folder name stays.
    QString local = QString::fromStdString(bt::modNetShare::LocalPath(path.toStdString()));
    for (const char* ext : {".dsc", ".dat"})
        if (local.endsWith(QLatin1String(ext)))
            local.chop(4);
    given_ = path;
    base_ = local;
    header_ = bt::DscHeader{};
    lock_ = std::make_unique<bt::RecordingLock>(s(base_));
}

bool CRecManager::IsLocalDate(std::int64_t bits) { return bits > kLocalDateBits; }

std::int64_t CRecManager::StartTime() const
{
    return IsLocalDate(header_.start) ? bt::modTimeFuncs::DateBitsToFileTime(header_.start) : header_.start;
}

std::int64_t CRecManager::EndTime() const
{
    if (header_.end == 0)
        return 0;
    return IsLocalDate(header_.end) ? bt::modTimeFuncs::DateBitsToFileTime(header_.end) : header_.end;
}

std::int32_t CRecManager::Duration() const
{
    if (header_.end == 0)
        return 0;
    const bt::DateMs a = bt::modTimeFuncs::FileTimeToDate(StartTime());
    const bt::DateMs b = bt::modTimeFuncs::FileTimeToDate(EndTime());
    const auto secs = static_cast<std::int64_t>(std::llround((b.date - a.date) * 86400.0));
    const std::int64_t packed = (secs % 60) + ((secs % 3600) / 60) * 256 + (secs / 3600) * 65536;
    if (secs / 3600 >= 32768 || secs / 3600 <= -32769)
        throw platform::ComError(6, "Overflow");
    return static_cast<std::int32_t>(packed);
}

int CRecManager::LockRecording()
{
    if (!lock_)
        return -1;
    if (holds_ > 0 || lock_->lock(kLockWait)) {
        ++holds_;
        return 0;
    }
    return -1;
}

int CRecManager::UnlockRecording()
{
    if (holds_ > 0 && --holds_ == 0)
        lock_->unlock();
    return 0;
}

int CRecManager::LoadInfo()
{
    if (LockRecording() != 0)
        return -1;
    int result = -1;
    try {
        const QString dsc = base_ + QStringLiteral(".dsc");
        if (exists(dsc)) {
            bt::CStennard f;
            f.FileOpen(s(dsc), bt::kOpenRead);
            bt::DscHeader h;
            f.FileSeek(1);
            const bool whole = f.FileGet(&h, bt::kDscHeaderBytes, bt::OT_DSCHEADER) == bt::kDscHeaderBytes;
            f.FileClose();
            if (whole) {
                header_ = h;
                result = 0;
            }
        }
    } catch (...) {
        result = -1;
    }
    UnlockRecording();
    return result;
}

bool CRecManager::inUse() const { return bt::RecordingSetInUse(s(base_)); }

int CRecManager::DeleteRecording()
{
    if (LockRecording() != 0)
        return -1;
    int result = 0;
    if (!bt::RecordingSetFiles(s(base_)).empty()) {
        if (inUse()) {
            logLine(QStringLiteral("Recording ") + plainPath() +
                        QStringLiteral(" is still being recorded or is open in a player; it is kept"),
                    true);
            result = -1;
        } else if (!roots_.contains(s(base_))) {
            logLine(QStringLiteral("Recording ") + plainPath() +
                        QStringLiteral(" lies outside the recording folders of config.ini; it is kept"),
                    true);
            result = -1;
        } else {
            bt::CRecording rec;
            rec.setRecordingRoots(roots_);
            rec.DeleteRecording(s(base_), true);
            result = bt::RecordingSetFiles(s(base_)).empty() ? 0 : -1;
        }
    }
    UnlockRecording();
    if (result == 0)
        bt::RecordingLock::removeLockOf(s(base_));
    return result;
}

QString CRecManager::SectionFileExt(int section, int kind, int track)
{
    if (kind < 0 || kind > 6)
        return {};
    return QString::fromStdString(bt::sectionExtension(static_cast<bt::SectionFile>(kind), section, track));
}

bool CRecManager::deleteSection(int section, int kind, int track, bool log)
{
    const QString ext = SectionFileExt(section, kind, track);
    if (log)
        logLine(QStringLiteral("Deleting ") + plainPath() + QLatin1Char('.') + ext);
    const QString file = base_ + QLatin1Char('.') + ext;
    return !exists(file) || QFile::remove(file);
}

int CRecManager::cutTracks(int deleted)
{
    // Audio: the entry of the deleted section goes with its data file. An
    // audio track that began later than the video keeps its first entry.
    const QString ads = base_ + QStringLiteral(".ads");
    if (exists(ads)) {
        auto t = readTrack<bt::AdsHeader, bt::AdsItem>(ads, bt::OT_ADSHEADER, bt::kAdsHeaderBytes, bt::OT_ADSITEM,
                                                       bt::kAdsItemBytes);
        if (!t.items.empty() && t.items.front().section == deleted) {
            t.items.erase(t.items.begin());
            if (t.items.empty()) {
                // Nothing left to list: no descriptor naming deleted files.
                deleteSection(deleted, 2, 0, false);
                QFile::remove(ads);
            } else {
                t.header.itemCount = static_cast<std::int16_t>(t.items.size());
                t.header.startMs = t.items.front().startOffset;
                replaceTrack(ads, t, bt::OT_ADSHEADER, bt::OT_ADSITEM);
                deleteSection(deleted, 2, 0, false);
            }
        }
    }
    // Metadata tracks 000, 001 ... as long as their descriptors follow on.
    for (int track = 0;; ++track) {
        const QString mds = base_ + QStringLiteral(".%1.mds").arg(track, 3, 10, QLatin1Char('0'));
        if (!exists(mds))
            break;
        auto t = readTrack<bt::MetaDataDscHeader, bt::TrackDscItem>(
            mds, bt::OT_METADATADSCHEADER, bt::kMetaDataHeaderBytes, bt::OT_METADATADSCITEM, bt::kTrackItemBytes);
        if (t.items.empty() || t.items.front().section != deleted)
            continue; // this track holds nothing of the deleted section
        const bt::TrackDscItem gone = t.items.front();
        t.items.erase(t.items.begin());
        if (t.items.empty()) {
            QFile::remove(mds);
        } else {
            t.header.itemCount = static_cast<std::int32_t>(t.items.size());
            t.header.total -= gone.entryCount;
            t.header.start = t.items.front().start;
            replaceTrack(mds, t, bt::OT_METADATADSCHEADER, bt::OT_METADATADSCITEM);
        }
        deleteSection(deleted, 3, track, false);
        deleteSection(deleted, 4, track, false);
    }
    // Text: only when its first item belongs to the deleted section.
    const QString tes = base_ + QStringLiteral(".tes");
    if (exists(tes)) {
        auto t = readTrack<bt::TextDscHeader, bt::TrackDscItem>(tes, bt::OT_TEXTDSCHEADER, bt::kTextHeaderBytes,
                                                               bt::OT_TEXTDSCITEM, bt::kTrackItemBytes);
        if (!t.items.empty() && t.items.front().section == deleted) {
            const bt::TrackDscItem gone = t.items.front();
            t.items.erase(t.items.begin());
            if (t.items.empty()) {
                QFile::remove(tes);
            } else {
                t.header.itemCount = static_cast<std::int32_t>(t.items.size());
                t.header.total -= gone.entryCount;
                t.header.start = t.items.front().start;
                t.header.end = t.items.back().end;
                replaceTrack(tes, t, bt::OT_TEXTDSCHEADER, bt::OT_TEXTDSCITEM);
            }
            deleteSection(deleted, 5, 0, true);
            deleteSection(deleted, 6, 0, true);
        }
    }
    return 0;
}

int CRecManager::DeleteFirstSection()
{
    if (LockRecording() != 0) {
        logLine(QStringLiteral("Unable to lock recording ") + plainPath(), true);
        return -1;
    }
    struct Release {
        CRecManager* m;
        ~Release() { m->UnlockRecording(); }
    } release{this};

    if (LoadInfo() != 0) {
        // No descriptor to read: a set whose files are all gone has no
        // section left; one whose descriptor cannot be read is kept.
        return bt::RecordingSetFiles(s(base_)).empty() ? 0 : -1;
    }
    const std::int32_t sections = header_.sectionCount;
    if (sections <= 0)
        return 0;
    // Without an end the writer may still be at it, whatever the number of
    // sections: a cut under a running writer would be undone by its next
    // descriptor write. A player that has it open keeps it whole too.
    if (inUse())
        return -2;
    if (sections == 1)
        return DeleteRecording() == 0 ? 0 : -1;

    try {
        const QString dsc = base_ + QStringLiteral(".dsc");
        auto d = readTrack<bt::DscHeader, bt::DscItem>(dsc, bt::OT_DSCHEADER, bt::kDscHeaderBytes, bt::OT_DSCITEM,
                                                       bt::kDscItemBytes, sections);
        if (d.items.size() < 2) {
            logLine(QStringLiteral("Descriptor of %1 holds fewer sections than it lists").arg(plainPath()), true);
            return -1;
        }
        const bt::DscItem gone = d.items.front();
        d.items.erase(d.items.begin());
        d.header.sectionCount -= 1;
        d.header.totalFrames -= gone.frameCount;
        d.header.start = d.items.front().start;
        // The new list is in place before the files it no longer names go.
        // On a full unit there is no room for the new list beside the old
        // one, and that is exactly when the job must free space: the
        // section's own files go first then, and the list follows. A crash
        // in between leaves a list naming a section without files, which
        // the next cut takes off.
        bool filesGone = false;
        try {
            replaceTrack(dsc, d, bt::OT_DSCHEADER, bt::OT_DSCITEM);
        } catch (const platform::ComError&) {
            if (!unitFull(dsc, bt::kDscHeaderBytes + bt::kDscItemBytes * static_cast<std::int64_t>(d.items.size())))
                throw;
            logLine(QStringLiteral("No room for the new list of ") + plainPath() +
                    QStringLiteral(": the oldest section's files go first"));
            filesGone = deleteSection(gone.section, 0, 0, true) && deleteSection(gone.section, 1, 0, true);
            if (!filesGone)
                throw;
            replaceTrack(dsc, d, bt::OT_DSCHEADER, bt::OT_DSCITEM);
        }
        if (!filesGone) {
            deleteSection(gone.section, 0, 0, true);
            deleteSection(gone.section, 1, 0, true);
        }
        cutTracks(gone.section);
        if (LoadInfo() != 0)
            return -1;
        return header_.sectionCount;
    } catch (const platform::ComError& e) {
        logLine(QStringLiteral("Unexpected error %1 deleting %2. Line 0").arg(e.number()).arg(plainPath()), true);
        return -1;
    } catch (const std::exception&) {
        logLine(QStringLiteral("Unexpected error 0 deleting %1. Line 0").arg(plainPath()), true);
        return -1;
    }
}

} // namespace mrv::ketterly
