// The recording reader's frames: found by number or by time through the
// sections' indexes, and read.
#include "recording/CRecording.h"
#include "recording/CRecordingParts.h"

#include "database/CGlobal.h"
#include "recording/FrameClassifier.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/FileTime.h"

#include <algorithm>
#include <limits>

namespace mrv::brennix {

using namespace recording_parts;

void CRecording::openSection(int slot, bool indexOnly)
{
    Section& s = sections_.at(static_cast<std::size_t>(slot));
    if (indexOnly && s.index)
        return;
    if (!(s.index && s.data)) {
        if (!keepOpen_) {
            for (int i = 0; i < static_cast<int>(sections_.size()); ++i) {
                if (i >= slot - 1 && i <= slot + 1)
                    continue;
                sections_[static_cast<std::size_t>(i)].index.reset();
                sections_[static_cast<std::size_t>(i)].data.reset();
                sections_[static_cast<std::size_t>(i)].audio.reset();
                sections_[static_cast<std::size_t>(i)].indexReadable = false;
            }
        }
        if (!s.index)
            s.index = newReader(legacy_ ? true : caching_);
        const int number = s.item.section;
        s.indexReadable = s.index->FileOpen(sectionPath(fileName_, SectionFile::Index, number), AMREAD + AMBINARY) >= 0;
        const std::int32_t L = s.indexReadable ? s.index->FileLOF() : -1;
        if (L < 0)
            s.indexReadable = false;
        // No section holds more frames than its index has entries; an
        // unreadable one keeps its count so that the frames after it keep
        // their numbers.
        const std::int32_t entries = s.indexReadable ? L / kIndexEntryBytes : 0;
        if (indexFormat_ == 0 && s.indexReadable && entries < s.item.frameCount)
            s.item.frameCount = entries;
        const bool mayGrow = indexFormat_ == 0 && growing_ && slot + 1 == static_cast<int>(sections_.size());
        if (indexOnly && !mayGrow)
            return; // a section that may grow is measured against its data file
        if (!s.data)
            s.data = newReader(caching_);
        const bool dataOpen = s.data->FileOpen(sectionPath(fileName_, SectionFile::Data, number), AMREAD + AMBINARY) >= 0;
        // The section a writer is still filling grows, by the frames whose
        // bytes have reached its data file.
        if (mayGrow && dataOpen && entries > s.item.frameCount) {
            IndexEntry last;
            const std::int32_t d = s.data->FileLOF();
            const std::int32_t frames = d < 0 ? -1 : framesInFiles(*s.index, entries, d, last);
            // As a reader loading the set now would see it: to its new last frame.
            if (frames > s.item.frameCount) {
                header_.totalFrames = countAdded(header_.totalFrames, frames - s.item.frameCount);
                s.item.frameCount = frames;
                s.item.end = convertLegacy(last.time);
                header_.end = s.item.end;
            }
        }
    }
    if (hasAudio_ && !s.audio) {
        s.audio = newReader(caching_);
        s.audio->FileOpen(sectionPath(fileName_, SectionFile::Audio, s.item.section), AMREAD + AMBINARY);
    }
    openTrackSection(slot);
}

std::optional<CRecording::Located> CRecording::locate(std::int32_t n, std::int32_t* below)
{
    if (n < 1)
        return std::nullopt;
    // A damaged descriptor can give negative counts, so the sums may lie
    // anywhere; the frame to try next is always under n, or a caller walking
    // down would be sent back up.
    const auto setBelow = [&](std::int64_t v) {
        if (below)
            *below = static_cast<std::int32_t>(std::clamp<std::int64_t>(v, 0, n - 1));
    };
    std::int64_t sum = 0;
    for (int k = 0; k < static_cast<int>(sections_.size()); ++k) {
        const std::int64_t before = sum;
        sum += sections_[static_cast<std::size_t>(k)].item.frameCount;
        if (sum < n)
            continue;
        openSection(k);
        Section& s = sections_[static_cast<std::size_t>(k)];
        // The count may have changed on opening.
        if (before + s.item.frameCount < n || !s.indexReadable) {
            // None of the section's frames from n down (all of them when its
            // index cannot be read) can be found either.
            setBelow(s.indexReadable ? before + s.item.frameCount : before);
            return std::nullopt;
        }
        const std::int64_t entry = n - before;
        Located loc;
        loc.slot = k;
        if (indexFormat_ == 1) {
            QByteArray e(22, '\0');
            if (s.index->FileGetAt(static_cast<std::int32_t>((entry - 1) * 22 + 1), e) != 22)
                return std::nullopt;
            const auto t = digitsToFileTime(e.constData() + 8);
            if (!t)
                return std::nullopt;
            loc.entry.position = le<std::int32_t>(e.constData());
            loc.entry.sizeWord = le<std::int32_t>(e.constData() + 4);
            loc.entry.time = *t;
        } else if (loadSectionIndex(s)) {
            loc.entry = cachedEntry(s, static_cast<std::size_t>(entry - 1));
        } else {
            QByteArray e(kIndexEntryBytes, '\0');
            if (s.index->FileGetAt(static_cast<std::int32_t>((entry - 1) * kIndexEntryBytes + 1), e) != kIndexEntryBytes)
                return std::nullopt;
            loc.entry = parseEntry(e.constData());
            if (legacy_)
                loc.entry.time = convertLegacy(loc.entry.time);
        }
        return loc;
    }
    setBelow(sum);
    return std::nullopt;
}

bool CRecording::loadSectionIndex(Section& s)
{
    if (remote_ || indexFormat_ != 0 || !s.index || !s.indexReadable)
        return false;
    const auto want = static_cast<std::size_t>(std::max(s.item.frameCount, 0));
    const std::size_t have = s.cachedEntries();
    if (have >= want)
        return true;
    // Read straight into the kept bytes: each new page is touched once.
    QByteArray bytes(static_cast<qsizetype>((want - have) * kIndexEntryBytes), Qt::Uninitialized);
    const std::int32_t got = s.index->FileGetAt(static_cast<std::int32_t>(have * kIndexEntryBytes + 1), bytes);
    if (got != bytes.size())
        return false;
    if (have == 0)
        s.indexBytes = std::move(bytes);
    else
        s.indexBytes.append(bytes);
    return true;
}

namespace {
// Search-tree nodes kept per section (its first twelve levels), and the
// size of the stretch of entries below which a search reads the rest at once.
constexpr std::uint32_t kProbeNodes = 4096;
constexpr std::size_t kLeafEntries = 64;
// Beyond this a stretch is not read whole: each probe reads its own entry.
constexpr std::size_t kMaxLeafEntries = 4096;
// Nodes read one at a time before the section's kept nodes come in one pass.
constexpr int kProbesBeforePass = 128;
} // namespace

bool CRecording::loadProbes(Section& s)
{
    // Each kept node's entry, from the stretch (lo, hi) the search holds
    // there (1-based, as the search counts).
    struct Node {
        std::size_t entry;
        std::uint32_t node;
    };
    std::vector<Node> nodes;
    struct Stretch {
        std::uint32_t node;
        std::int64_t lo, hi;
    };
    std::vector<Stretch> open{{1, 1, s.probedFor}};
    while (!open.empty()) {
        const Stretch st = open.back();
        open.pop_back();
        if (st.node >= kProbeNodes || st.hi <= st.lo || static_cast<std::size_t>(st.hi - st.lo + 1) <= kLeafEntries)
            continue;
        const std::int64_t m = (st.lo + st.hi) / 2;
        nodes.push_back({static_cast<std::size_t>(m - 1), st.node});
        open.push_back({2 * st.node, st.lo, m});
        open.push_back({2 * st.node + 1, m + 1, st.hi});
    }
    std::sort(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) { return a.entry < b.entry; });
    constexpr std::size_t kChunkEntries = 8192; // 128 KiB of index per read
    const auto entries = static_cast<std::size_t>(std::max(s.probedFor, 0));
    std::size_t chunkFirst = 0, chunkEntries = 0;
    chunkSection_ = nullptr;
    for (const Node& n : nodes) {
        if (n.entry < chunkFirst || n.entry >= chunkFirst + chunkEntries) {
            chunkFirst = n.entry;
            indexChunk_.resize(static_cast<qsizetype>(std::min(kChunkEntries, entries - n.entry) * kIndexEntryBytes));
            const std::int32_t got =
                s.index->FilePeekAt(static_cast<std::int32_t>(chunkFirst * kIndexEntryBytes + 1), indexChunk_);
            chunkEntries = static_cast<std::size_t>(std::max(got, 0)) / kIndexEntryBytes;
            if (chunkEntries == 0)
                return false;
        }
        const IndexEntry e = parseEntry(indexChunk_.constData() + (n.entry - chunkFirst) * kIndexEntryBytes);
        s.probeTimes[n.node] = e.time;
        s.probeState[n.node] = e.size() == 0 ? 2 : 1;
    }
    return true;
}

