// Metadata and text tracks of the recording reader.
#include "recording/CRecording.h"
#include "recording/CRecordingParts.h"

#include "database/CGlobal.h"
#include "files/C_FileSystem.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/Text.h"

#include <algorithm>
#include <limits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mrv::brennix {

using namespace recording_parts;

namespace {

constexpr std::int64_t kSecond = 10000000;

TrackDscItem parseItem(const char* p)
{
    return TrackDscItem{le<std::int32_t>(p), le<std::int64_t>(p + 4), le<std::int64_t>(p + 12), le<std::int32_t>(p + 20),
                        le<std::int32_t>(p + 24)};
}

std::string mdsPath(const std::string& base, int track)
{
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", track);
    return base + "." + digits + ".mds";
}

} // namespace

bool CRecording::repairTrack(std::vector<TrackDscItem>& items, std::int32_t& total, std::int64_t& headerEnd, bool text,
                             int track)
{
    auto dropLast = [&] {
        items.pop_back();
        if (!items.empty()) {
            total = countTaken(total, items.back().entryCount);
            items.back().entryCount = 0;
        }
    };
    if (!items.empty() && items.back().start == 0 && items.back().section == 0)
        dropLast();
    if (items.empty())
        return false;
    if (items.back().end == 0 && headerEnd != 0)
        items.back().end = headerEnd;
    else if (headerEnd == 0 && items.back().end != 0)
        headerEnd = items.back().end;
    if (items.size() > sections_.size())
        dropLast();
    while (!items.empty() && items.back().entryCount == 0) {
        TrackDscItem& it = items.back();
        const std::size_t k = items.size() - 1;
        const int number = text ? it.section : (k < sections_.size() ? sections_[k].item.section : it.section);
        auto idx = newReader(caching_);
        auto dat = newReader(caching_);
        const std::string indexPath = sectionPath(fileName_, text ? SectionFile::TextIndex : SectionFile::MetaIndex, number, track);
        const std::string dataPath = sectionPath(fileName_, text ? SectionFile::TextData : SectionFile::MetaData, number, track);
        std::int32_t n = -1, d = -1;
        if (idx->FileOpen(indexPath, AMREAD + AMBINARY) >= 0)
            n = idx->FileLOF();
        if (dat->FileOpen(dataPath, AMREAD + AMBINARY) >= 0)
            d = dat->FileLOF();
        std::int64_t lastTime = 0;
        std::int32_t count = 0;
        if (n > 0 && d >= 0) {
            n -= n % kIndexEntryBytes;
            count = n / kIndexEntryBytes;
            QByteArray e(kIndexEntryBytes, '\0');
            if (idx->FileGetAt(1, e) == kIndexEntryBytes)
                it.start = le<std::int64_t>(e.constData());
            while (n > 0) {
                if (idx->FileGetAt(n - 15, e) != kIndexEntryBytes) {
                    count = 0;
                    break;
                }
                lastTime = le<std::int64_t>(e.constData());
                if (lastTime != 0)
                    break;
                n -= kIndexEntryBytes;
                --count;
            }
        }
        if (count > 0 && lastTime != 0) {
            it.entryCount = count;
            it.end = lastTime;
            it.byteCount = d;
            total = countAdded(total, count);
            headerEnd = lastTime;
            return true;
        }
        dropLast();
    }
    return !items.empty();
}

