// The recording reader's sound, from a time on.
#include "recording/CRecording.h"
#include "recording/CRecordingParts.h"

#include "recording/FrameClassifier.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/FileTime.h"

#include <algorithm>

namespace mrv::brennix {

using namespace recording_parts;

// Finds the sample heard at t and leaves the section's audio file at its first byte, from where
// GetSamples reads on without a seek. Samples and byte positions both count from 1, so sample s
// starts at byte (s - 1) * B + 1. Returns 0, or -1 when no sample is found for t; the first two
// checks leave an earlier position as it was, later failures clear it.
std::int32_t CRecording::SetAudioPosition(std::int64_t t)
{
    try {
        if (sections_.empty() || audioItems_.empty())
            return -1;
        if (t < sections_.front().item.start || t > sections_.back().item.end)
            return -1;
        const int k = findSection(t);
        // findSection leaves out the recording's very end, so a t equal to it passes the check
        // above and is refused here, as is a time between two sections.
        if (k < 0) {
            audioSample_ = -1;
            return -1;
        }
        openSection(k);
        audioSection_ = k;
        const double R = audioSampleRate(audioHeader_.audioFormat);
        const double B = BytesPerSample();
        // Audio items go by slot, like the sections; a slot without one throws and ends in -1.
        const std::int32_t count = audioItems_.at(static_cast<std::size_t>(k)).sampleCount;
        C_File* audio = sections_[static_cast<std::size_t>(k)].audio.get();
        if (!audio)
            throw 0;
        // Records name the section by its number, which differs from its slot
        // once sections were inserted, removed or numbered past 31999.
        const int number = sections_[static_cast<std::size_t>(k)].item.section;
        if (hasResync_) {
            // Walked from the back, so that with records in time order the latest one at or before
            // t is counted from.
            for (int i = static_cast<int>(resync_.size()) - 1; i >= 0; --i) {
                const SyncRecord& r = resync_[static_cast<std::size_t>(i)];
                if (r.time > t || r.section != number)
                    continue;
                // For example, 500 ms after a record at sample 8001, at 8000 samples a second, u
                // is 4000: sample 12001, which at 2 bytes a sample starts at byte 24001.
                const std::int64_t u = nearest(static_cast<double>(t - r.time) / kMsTicks * R / 1000.0);
                if (i + 1 < static_cast<int>(resync_.size())) {
                    const SyncRecord& next = resync_[static_cast<std::size_t>(i + 1)];
                    // The next record's time is after t, so a count that already reaches its
                    // sample means t lies in the gap before it.
                    if (next.section == number && r.sample + u >= next.sample) {
                        audioSample_ = -1;
                        return -1;
                    }
                } else if (r.sample + u >= count) {
                    audioSample_ = -1;
                    return -1;
                }
                if (audio->FileSeek(static_cast<std::int32_t>(nearest((r.sample + u - 1) * B + 1))) < 0)
                    throw 0;
                audioSample_ = static_cast<std::int32_t>(r.sample + u);
                audioTime_ = t;
                return 0;
            }
        }
        // Taken apart as doubles: a damaged file's section start can lie so
        // far from the time that their difference does not fit.
        const std::int64_t l = nearest(
            (static_cast<double>(t) - static_cast<double>(sections_[static_cast<std::size_t>(k)].item.start)) / kMsTicks *
            R / 1000.0);
        // Before the section's first realignment that follows sound: a
        // sample counted from the section's start that reaches it lies in
        // the gap before it (the samples from there on belong to the later
        // time). A realignment at the first sample leaves nothing before it.
        if (hasResync_) {
            for (const SyncRecord& r : resync_) {
                if (r.section != number || r.sample <= 1)
                    continue;
                if (l + 1 >= r.sample) {
                    audioSample_ = -1;
                    return -1;
                }
                break;
            }
        }
        // l counts from 0, hence sample l + 1 at byte l * B + 1.
        if (l + 1 < count) {
            if (audio->FileSeek(static_cast<std::int32_t>(nearest(l * B + 1))) < 0)
                throw 0;
            audioSample_ = static_cast<std::int32_t>(l + 1);
            audioTime_ = t;
            return 0;
        }
        audioSample_ = -1;
        return -1;
    } catch (...) {
        audioSample_ = -1;
        return -1;
    }
}

// Reads on from the current sample. Returns 0 after a plain read, 1 when it stopped at a
// realignment, 2 at the end of the recording and -1 on failure; with 1 and 2 p_SamplesRead may be
// less than asked for.
std::int32_t CRecording::GetSamples(QByteArray& p_Buf, std::int32_t p_SamplesDesired, std::int32_t& p_SamplesRead)
{
    try {
        const std::int32_t a = audioSample_;
        const std::int32_t n = p_SamplesDesired;
        if (a == -1)
            return 0;
        p_SamplesRead = 0;
        const double B = BytesPerSample();
        const double R = audioSampleRate(audioHeader_.audioFormat);
        C_File* audio = sections_.at(static_cast<std::size_t>(audioSection_)).audio.get();
        if (!audio)
            return -1;
        // Reads `samples` samples; a failed read is an error, never silence.
        auto read = [&](std::int64_t samples, QByteArray& out) {
            out = QByteArray(static_cast<qsizetype>(nearest(samples * B - 1) + 1), '\0');
            if (audio->FileGet(out) != out.size())
                throw 0;
        };
        auto advance = [&](std::int64_t samples) {
            audioTime_ += static_cast<std::int64_t>(std::llround(static_cast<double>(samples) * 1000.0 / R * kMsTicks));
        };
        if (hasResync_) {
            const int number = sections_.at(static_cast<std::size_t>(audioSection_)).item.section;
            for (const SyncRecord& r : resync_) {
                // Stops just before the realigned sample, so that one buffer does not span a jump
                // in time. With a = 100, n = 80 and a record at 150, samples 100 to 149 are given
                // and the next call starts at 150 with the record's time.
                if (r.section == number && r.sample > a && r.sample <= static_cast<std::int64_t>(a) + n) {
                    const std::int32_t c = r.sample - a;
                    audioTime_ = r.time;
                    read(c, p_Buf);
                    audioSample_ = r.sample;
                    p_SamplesRead = c;
                    return 1;
                }
            }
        }
        const std::int32_t S = audioItems_.at(static_cast<std::size_t>(audioSection_)).sampleCount;
        // The request runs past the section's last sample S. With S = 1000, a = 951 and n = 80, e
        // is 50 and the other 30 come from the next section; e is 0 when the last read ended
        // exactly at S.
        if (static_cast<std::int64_t>(a) + n - 1 > S) {
            const std::int32_t e = S - a + 1;
            if (e > 0) {
                read(e, p_Buf);
                audioSample_ = a + e;
                p_SamplesRead = e;
                advance(e);
            } else {
                p_Buf.clear();
            }
            const std::int32_t got = std::max(e, 0);
            if (audioSection_ + 1 >= static_cast<int>(audioItems_.size())) {
                audioTime_ = -1;
                return 2;
            }
            // From here on `read` must not be used: it still holds the previous section's file.
            // The nested call fetches the new one and may itself cross further sections.
            ++audioSection_;
            audioSample_ = 1;
            openSection(audioSection_);
            C_File* next = sections_.at(static_cast<std::size_t>(audioSection_)).audio.get();
            if (!next || next->FileSeek(1) < 0)
                return -1;
            QByteArray rest;
            std::int32_t r = 0;
            if (GetSamples(rest, n - got, r) == -1)
                return -1;
            const qsizetype head = static_cast<qsizetype>(nearest(got * B));
            p_Buf.resize(static_cast<qsizetype>(nearest((got + r) * B - 1) + 1));
            // Both parts were rounded to whole bytes separately, so the copy is limited to the
            // room left after the head.
            std::memcpy(p_Buf.data() + head, rest.constData(), static_cast<std::size_t>(std::min(rest.size(), p_Buf.size() - head)));
            p_SamplesRead = got + r;
            return 0;
        }
        read(n, p_Buf);
        audioSample_ = a + n;
        p_SamplesRead = n;
        advance(n);
        return 0;
    } catch (...) {
        return -1;
    }
}

} // namespace mrv::brennix
