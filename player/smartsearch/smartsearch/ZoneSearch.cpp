/*
 * Searches a recording for motion inside given zones and keeps one motion level per frame, taken
 * from a motion filter in a local decoder or on a remote server. Run prepares the chosen side,
 * then stamps, reads and analyses frame after frame; Sections turns the levels into runs of
 * frames. Locally, pictures may come out several frames late, so a queue remembers which results
 * each frame fed in has to fill. Remotely, the level comes back as the data of the read itself.
 * Frame numbers towards the recording count from 1, result indices from 0.
 */
#include "smartsearch/ZoneSearch.h"

#include "CMorvaneVideoDec.h"
#include "mrv/pesgrove/Pesgrove.h"

#include "channel/CRemoteImageProc.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace mrv::smartsearch {
namespace {

using mrv::brennix::CRecording;

constexpr std::int64_t kTicksPerMs = 10000;
constexpr std::int64_t kStep = 40 * kTicksPerMs;   // the synthetic clock's step
constexpr std::int64_t kMaxGap = 500 * kTicksPerMs; // a longer gap is stamped kStep on
constexpr std::uint8_t kSensitivity = 25;

// Halves go to the even neighbour.
std::int64_t nearest(double x)
{
    return static_cast<std::int64_t>(std::nearbyint(x));
}

void putLe32(QByteArray& out, std::int32_t v)
{
    const auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((u >> (8 * i)) & 0xFF));
}

// Needs at least four bytes; the callers check the length first. The copy avoids reading a float
// through a pointer that may not be aligned.
float leFloat(const QByteArray& bytes)
{
    float f = 0;
    std::memcpy(&f, bytes.constData(), sizeof f);
    return f;
}

// The recording's stored frames are asked for as stored (255, 255) except
// JPEG pictures, which a server may scale and compress again.
std::uint8_t readScale(const CRecording& rec, std::uint8_t scale)
{
    return rec.VideoFormat() == 0 ? scale : 255;
}

} // namespace

// Turns a box in pixels into thousandths of the picture, both edges inclusive, hence the - 1. In a
// picture 640 wide, left 320 and width 64 give 500 and 383 * 1000 / 640 = 598. A picture without a
// size leaves the zone at its defaults.
ZoneRect ZoneOfBox(double left, double top, double width, double height, double pictureWidth, double pictureHeight)
{
    ZoneRect z;
    if (pictureWidth <= 0 || pictureHeight <= 0)
        return z;
    z.left = static_cast<std::int32_t>(nearest(left * 1000 / pictureWidth));
    z.top = static_cast<std::int32_t>(nearest(top * 1000 / pictureHeight));
    z.right = static_cast<std::int32_t>(nearest((left + width - 1) * 1000 / pictureWidth));
    z.bottom = static_cast<std::int32_t>(nearest((top + height - 1) * 1000 / pictureHeight));
    return z;
}

// Lays out the filter's properties: four bytes of header, then four little-endian 32-bit values
// per zone, so two zones make 36 bytes. The count has to fit in one byte, so zones after the 255th
// are dropped.
QByteArray ZoneBlock(const std::vector<ZoneRect>& zones)
{
    QByteArray block;
    const auto n = static_cast<std::uint8_t>(std::min<std::size_t>(zones.size(), 255));
    block.append(static_cast<char>(n));
    block.append(static_cast<char>(kSensitivity));
    block.append('\0'); // the filter does not mark the frames
    block.append('\0'); // every stamped frame is analysed
    for (std::size_t i = 0; i < n; ++i) {
        putLe32(block, zones[i].left);
        putLe32(block, zones[i].top);
        putLe32(block, zones[i].right);
        putLe32(block, zones[i].bottom);
    }
    return block;
}