bool CRecording::loadTracks()
{
    C_FileSystem fs;
    fs.setRemote(remote_);
    fs.setRemoteHost(remoteHost_);
    fs.setRemotePort(remotePort_);
    fs.setRemotePassword(remotePassword_);
    hasMetaData_ = metaDataEnabled_ && fs.ExistFile(mdsPath(fileName_, 0));
    if (hasMetaData_) {
        int count = 1;
        while (fs.ExistFile(mdsPath(fileName_, count)))
            ++count;
        for (int t = 0; t < count; ++t) {
            auto f = newReader(caching_);
            if (f->FileOpen(mdsPath(fileName_, t), AMREAD + AMBINARY) < 0)
                return false;
            const auto all = readAll(*f);
            if (!all || all->size() < kMetaDataHeaderBytes)
                return false;
            const char* p = all->constData();
            Track tr;
            tr.header = MetaDataDscHeader{le<std::int32_t>(p), le<std::int64_t>(p + 4), le<std::int64_t>(p + 12),
                                          le<std::int32_t>(p + 20), le<std::int32_t>(p + 24)};
            for (std::int32_t i = 0; i < tr.header.itemCount; ++i) {
                const qsizetype at = kMetaDataHeaderBytes + static_cast<qsizetype>(kTrackItemBytes) * i;
                if (at + kTrackItemBytes > all->size())
                    return false;
                tr.items.push_back(parseItem(p + at));
            }
            // A track with no entry left is no track (a recording without any
            // motion event must still open).
            if (!repairTrack(tr.items, tr.header.total, tr.header.end, false, t))
                continue;
            tr.header.itemCount = static_cast<std::int32_t>(tr.items.size());
            tr.index.resize(tr.items.size());
            tr.data.resize(tr.items.size());
            tracks_.push_back(std::move(tr));
        }
        hasMetaData_ = !tracks_.empty();
    }
    hasText_ = fs.ExistFile(fileName_ + ".tes");
    if (hasText_) {
        auto f = newReader(caching_);
        if (f->FileOpen(fileName_ + ".tes", AMREAD + AMBINARY) < 0)
            return false;
        const auto all = readAll(*f);
        if (!all || all->size() < kTextHeaderBytes)
            return false;
        const char* p = all->constData();
        textHeader_ = TextDscHeader{le<std::int64_t>(p), le<std::int64_t>(p + 8), le<std::int32_t>(p + 16),
                                    le<std::int32_t>(p + 20)};
        for (std::int32_t i = 0; i < textHeader_.itemCount; ++i) {
            const qsizetype at = kTextHeaderBytes + static_cast<qsizetype>(kTrackItemBytes) * i;
            if (at + kTrackItemBytes > all->size())
                return false;
            textItems_.push_back(parseItem(p + at));
        }
        textSlots_.resize(1);
        if (repairTrack(textItems_, textHeader_.total, textHeader_.end, true, 0))
            textHeader_.itemCount = static_cast<std::int32_t>(textItems_.size());
        else
            hasText_ = false;
    }
    return true;
}

void CRecording::selectTextSlot(int number)
{
    C_FileSystem fs;
    fs.setRemote(remote_);
    const std::string indexPath = sectionPath(fileName_, SectionFile::TextIndex, number);
    if (!fs.ExistFile(indexPath)) {
        currentTextSlot_ = -1;
        return;
    }
    int slot = -1;
    for (int i = 0; i < static_cast<int>(textSlots_.size()); ++i)
        if (textSlots_[static_cast<std::size_t>(i)].section == number)
            slot = i;
    if (slot < 0) {
        for (int i = 0; i < static_cast<int>(textSlots_.size()) && slot < 0; ++i)
            if (textSlots_[static_cast<std::size_t>(i)].section == -1)
                slot = i;
        if (slot < 0) {
            textSlots_.emplace_back();
            slot = static_cast<int>(textSlots_.size()) - 1;
        }
        textSlots_[static_cast<std::size_t>(slot)].section = number;
    }
    currentTextSlot_ = slot;
    TextSlot& s = textSlots_[static_cast<std::size_t>(slot)];
    if (s.index && s.data)
        return;
    if (!keepOpen_)
        for (int i = 0; i < static_cast<int>(textSlots_.size()); ++i)
            if (i < slot - 1 || i > slot + 1) {
                textSlots_[static_cast<std::size_t>(i)].index.reset();
                textSlots_[static_cast<std::size_t>(i)].data.reset();
            }
    s.index = newReader(caching_);
    s.index->FileOpen(indexPath, AMREAD + AMBINARY);
    s.data = newReader(caching_);
    s.data->FileOpen(sectionPath(fileName_, SectionFile::TextData, number), AMREAD + AMBINARY);
}

void CRecording::openTrackSection(int slot)
{
    for (std::size_t t = 0; t < tracks_.size(); ++t) {
        Track& tr = tracks_[t];
        const auto k = static_cast<std::size_t>(slot);
        if (k >= tr.items.size() || (tr.index[k] && tr.data[k]))
            continue;
        if (!keepOpen_)
            for (std::size_t i = 0; i < tr.items.size(); ++i)
                if (static_cast<int>(i) < slot - 1 || static_cast<int>(i) > slot + 1) {
                    tr.index[i].reset();
                    tr.data[i].reset();
                }
        const int number = k < sections_.size() ? sections_[k].item.section : tr.items[k].section;
        tr.index[k] = newReader(caching_);
        tr.index[k]->FileOpen(sectionPath(fileName_, SectionFile::MetaIndex, number, static_cast<int>(t)), AMREAD + AMBINARY);
        tr.data[k] = newReader(caching_);
        tr.data[k]->FileOpen(sectionPath(fileName_, SectionFile::MetaData, number, static_cast<int>(t)), AMREAD + AMBINARY);
    }
    if (hasText_ && slot < static_cast<int>(sections_.size()))
        selectTextSlot(sections_[static_cast<std::size_t>(slot)].item.section);
}