std::optional<CRecording::Probe> CRecording::searchEntry(Section& s, std::size_t i, std::size_t first,
                                                         std::size_t last, std::uint32_t node)
{
    auto probe = [](const IndexEntry& e) { return Probe{e.time, e.size() == 0}; };
    if (i < s.cachedEntries())
        return probe(cachedEntry(s, i));
    const std::int32_t entries = s.item.frameCount;
    if (s.probedFor != entries) {
        // The section has grown since (or was cut): its search tree is
        // another one now.
        s.probeTimes.clear();
        s.probeState.clear();
        s.fewProbes.clear();
        s.probedFor = entries;
    }
    const bool span = first <= i && i <= last;
    const std::size_t stretch = span ? last - first + 1 : 1;
    if (node != 0 && node < kProbeNodes && stretch > kLeafEntries) {
        if (!s.probeState.empty()) {
            if (s.probeState[node] == 0)
                return std::nullopt; // beyond the end of the index when it was read
            return Probe{s.probeTimes[node], s.probeState[node] == 2};
        }
        for (const auto& [n, p] : s.fewProbes)
            if (n == node)
                return p;
        if (s.fewProbes.size() >= static_cast<std::size_t>(kProbesBeforePass)) {
            s.fewProbes.clear();
            s.probeTimes.assign(kProbeNodes, 0);
            s.probeState.assign(kProbeNodes, 0);
            if (!loadProbes(s)) {
                s.probeTimes.clear();
                s.probeState.clear();
                return std::nullopt;
            }
            return searchEntry(s, i, first, last, node);
        }
        chunkSection_ = nullptr;
        indexChunk_.resize(kIndexEntryBytes);
        if (s.index->FilePeekAt(static_cast<std::int32_t>(i * kIndexEntryBytes + 1), indexChunk_) != kIndexEntryBytes)
            return std::nullopt;
        if (s.fewProbes.empty())
            s.fewProbes.reserve(kProbesBeforePass);
        s.fewProbes.emplace_back(node, probe(parseEntry(indexChunk_.constData())));
        return s.fewProbes.back().second;
    }
    const bool held = chunkSection_ == &s && chunkFor_ == entries && i >= chunkFirst_ &&
                      (i - chunkFirst_ + 1) * kIndexEntryBytes <= static_cast<std::size_t>(indexChunk_.size());
    if (!held) {
        // The entries left to search, in one read when they are not too many.
        const bool whole = span && stretch <= kMaxLeafEntries;
        const std::size_t from = whole ? first : i, count = whole ? stretch : 1;
        indexChunk_.resize(static_cast<qsizetype>(count * kIndexEntryBytes));
        const std::int32_t got =
            s.index->FilePeekAt(static_cast<std::int32_t>(from * kIndexEntryBytes + 1), indexChunk_);
        // Entries a writer has not put on disk yet are read again next time.
        indexChunk_.resize(static_cast<qsizetype>(std::max(got, 0) / kIndexEntryBytes * kIndexEntryBytes));
        chunkSection_ = got == static_cast<std::int32_t>(count * kIndexEntryBytes) ? &s : nullptr;
        chunkFirst_ = from;
        chunkFor_ = entries;
        if (i >= from + static_cast<std::size_t>(indexChunk_.size()) / kIndexEntryBytes)
            return std::nullopt;
        return probe(parseEntry(indexChunk_.constData() + (i - from) * kIndexEntryBytes));
    }
    return probe(parseEntry(indexChunk_.constData() + (i - chunkFirst_) * kIndexEntryBytes));
}