// Reads the set-up data from the recording and tries the decoder with it, falling back step by
// step on colour, on a first picture and on interlacing. Returns false with the reason in error.
// Both error and plan may be null, and plan is written only on success.
bool SetUpDecoder(CRecording& rec, CMorvaneVideoDec& decoder, bool yuv, std::uint8_t scale, std::uint8_t quality,
                  QString* error, DecoderPlan* plan)
{
    const int vf = rec.VideoFormat();
    // Formats 1 and 3 are set up from frame 0, which carries parameter sets and no picture; the
    // others start from the first real frame.
    const std::int32_t setupFrame = vf == 1 || vf == 3 ? 0 : 1;
    QByteArray data;
    std::int32_t size = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(&decoder) & 0x7FFFFFFF);
    std::int64_t date = 0;
    std::uint8_t type = 0;
    const std::uint8_t s = readScale(rec, scale), q = readScale(rec, quality);
    if (rec.GetImageUTC(setupFrame, data, size, date, &type, s, QVariant(q), 0) != 0 || size < 1) {
        if (error)
            *error = QStringLiteral("the recording's set-up data (frame %1) cannot be read").arg(setupFrame);
        return false;
    }
    data.truncate(size);
    const short format = vf >= 0 && vf <= 3 ? static_cast<short>(vf) : static_cast<short>(CMorvaneVideoDec::IVD_VF_MxPEG);
    // The motion filter reads the luma of YUY2 as it is; BGR where the
    // decoder has no YUY2.
    const bool tryYuv = yuv && (vf == 0 || vf > 3);
    // The picture class takes the decoder's RGB order; the motion filter
    // reads BGR or the luma of YUY2.
    const short plain = static_cast<short>(yuv ? CMorvaneVideoDec::IVD_COLOR_BGR : CMorvaneVideoDec::IVD_COLOR_RGB);
    short flags = 0;
    // The search takes its results in frame order whenever the pictures
    // come: the decoder works on several frames at once.
    if (yuv)
        decoder.SetPictureDelay(mrv::pesgrove::WorkingPictureDelay());
    // Captures flags by reference, and falls back to the plain colour only when the decoder
    // rejects the output format. Other errors go back to the caller unchanged.
    const auto initialize = [&](const QByteArray& setUp, short colour) {
        short rc = decoder.Initialize(QVariant(setUp), format, colour, 0, flags);
        if (rc == CMorvaneVideoDec::IVD_UNSUPPORTED_OUTPUT && colour != plain)
            rc = decoder.Initialize(QVariant(setUp), format, plain, 0, flags);
        return rc;
    };
    short rc = initialize(data, tryYuv ? static_cast<short>(CMorvaneVideoDec::IVD_COLOR_YUY2) : plain);
    if (rc != 0 && setupFrame == 0) {
        // Parameter sets alone tell the decoder no picture size: it learns
        // it from the first picture, given with them.
        QByteArray first;
        std::int32_t firstSize = size;
        if (rec.GetImageUTC(1, first, firstSize, date, &type, 255, QVariant(255), 0) == 0 && firstSize > 0)
            rc = initialize(data + first.left(firstSize), plain);
    }
    if (rc == 0 && vf == 2) {
        // H.263 above CIF comes interlaced from the cameras that send it.
        decoder.Decode(QVariant(data));
        const auto& h = decoder.FrameHeader();
        // The height is taken without its sign, since a bitmap header stores top-down pictures
        // with a negative height. A 704 x 576 picture takes this branch, a 352 x 288 one does not.
        if (h.biWidth > 352 && std::abs(h.biHeight) > 288) {
            flags = CMorvaneVideoDec::IVD_FLAG_INTERLACED;
            rc = decoder.Initialize(QVariant(data), format, plain, 0, flags);
        }
    }
    if (rc != 0) {
        if (error)
            *error = QStringLiteral("the decoder refuses the recording's set-up data (code %1)").arg(rc);
        return false;
    }
    if (plan)
        *plan = {format, flags};
    return true;
}

ZoneSearch::ZoneSearch(CRecording& rec) : rec_(rec) {}

ZoneSearch::~ZoneSearch() = default;

// Not to be called from a progress callback: remote_ is read all through a run, while prepare
// opens only the side chosen at its start.
void ZoneSearch::setRemote(const RemoteServer& server)
{
    remote_ = true;
    server_ = server;
}

bool ZoneSearch::fail(const QString& message)
{
    error_ = message;
    return false;
}