const std::vector<TrackDscItem>* CRecording::trackItems(TrackRef ref) const
{
    if (ref.text)
        return hasText_ ? &textItems_ : nullptr;
    if (!hasMetaData_ || ref.track < 0 || ref.track >= static_cast<int>(tracks_.size()))
        return nullptr;
    return &tracks_[static_cast<std::size_t>(ref.track)].items;
}

std::int32_t CRecording::trackTotal(TrackRef ref) const
{
    if (ref.text)
        return hasText_ ? textHeader_.total : -1;
    if (!trackItems(ref))
        return -1;
    return tracks_[static_cast<std::size_t>(ref.track)].header.total;
}

C_File* CRecording::trackIndexReader(TrackRef ref, int item)
{
    if (ref.text) {
        selectTextSlot(textItems_.at(static_cast<std::size_t>(item)).section);
        if (currentTextSlot_ < 0)
            return nullptr;
        return textSlots_[static_cast<std::size_t>(currentTextSlot_)].index.get();
    }
    openTrackSection(item);
    return tracks_.at(static_cast<std::size_t>(ref.track)).index.at(static_cast<std::size_t>(item)).get();
}

C_File* CRecording::trackDataReader(TrackRef ref, int item)
{
    if (ref.text)
        return currentTextSlot_ < 0 ? nullptr : textSlots_[static_cast<std::size_t>(currentTextSlot_)].data.get();
    return tracks_.at(static_cast<std::size_t>(ref.track)).data.at(static_cast<std::size_t>(item)).get();
}

bool CRecording::trackEntry(TrackRef ref, std::int32_t n, IndexEntry& entry, int& item)
{
    const auto* items = trackItems(ref);
    if (!items || items->empty() || n < 1 || n > trackTotal(ref))
        return false;
    std::int64_t sum = 0;
    for (std::size_t i = 0; i < items->size(); ++i) {
        const std::int64_t before = sum;
        sum += (*items)[i].entryCount;
        if (sum < n)
            continue;
        item = static_cast<int>(i);
        C_File* idx = trackIndexReader(ref, item);
        if (!idx)
            return false;
        QByteArray e(kIndexEntryBytes, '\0');
        if (idx->FileGetAt(static_cast<std::int32_t>((n - before - 1) * kIndexEntryBytes + 1), e) != kIndexEntryBytes)
            return false;
        std::memcpy(&entry, e.constData(), sizeof entry);
        return true;
    }
    return false;
}

std::int16_t CRecording::getTrackEntry(TrackRef ref, std::int32_t n, QByteArray* data, std::int32_t& size,
                                       std::int64_t& date, bool utc)
{
    try {
        IndexEntry e;
        int item = 0;
        if (!trackEntry(ref, n, e, item)) {
            size = 0;
            return -1;
        }
        const std::int32_t sz = e.size();
        if (data) {
            C_File* d = trackDataReader(ref, item);
            QByteArray buf(sz, '\0');
            if (!d || (sz > 0 && d->FileGetAt(e.position, buf) != sz)) {
                size = 0;
                return -1;
            }
            *data = buf;
        }
        size = sz;
        date = toMember(e.time, utc);
        return 0;
    } catch (...) {
        size = 0;
        return -1;
    }
}