IndexEntry CRecording::cachedEntry(const Section& s, std::size_t i) const
{
    IndexEntry e = parseEntry(s.indexBytes.constData() + i * kIndexEntryBytes);
    if (legacy_)
        e.time = convertLegacy(e.time);
    return e;
}

std::optional<CRecording::Located> CRecording::locateSpread(std::int32_t n)
{
    auto loc = locate(n);
    if (!loc || !legacy_)
        return loc;
    const std::int64_t T = loc->entry.time;
    std::int64_t k = 0, m = 0;
    for (std::int32_t i = n - 1; i >= 1; --i) {
        const auto o = locate(i);
        if (!o)
            return std::nullopt;
        if (o->entry.time < T)
            break;
        ++k;
    }
    if (k == 0)
        return loc;
    for (std::int32_t i = n + 1; i <= header_.totalFrames; ++i) {
        const auto o = locate(i);
        if (!o)
            return std::nullopt;
        if (o->entry.time > T)
            break;
        ++m;
    }
    loc->entry.time = T + nearest(static_cast<double>(k) * 1000.0 / static_cast<double>(k + m + 1)) * kMsTicks;
    return loc;
}

std::int16_t CRecording::GetImage(std::int32_t p_ImgIdx, QByteArray& p_Image, std::int32_t& p_ImageSz,
                                  std::int64_t& p_Date, std::uint8_t* p_FrameType, std::uint8_t p_Scale,
                                  const QVariant& p_Quality, std::uint8_t p_StreamType)
{
    return getImage(p_ImgIdx, p_Image, p_ImageSz, p_Date, p_FrameType, p_Scale, p_Quality, p_StreamType, false);
}