// Gets the motion filter ready on the chosen side. Run calls finish even when this fails, because
// the filter or the server's instance may already exist by then.
bool ZoneSearch::prepare(const std::vector<ZoneRect>& zones)
{
    if (zones.size() > static_cast<std::size_t>(kMaxZones))
        return fail(QStringLiteral("at most %1 zones can be searched, %2 were given").arg(kMaxZones).arg(zones.size()));
    const QByteArray block = ZoneBlock(zones);
    // Forgets the position of an earlier run, so a search that starts after frame 1 first feeds
    // the frames from the previous I-frame on.
    lastSearched_ = 0;
    if (!remote_) {
        // The decoder is kept between runs and set up once. It also stays in place when its set-up
        // fails, so a later run gets as far as the HasDecoder check.
        if (!decoder_) {
            ownDecoder_ = std::make_unique<CMorvaneVideoDec>();
            decoder_ = ownDecoder_.get();
            QString why;
            if (!SetUpDecoder(rec_, *decoder_, true, scale_, quality_, &why))
                return fail(why);
        }
        if (!decoder_->HasDecoder())
            return fail(QStringLiteral("the recording's frames cannot be decoded"));
        if (decoder_->AddFilter(CMorvaneVideoDec::kFilterMotion) != 0 ||
            decoder_->SetFilterProps(CMorvaneVideoDec::kFilterMotion, QVariant(block)) != 0)
            return fail(QStringLiteral("the motion filter cannot be set up"));
        return true;
    }
    if (!proc_)
        proc_ = std::make_unique<mrv::brennix::CRemoteImageProc>();
    proc_->setRemote(true);
    proc_->setRemoteHost(server_.host);
    proc_->setRemotePort(server_.port);
    proc_->setRemotePassword(server_.password);
    instance_ = proc_->Initialize(CMorvaneVideoDec::kFilterMotion, QVariant(block));
    const QString where = QStringLiteral("%1:%2").arg(server_.host).arg(server_.port);
    if (instance_ < 0)
        return fail(QStringLiteral("the server %1 did not start the motion filter: it cannot be reached or refuses "
                                   "the password")
                        .arg(where));
    if (instance_ == 0)
        return fail(QStringLiteral("the server %1 refused to start the motion filter").arg(where));
    if (rec_.VideoFormat() != 0) {
        // The server's instance takes the stream headers first; without
        // them it could analyse no frame.
        QByteArray data;
        // Remote reads take the instance number in through size, which then comes back as the
        // length of the answer.
        std::int32_t size = instance_;
        std::int64_t date = 0;
        if (rec_.GetImageUTC(0, data, size, date, nullptr, 1, QVariant(1), 5) != 0)
            return fail(QStringLiteral("the server %1 did not take the stream headers of the recording").arg(where));
    }
    return true;
}

// Releases the filter but keeps the decoder and proc_ for the next run. Only a positive instance
// was really started, and setting it to 0 keeps a second call from finalizing it again.
void ZoneSearch::finish()
{
    if (remote_) {
        if (proc_ && instance_ > 0)
            proc_->Finalize(instance_);
        instance_ = 0;
    } else if (decoder_) {
        decoder_->RemoveFilter(CMorvaneVideoDec::kFilterMotion);
    }
}

// Reads frame n for analysis. When n does not follow the last one searched, the frames it depends
// on are passed through the decoder or the server's filter first, since a predicted frame cannot
// be decoded alone.
bool ZoneSearch::readSearchFrame(std::int32_t n, QByteArray& data, std::int32_t& size, std::int64_t& stamp,
                                 std::uint8_t& type)
{
    const std::int32_t total = rec_.TotalFrames();
    const std::int32_t target = ((n - 1) % total) + 1;
    const std::uint8_t s = remote_ ? 1 : readScale(rec_, scale_), q = remote_ ? 1 : readScale(rec_, quality_);
    if (n != lastSearched_ + 1) {
        std::int32_t k = rec_.GetPrevIFrameNum(n);
        // The decoder holds the frames up to the last one it was given.
        if (lastSearched_ < target && k < lastSearched_)
            k = lastSearched_ + 1;
        QByteArray scratch;
        while (k != target) {
            std::int32_t sz = remote_ ? instance_ : 0;
            std::int64_t t = 0;
            const auto rc = rec_.GetImageUTC(k, scratch, sz, t, nullptr, s, QVariant(q), remote_ ? 4 : 0);
            // A frame the server could not read leaves its filter behind
            // the recording, as a decoder here would be.
            if (rc != 0 || (!remote_ && sz <= 0))
                return fail(QStringLiteral("frame %1 cannot be read").arg(k));
            // The empty entry asks for no result. The return value is not looked at: a catch-up
            // frame that yields nothing is left out of the queue and the search goes on.
            if (!remote_)
                feed(scratch.left(sz), {});
            k = (k % total) + 1;
        }
    }
    size = remote_ ? instance_ : 0;
    std::int64_t t = 0;
    const auto rc = rec_.GetImageUTC(target, data, size, t, nullptr, s, QVariant(q), remote_ ? 5 : 0);
    lastSearched_ = target;
    if (rc != 0 || (!remote_ && size <= 0))
        return fail(QStringLiteral("frame %1 cannot be read").arg(target));
    std::int32_t sz = 0;
    rec_.GetImageDataUTC(n, sz, stamp, &type);
    return true;
}