std::int32_t CRecording::trackIndexByDate(TrackRef ref, std::int64_t& p, bool update, bool utc)
{
    try {
        const auto* items = trackItems(ref);
        if (!items || items->empty())
            return -1;
        const std::int64_t q = fromMember(p, utc);
        const std::int64_t firstStart = items->front().start;
        if (q <= firstStart && q / kSecond < firstStart / kSecond)
            return -1;
        auto timeOf = [&](std::int32_t n) -> std::optional<std::int64_t> {
            std::int32_t sz = 0;
            std::int64_t d = 0;
            if (getTrackEntry(ref, n, nullptr, sz, d, utc) != 0)
                return std::nullopt;
            return d;
        };
        if (q >= items->back().end) {
            if (q - items->back().end > 2 * kSecond)
                return -1;
            const std::int32_t total = trackTotal(ref);
            if (update)
                if (const auto d = timeOf(total))
                    p = *d;
            return total;
        }
        std::size_t k = 0;
        std::int64_t counted = 0;
        while (k < items->size() && (*items)[k].end < q)
            counted += (*items)[k++].entryCount;
        if (k == items->size())
            return -1;
        // A damaged descriptor's counts can be negative or add up past the
        // entry numbers' range; no entry of the section has a number then.
        constexpr std::int64_t kLast = std::numeric_limits<std::int32_t>::max();
        if (counted < 0 || counted > kLast || counted + (*items)[k].entryCount > kLast)
            return -1;
        const auto before = static_cast<std::int32_t>(counted);
        C_File* idx = trackIndexReader(ref, static_cast<int>(k));
        if (!idx)
            return -1;
        if (!idx->CachingEnabled() && remote_ &&
            (CGlobal::version() > 50 || (CGlobal::version() == 50 && CGlobal::revision() >= 11))) {
            std::int64_t t = q;
            const std::int32_t e = idx->GetFrameIndexByDate(t);
            if (std::llabs(q - t) <= 2 * kSecond)
                return e + before;
            if (update)
                if (const auto d = timeOf(e + before + 1))
                    p = *d;
            return e + before + 1;
        }
        std::int32_t lo = before + 1, hi = before + (*items)[k].entryCount;
        std::optional<std::pair<std::int32_t, std::int64_t>> fallback;
        while (hi > lo) {
            const std::int32_t m = lo + (hi - lo) / 2;
            const auto d = timeOf(m);
            if (!d)
                return -1;
            if (*d == p)
                return m;
            if (*d >= p)
                hi = m;
            else
                lo = m + 1;
            if (*d < p && p - *d <= 2 * kSecond)
                fallback = std::make_pair(m, *d);
        }
        auto d = timeOf(lo);
        if (!d)
            return -1;
        std::int32_t m = lo;
        if (std::llabs(p - *d) > 2 * kSecond) {
            if (!fallback)
                return -1;
            m = fallback->first;
            d = fallback->second;
        }
        if (*d - p > kSecond) {
            if (!fallback || p - fallback->second >= 2 * kSecond)
                return -1;
            m = fallback->first;
            d = fallback->second;
        }
        if (update)
            p = *d;
        return m;
    } catch (...) {
        return -1;
    }
}

std::int32_t CRecording::loadTrackInMemory(TrackRef ref)
{
    try {
        if (!trackItems(ref))
            return -1;
        auto f = newReader(caching_);
        const std::string dsc = ref.text ? fileName_ + ".tes" : mdsPath(fileName_, ref.track);
        if (f->FileOpen(dsc, AMREAD + AMBINARY) < 0)
            return -1;
        const auto all = readAll(*f);
        const qsizetype headerBytes = ref.text ? kTextHeaderBytes : kMetaDataHeaderBytes;
        if (!all || all->size() < headerBytes)
            return -1;
        const std::int32_t itemCount = le<std::int32_t>(all->constData() + (ref.text ? 20 : 24));
        std::vector<float> values;
        std::vector<QString> texts;
        std::vector<std::int64_t> times;
        for (std::int32_t i = 0; i < itemCount && headerBytes + kTrackItemBytes * (i + 1) <= all->size(); ++i) {
            const TrackDscItem it = parseItem(all->constData() + headerBytes + kTrackItemBytes * i);
            auto idx = newReader(caching_);
            auto dat = newReader(caching_);
            if (idx->FileOpen(sectionPath(fileName_, ref.text ? SectionFile::TextIndex : SectionFile::MetaIndex, it.section, ref.track),
                              AMREAD + AMBINARY) < 0 ||
                dat->FileOpen(sectionPath(fileName_, ref.text ? SectionFile::TextData : SectionFile::MetaData, it.section, ref.track),
                              AMREAD + AMBINARY) < 0)
                return -1;
            const auto index = readAll(*idx);
            const auto data = readAll(*dat);
            if (!index || !data)
                return -1;
            for (qsizetype at = 0; at + kIndexEntryBytes <= index->size(); at += kIndexEntryBytes) {
                IndexEntry e;
                std::memcpy(&e, index->constData() + at, sizeof e);
                const qsizetype pos = e.position - 1;
                const qsizetype size = e.size();
                if (pos < 0 || pos + (ref.text ? size : 4) > data->size())
                    return -1;
                if (ref.text) {
                    texts.push_back(QString::fromStdString(
                        mrv::platform::cp1252ToUtf8(std::string(data->constData() + pos, static_cast<std::size_t>(size)))));
                } else {
                    values.push_back(le<float>(data->constData() + pos));
                }
                times.push_back(e.time);
            }
        }
        if (ref.text) {
            texts_ = std::move(texts);
            textTimes_ = std::move(times);
        } else {
            Track& tr = tracks_[static_cast<std::size_t>(ref.track)];
            tr.values = std::move(values);
            tr.times = std::move(times);
        }
        return 0;
    } catch (...) {
        return -1;
    }
}