std::int16_t CRecording::GetImageUTC(std::int32_t p_ImgIdx, QByteArray& p_Image, std::int32_t& p_ImageSz,
                                     std::int64_t& p_Date, std::uint8_t* p_FrameType, std::uint8_t p_Scale,
                                     const QVariant& p_Quality, std::uint8_t p_StreamType)
{
    return getImage(p_ImgIdx, p_Image, p_ImageSz, p_Date, p_FrameType, p_Scale, p_Quality, p_StreamType, true);
}

std::int16_t CRecording::getImage(std::int32_t idx, QByteArray& img, std::int32_t& sz, std::int64_t& date,
                                  std::uint8_t* type, std::uint8_t scale, const QVariant& quality, std::uint8_t stream,
                                  bool utc)
{
    const std::int32_t decoderInstance = sz;
    try {
        if (sections_.empty())
            throw 0;
        bool qualityOk = false;
        const int q = quality.toInt(&qualityOk);
        const bool reencode = !(scale == 255 && qualityOk && q == 255);
        if (reencode && (!qualityOk || q < 0 || q > 255))
            throw 0;
        auto readRecord = [&](C_File& data, std::int32_t pos, std::int32_t size, int frameTypeFor2, bool config) -> bool {
            // A damaged index can claim up to 2 GB for one frame: a record the
            // data file cannot hold is refused before anything is allocated.
            const std::int64_t end = static_cast<std::int64_t>(pos) - 1 + size;
            if (size < 0 || pos < 1 || (end > data.FileLOF() && end > data.FileLOFNow()))
                return false;
            if (!reencode) {
                // Read into fresh bytes, which only the read writes, at the
                // record's place (no separate seek).
                img = QByteArray(size, Qt::Uninitialized);
                const std::int32_t got = data.FilePeekAt(pos, img);
                if (got != size) {
                    std::fill(img.begin() + std::clamp(got, 0, size), img.end(), '\0');
                    return false;
                }
                sz = size;
                return true;
            }
            img = QByteArray(size, '\0');
            std::int32_t r;
            if (stream <= 1)
                r = data.FileGetAtReEncode(pos, img, scale, static_cast<std::uint8_t>(q), stream);
            else if (stream == 2 || stream == 3)
                r = data.FileGetAtReEncode2(pos, img, scale, static_cast<std::uint8_t>(q),
                                            static_cast<std::uint8_t>(config ? 0 : frameTypeFor2), decoderInstance);
            else if (stream == 4 && !config)
                r = data.FileGetAtReEncode2(pos, img, scale, static_cast<std::uint8_t>(q), 255, decoderInstance);
            else if (stream == 5)
                r = data.FileGetAtReEncode2(pos, img, scale, static_cast<std::uint8_t>(q), 254, decoderInstance);
            else
                r = 0;
            if (r < 0)
                return false;
            sz = r;
            return true;
        };
        if (idx == 0) {
            // Only formats 1, 3 and 5 store a configuration frame.
            if (!hasConfigFrame(header_.videoFormat))
                throw 0;
            int slot = -1;
            for (int k = 0; k < static_cast<int>(sections_.size()); ++k)
                if (sections_[static_cast<std::size_t>(k)].item.frameCount > 0) {
                    slot = k;
                    break;
                }
            if (slot < 0)
                throw 0;
            openSection(slot);
            C_File& data = *sections_[static_cast<std::size_t>(slot)].data;
            QByteArray len(4, '\0');
            if (data.FileGetAt(1, len) != 4)
                throw 0;
            const std::int32_t L = le<std::int32_t>(len.constData());
            if (L < 0 || L > 16777215)
                throw 0;
            if (!readRecord(data, 5, L, 0, true))
                throw 0;
            date = 0;
            return 0;
        }
        const auto loc = locateSpread(idx);
        if (!loc)
            throw 0;
        const int ft = loc->entry.frameType();
        if (type) {
            if (ft >= 128)
                throw 0;
            *type = static_cast<std::uint8_t>(ft);
        }
        const std::int32_t size = loc->entry.size();
        if (size == 0)
            throw 0;
        C_File& data = *sections_[static_cast<std::size_t>(loc->slot)].data;
        if (!readRecord(data, loc->entry.position, size, stream == 3 ? 1 : 0, false))
            throw 0;
        date = toMember(loc->entry.time, utc);
        return 0;
    } catch (...) {
        sz = 0;
        return -1;
    }
}