// Searches the zero-based range first to last, clamped to the recording. Cancelling also returns
// true, so cancelled_ tells the two apart. Frames that were not reached keep the level 0.
bool ZoneSearch::Run(const std::vector<ZoneRect>& zones, bool fast, std::int32_t first, std::int32_t last,
                     const Progress& progress)
{
    const std::int32_t total = rec_.TotalFrames();
    error_.clear();
    cancelled_ = false;
    analysed_ = 0;
    results_.assign(static_cast<std::size_t>(std::max(total, 0)), 0.0F);
    if (total <= 0)
        return fail(QStringLiteral("the recording has no frames"));
    first = std::clamp(first, 0, total - 1);
    last = std::clamp(last, first, total - 1);
    if (!prepare(zones)) {
        finish();
        return false;
    }
    const int vf = rec_.VideoFormat();
    std::int64_t stamp = mrv::brennix::modTimeFuncs::LocalNowFileTime();
    cursor_ = first + 1;
    // Kept as a double so that the fractions of a fast step add up; cursor_ is cut down from it on
    // each turn.
    double position = cursor_;
    double step = 1;
    if (fast) {
        // FPS() counts in 256ths, so 6400 means 25 frames a second and a step of 12.5, about two
        // samples per second. The cursor then goes 1, 13, 26.
        step = static_cast<double>(rec_.FPS() / 256) / 2;
        if (step < 1)
            step = 1;
    }
    fillLast_ = last;
    waiting_.clear();
    QByteArray data;
    while (cursor_ <= last + 1) {
        // Asked before the frame is read, with its zero-based index; returning false ends the
        // search there.
        if (progress && !progress(cursor_ - 1)) {
            cancelled_ = true;
            break;
        }
        clock_ += kStep;
        if (fast) {
            stamp = clock_;
        } else {
            std::int32_t sz = 0;
            std::int64_t t = stamp;
            rec_.GetImageDataUTC(cursor_, sz, t);
            // A frame up to 500 ms after the previous stamp keeps its own time, and so does an
            // earlier one. A frame two seconds later is stamped 40 ms after the previous stamp
            // instead, so the filter sees no long pause.
            if (t <= stamp + kMaxGap) {
                stamp = t;
            } else {
                clock_ = stamp + kStep;
                stamp = clock_;
            }
        }
        // The stamp travels as two 32-bit halves: 0x100000005 becomes high 1 and low 5. It has to
        // be set before the read, because on a server the read itself runs the analysis.
        const auto high = static_cast<std::int32_t>(static_cast<std::uint64_t>(stamp) >> 32);
        const auto low = static_cast<std::int32_t>(static_cast<std::uint64_t>(stamp) & 0xFFFFFFFFU);
        if (remote_)
            proc_->SetTimeStamp(instance_, high, low);
        else
            decoder_->SetTimeStamp(high, low);

        std::int32_t size = 0;
        std::uint8_t type = 0;
        if (vf != 0) {
            if (!readSearchFrame(cursor_, data, size, stamp, type)) {
                finish();
                return false;
            }
        } else if (remote_) {
            size = instance_;
            if (rec_.GetImageUTC(cursor_, data, size, stamp, &type, 1, QVariant(1), 5) != 0) {
                finish();
                return fail(QStringLiteral("frame %1 cannot be read").arg(cursor_));
            }
        } else {
            if (rec_.GetImageUTC(cursor_, data, size, stamp, &type, scale_, QVariant(quality_), 0) != 0 || size <= 0) {
                finish();
                return fail(QStringLiteral("frame %1 cannot be read").arg(cursor_));
            }
        }

        // The results this frame fills, and the next position.
        Waiting fills{true, cursor_ - 1, 0};
        if (vf == 0) {
            // With a step of 12.5, frame 1 fills indices 0 to 12 and frame 13 fills 12 to 24. The
            // ranges may overlap by one, where the later result wins, but leave no gap.
            fills.to = cursor_ - 1 + nearest(step - 1);
            position += step;
        } else {
            if (fast) {
                // Starting from last + 2 makes fills.to equal last and moves the cursor past the
                // end of the loop.
                std::int64_t next = last + 2; // no key frame left: the rest of the range
                for (std::int64_t i = nearest(position + 1); i <= total; ++i) {
                    std::int32_t sz = 0;
                    std::uint8_t t = 0;
                    rec_.GetImageDataUTC(static_cast<std::int32_t>(i), sz, stamp, &t);
                    if (t == 1) {
                        next = i;
                        break;
                    }
                }
                position = static_cast<double>(next);
            } else {
                position += 1;
            }
            // Fills up to the index just before the next position: key frames at 1 and 31 fill
            // indices 0 to 29. A key frame beyond the range does no harm, as fill stops at
            // fillLast_.
            fills.to = nearest(position - 2);
        }

        if (remote_) {
            // Anything shorter than the level is no answer of the filter:
            // the search stops rather than count the frame as still.
            if (size < 4 || data.size() < 4) {
                finish();
                return fail(QStringLiteral("the server gave no motion level for frame %1").arg(cursor_));
            }
            fill(fills.from, fills.to, leFloat(data) / 10);
        } else if (!feed(data.left(size), fills)) {
            finish();
            return fail(QStringLiteral("frame %1 cannot be decoded").arg(cursor_));
        }
        ++analysed_;
        cursor_ = static_cast<std::int32_t>(position);
    }
    // The frames still in the decoder keep their results, also when the
    // search was cancelled.
    if (!remote_ && !drain()) {
        finish();
        return false;
    }
    finish();
    return true;
}