std::int32_t CRecording::GetMetaDataTrackType(std::int32_t track) const
{
    return trackItems({false, track}) ? tracks_[static_cast<std::size_t>(track)].header.trackType : -1;
}

std::int32_t CRecording::TotalMetaData(std::int32_t track) const { return trackTotal({false, track}); }

void CRecording::GetMetaDataData(std::int32_t track, std::int32_t idx, std::int32_t& size, std::int64_t& date)
{
    getTrackEntry({false, track}, idx, nullptr, size, date, false);
}
void CRecording::GetMetaDataDataUTC(std::int32_t track, std::int32_t idx, std::int32_t& size, std::int64_t& date)
{
    getTrackEntry({false, track}, idx, nullptr, size, date, true);
}
std::int16_t CRecording::GetMetaData(std::int32_t track, std::int32_t idx, QByteArray& data, std::int32_t& size,
                                     std::int64_t& date)
{
    return getTrackEntry({false, track}, idx, &data, size, date, false);
}
std::int16_t CRecording::GetMetaDataUTC(std::int32_t track, std::int32_t idx, QByteArray& data, std::int32_t& size,
                                        std::int64_t& date)
{
    return getTrackEntry({false, track}, idx, &data, size, date, true);
}
std::int32_t CRecording::GetMetaDataIndexByDate(std::int32_t track, std::int64_t& date, bool update)
{
    return trackIndexByDate({false, track}, date, update, false);
}
std::int32_t CRecording::GetMetaDataIndexByDateUTC(std::int32_t track, std::int64_t& date, bool update)
{
    return trackIndexByDate({false, track}, date, update, true);
}
std::int32_t CRecording::LoadMetaDataInMemory(std::int32_t track) { return loadTrackInMemory({false, track}); }

std::int32_t CRecording::GetMetaDataFromMemory(std::int32_t track, std::int32_t idx, QVariant& value, std::int64_t& date) const
{
    if (!trackItems({false, track}))
        return -1;
    const Track& tr = tracks_[static_cast<std::size_t>(track)];
    if (idx < 0 || idx >= static_cast<std::int32_t>(tr.values.size()))
        return -1;
    value = QVariant(tr.values[static_cast<std::size_t>(idx)]);
    date = tr.times[static_cast<std::size_t>(idx)];
    return 0;
}

std::int16_t CRecording::GetText(std::int32_t idx, QByteArray& text, std::int32_t& size, std::int64_t& date)
{
    return getTrackEntry({true, 0}, idx, &text, size, date, false);
}
std::int16_t CRecording::GetTextUTC(std::int32_t idx, QByteArray& text, std::int32_t& size, std::int64_t& date)
{
    return getTrackEntry({true, 0}, idx, &text, size, date, true);
}
void CRecording::GetTextData(std::int32_t idx, std::int32_t& size, std::int64_t& date)
{
    getTrackEntry({true, 0}, idx, nullptr, size, date, false);
}
void CRecording::GetTextDataUTC(std::int32_t idx, std::int32_t& size, std::int64_t& date)
{
    getTrackEntry({true, 0}, idx, nullptr, size, date, true);
}
std::int32_t CRecording::GetTextIndexByDate(std::int64_t& date, bool update)
{
    return trackIndexByDate({true, 0}, date, update, false);
}
std::int32_t CRecording::GetTextIndexByDateUTC(std::int64_t& date, bool update)
{
    return trackIndexByDate({true, 0}, date, update, true);
}
std::int32_t CRecording::LoadTextInMemory() { return loadTrackInMemory({true, 0}); }

std::int32_t CRecording::GetTextFromMemory(std::int32_t idx, QVariant& text, std::int64_t& date) const
{
    if (!hasText_ || idx < 0 || idx >= static_cast<std::int32_t>(texts_.size()))
        return -1;
    text = texts_[static_cast<std::size_t>(idx)];
    date = textTimes_[static_cast<std::size_t>(idx)];
    return 0;
}

} // namespace mrv::brennix