void CRecording::GetImageData(std::int32_t p_ImgIdx, std::int32_t& p_ImageSz, std::int64_t& p_Date, std::uint8_t* p_FrameType)
{
    getImageData(p_ImgIdx, p_ImageSz, p_Date, p_FrameType, false);
}

void CRecording::GetImageDataUTC(std::int32_t p_ImgIdx, std::int32_t& p_ImageSz, std::int64_t& p_Date,
                                 std::uint8_t* p_FrameType)
{
    getImageData(p_ImgIdx, p_ImageSz, p_Date, p_FrameType, true);
}

void CRecording::getImageData(std::int32_t idx, std::int32_t& sz, std::int64_t& date, std::uint8_t* type, bool utc)
{
    try {
        const auto loc = locateSpread(idx);
        if (!loc) {
            sz = 0;
            return;
        }
        if (type)
            *type = static_cast<std::uint8_t>(loc->entry.frameType());
        sz = loc->entry.size();
        date = toMember(loc->entry.time, utc);
    } catch (...) {
        sz = 0;
    }
}

std::int32_t CRecording::GetPrevIFrameNum(std::int32_t p_Idx)
{
    if (header_.videoFormat == VF_JPEG)
        return p_Idx;
    for (std::int32_t n = p_Idx; n >= 1; --n) {
        // A section that cannot be read (or a count beyond the frames) is
        // passed over as a whole, not frame by frame: a descriptor may claim
        // millions of frames for it.
        std::int32_t below = n - 1;
        try {
            const auto loc = locate(n, &below);
            if (loc && loc->entry.frameType() == 1)
                return n;
        } catch (...) {
        }
        n = below + 1;
    }
    return 1;
}