void ZoneSearch::fill(std::int64_t from, std::int64_t to, float result)
{
    for (std::int64_t i = from; i <= to && i <= fillLast_; ++i)
        results_[static_cast<std::size_t>(i)] = result;
}

// Gives the decoder one frame and queues what its result will fill. With three frames held back,
// the fourth call brings out the picture of the first, which is why entries are taken from the
// front. No picture and nothing held means the frame failed, and nothing is queued.
bool ZoneSearch::feed(const QByteArray& frame, Waiting waiting)
{
    const bool picture = !decoder_->Decode(QVariant(frame)).toByteArray().isEmpty();
    if (!picture && !decoder_->Held())
        return false;
    waiting_.push_back(waiting);
    if (picture)
        deliver();
    return true;
}

// Pairs the picture just decoded with the oldest entry, so it must run once per picture, before
// the next Decode or Drain, and with waiting_ not empty. Catch-up entries are removed too, or
// later results would land on the wrong frames.
void ZoneSearch::deliver()
{
    const Waiting w = waiting_.front();
    waiting_.pop_front();
    if (!w.result)
        return;
    // A picture without filter data counts as still, unlike a remote answer that is too short,
    // which stops the search.
    float result = 0;
    short id = CMorvaneVideoDec::kFilterMotion;
    QVariant meta;
    if (decoder_->GetMetaData(id, meta) >= 4 && meta.toByteArray().size() >= 4)
        result = leFloat(meta.toByteArray()) / 10;
    fill(w.from, w.to, result);
}

// Takes out the pictures the decoder still holds until every entry is served. If it runs dry
// early, the first entry that wanted a result names the failed frame, and the queue is emptied
// either way.
bool ZoneSearch::drain()
{
    while (!waiting_.empty()) {
        if (decoder_->Drain().toByteArray().isEmpty()) {
            // Only frames decoded to catch up may go without a picture.
            const auto held = std::find_if(waiting_.begin(), waiting_.end(), [](const Waiting& w) { return w.result; });
            const bool lost = held != waiting_.end();
            const std::int64_t frame = lost ? held->from + 1 : 0;
            waiting_.clear();
            return !lost || fail(QStringLiteral("frame %1 cannot be decoded").arg(frame));
        }
        deliver();
    }
    return true;
}

// Joins neighbouring frames at or above the threshold into sections with one-based, inclusive
// ends. Levels 0, 5, 6, 0, 7 with threshold 5 give 2 to 3 and 5 to 5. A threshold of 0 also takes
// in frames that were never searched, since they hold 0.
std::vector<ZoneSearch::Section> ZoneSearch::Sections(const std::vector<float>& results, float threshold)
{
    std::vector<Section> out;
    for (std::size_t i = 0; i < results.size(); ++i) {
        if (results[i] < threshold)
            continue;
        const auto frame = static_cast<std::int32_t>(i + 1);
        if (!out.empty() && out.back().last == frame - 1)
            out.back().last = frame;
        else
            out.push_back({frame, frame});
    }
    return out;
}

} // namespace mrv::smartsearch