int CRecording::findSection(std::int64_t t) const
{
    if (sections_.empty() || t < sections_.front().item.start || t >= sections_.back().item.end)
        return -1;
    for (int k = 0; k < static_cast<int>(sections_.size()); ++k) {
        const auto& it = sections_[static_cast<std::size_t>(k)].item;
        if (it.start <= t && it.end >= t)
            return k;
    }
    return -1;
}

std::int32_t CRecording::GetFrameIndexByDate(std::int64_t& p_Date, bool p_UpDateDate)
{
    return frameIndexByDate(p_Date, p_UpDateDate, false);
}

std::int32_t CRecording::GetFrameIndexByDateUTC(std::int64_t& p_Date, bool p_UpDateDate)
{
    return frameIndexByDate(p_Date, p_UpDateDate, true);
}

std::int32_t CRecording::frameIndexByDate(std::int64_t& date, bool update, bool utc)
{
    std::int32_t result = 0;
    try {
        if (sections_.empty())
            return 0;
        const std::int64_t t = fromMember(date, utc);
        auto timeOf = [&](std::int32_t n) -> std::optional<std::int64_t> {
            std::int32_t sz = 0;
            std::int64_t d = 0;
            getImageData(n, sz, d, nullptr, utc);
            if (sz == 0)
                return std::nullopt;
            return d;
        };
        if (t <= sections_.front().item.start) {
            result = 1;
            if (update)
                if (const auto d = timeOf(1))
                    date = *d;
            return result;
        }
        if (t >= sections_.back().item.end) {
            result = header_.totalFrames;
            if (update)
                if (const auto d = timeOf(result))
                    date = *d;
            return result;
        }
        const int k = findSection(t);
        if (k < 0)
            return 0;
        openSection(k, true);
        Section& s = sections_[static_cast<std::size_t>(k)];
        std::int64_t counted = 0;
        for (int i = 0; i < k; ++i)
            counted += sections_[static_cast<std::size_t>(i)].item.frameCount;
        // A damaged descriptor's counts can be negative or add up past the
        // frame numbers' range; no frame of the section has a number then.
        constexpr std::int64_t kLast = std::numeric_limits<std::int32_t>::max();
        if (counted < 0 || counted > kLast || counted + s.item.frameCount > kLast)
            return 0;
        const auto before = static_cast<std::int32_t>(counted);
        if (!s.index->CachingEnabled() && remote_ &&
            (CGlobal::version() > 50 || (CGlobal::version() == 50 && CGlobal::revision() >= 11))) {
            std::int64_t d = t;
            const std::int32_t e = s.index->GetFrameIndexByDate(d);
            if (e < 0 || e >= std::numeric_limits<std::int32_t>::max() - before)
                return 0;
            if (!moreThanAfter(d, t, 5000 * kMsTicks) && !moreThanAfter(t, d, 5000 * kMsTicks))
                return before + e;
            result = before + e + 1;
            if (update)
                if (const auto dd = timeOf(result))
                    date = *dd;
            return result;
        }
        if (!legacy_ && !remote_ && indexFormat_ == 0 && s.index && s.indexReadable) {
            // Frames come at a steady rate, so the time asked says nearly
            // where its entry stands: one read of the entries around that
            // guess mostly holds it, where the search below reads an entry
            // per level of a section never searched before. The guess is
            // taken only where its entries rise strictly, hold no empty one
            // and bracket the time, so that it finds the frame the search
            // finds.
            auto nearGuess = [&]() -> std::optional<std::int32_t> {
                const std::int64_t n = s.item.frameCount;
                const std::int64_t span = s.item.end - s.item.start;
                constexpr auto kNear = static_cast<std::int64_t>(kLeafEntries);
                if (n < 2 * kNear || span <= 0 || t <= s.item.start || t > s.item.end)
                    return std::nullopt;
                const auto guess = static_cast<std::int64_t>(static_cast<double>(t - s.item.start) /
                                                             static_cast<double>(span) * static_cast<double>(n - 1));
                const std::int64_t first = std::clamp<std::int64_t>(guess - kNear / 2, 0, n - kNear);
                const std::int64_t last = first + kNear - 1;
                std::int64_t previous = 0;
                std::optional<std::int64_t> at;
                std::int64_t atTime = 0;
                for (std::int64_t i = first; i <= last; ++i) {
                    const auto e = searchEntry(s, static_cast<std::size_t>(i), static_cast<std::size_t>(first),
                                               static_cast<std::size_t>(last), 0);
                    if (!e || e->empty || (i > first && e->time <= previous) || (i == first && e->time >= t))
                        return std::nullopt;
                    previous = e->time;
                    if (!at && e->time >= t) {
                        at = i;
                        atTime = e->time;
                    }
                }
                if (!at)
                    return std::nullopt;
                if (atTime != t && update && moreThanAfter(toMember(atTime, utc), date, 5000 * kMsTicks))
                    date = toMember(atTime, utc);
                return before + static_cast<std::int32_t>(*at) + 1;
            };
            if (const auto near = nearGuess())
                return *near;
            // The section's index searched in the recording's own time base
            // (the time asked for is converted once, not each entry). An entry
            // that cannot be read sends the search the long way below.
            auto found = [&]() -> std::optional<std::int32_t> {
                std::int32_t lo = 1, hi = s.item.frameCount;
                if (hi < lo)
                    return 0;
                std::uint32_t node = 1;
                while (hi > lo) {
                    const std::int32_t m = lo + (hi - lo) / 2;
                    const auto e = searchEntry(s, static_cast<std::size_t>(m - 1), static_cast<std::size_t>(lo - 1),
                                               static_cast<std::size_t>(hi - 1), node);
                    if (!e)
                        return std::nullopt;
                    if (e->empty)
                        return result;
                    if (e->time == t)
                        return before + m;
                    if (e->time >= t)
                        hi = m;
                    else
                        lo = m + 1;
                    node = node < kProbeNodes ? 2 * node + (e->time >= t ? 0 : 1) : kProbeNodes;
                }
                const auto e = searchEntry(s, static_cast<std::size_t>(lo - 1), static_cast<std::size_t>(lo - 1),
                                           static_cast<std::size_t>(lo - 1), 0);
                if (!e)
                    return std::nullopt;
                if (update && !e->empty && moreThanAfter(toMember(e->time, utc), date, 5000 * kMsTicks))
                    date = toMember(e->time, utc);
                return before + lo;
            }();
            if (found)
                return *found;
        }
        std::int32_t lo = before + 1, hi = before + s.item.frameCount;
        if (hi < lo)
            return 0;
        while (hi > lo) {
            const std::int32_t m = lo + (hi - lo) / 2;
            const auto d = timeOf(m);
            if (!d)
                return result;
            if (*d == date)
                return m;
            if (*d >= date)
                hi = m;
            else
                lo = m + 1;
        }
        result = lo;
        const auto d = timeOf(lo);
        if (update && d && moreThanAfter(*d, date, 5000 * kMsTicks))
            date = *d;
        return result;
    } catch (...) {
        return result;
    }
}

} // namespace mrv::brennix
