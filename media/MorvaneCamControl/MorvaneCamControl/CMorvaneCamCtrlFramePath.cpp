// Frame path of the camera control: decoding, filters and renderer set-up for each frame, streamed or pushed.
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "MorvaneCamControl/CamCtrlShared.h"
#include "mrv/varnock/MRV_Varnock.h"
#include "mrv/fennimore/MRV_FIDeinterlace.h"
#include "mrv/drevanta/Drevanta.h"
#include "mrv/log/mrvlog.h"
#include "mrv/pellworth/MRV_Pellworth.h"
#include "mrv/pesgrove/Pesgrove.h"
#include "mrv/platform/Registry.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>
#include <thread>

namespace mrv::camctrl {

using namespace detail;
using namespace std::chrono_literals;

namespace {

// The filters on the picture in their input. A filter whose output size
// changed with its props needs a renderer of that size: set up again at the
// next frame.
void runChain(mrv::fennimore::MRV_Fennimore& chain, const pes::FrameHeader& header, std::atomic<bool>& ready)
{
    chain.Transform();
    fi::FrameHeader out{};
    chain.GetBitmapInfo(&out);
    if (out.biWidth != header.biWidth || std::abs(out.biHeight) != std::abs(header.biHeight))
        ready = false;
}

} // namespace

// ---------------------------------------------------------------- frame path

void CMorvaneCamCtrl::frameSink(void* user, void* data, int length, int timestamp)
{
    static_cast<CMorvaneCamCtrl*>(user)->framePath(static_cast<const std::uint8_t*>(data), length, timestamp);
}

int CMorvaneCamCtrl::infoSink(int code, const char* text, void* user)
{
    auto* self = static_cast<CMorvaneCamCtrl*>(user);
    if (code == 0)
        self->lastInfo_ = QString::fromUtf8(text ? text : "");
    self->notify(kInfo, code);
    return 0;
}

bool CMorvaneCamCtrl::tryLockFor(std::timed_mutex& m, std::chrono::milliseconds wait)
{
#if defined(__SANITIZE_THREAD__)
    // try_lock_for locks through pthread_mutex_clocklock, which this
    // compiler's ThreadSanitizer does not intercept: a lock taken so is
    // invisible to it, and every access it guards looks unordered. Checked
    // builds poll with try_lock instead, which it sees.
    const auto deadline = std::chrono::steady_clock::now() + wait;
    do {
        if (m.try_lock())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    } while (std::chrono::steady_clock::now() < deadline);
    return false;
#else
    return m.try_lock_for(wait);
#endif
}

bool CMorvaneCamCtrl::lockOrStop(std::timed_mutex& m)
{
    for (;;) {
        if (tryLockFor(m, 10ms))
            return true;
        if (events_.isSet(stopEv_))
            return false;
    }
}

int CMorvaneCamCtrl::streamCodec() const
{
    if (!pushed_)
        return vcodec_;
    switch (pushedCodec_) {
    case 1: return 29;
    case 2: return 30;
    case 3: return 31;
    case 4: return 35;
    default: return 28;
    }
}

pes::MRV_Pesgrove* CMorvaneCamCtrl::newDecoder(int format)
{
    // A streamed camera decodes on its own delivery thread alone while that
    // keeps up: a wall of cameras is bounded by the machine's CPU, and one
    // thread per picture costs the least of it. Half a 30 fps frame period
    // for a picture leaves room for the scaling and the window; a stream
    // that needs more gets the slices of its frames spread over threads.
    // Pushed frames are decoded on the host's thread, which may serve many
    // controls in turn: they keep the slice threads.
    constexpr int kOneThreadBudgetUs = 16000;
    pes::MRV_Pesgrove* decoder = pes::CreatePesgrove(format);
    if (decoder) {
        decoder->SetNotificationSink(infoSink, this);
        if (!pushed_)
            decoder->SetOneThreadBudget(kOneThreadBudgetUs);
    }
    return decoder;
}

bool CMorvaneCamCtrl::tapTakesFrames() const
{
    return tap_ && noVideoDecoding_ && !pushed_ && !snapshot_;
}

bool CMorvaneCamCtrl::pictureVisible() const
{
    return pushed_ || visible_;
}

void CMorvaneCamCtrl::framePath(const std::uint8_t* data, int length, int timestamp)
{
    if (!lockOrStop(sampleLock_))
        return;
    std::unique_lock sample(sampleLock_, std::adopt_lock);
    int frameType = 0;
    if (pushed_) {
        frameType = pushedFrameType_;
    } else if (parser_) {
        void* extra = nullptr;
        parser_->GetCurrentSampleInfo(&frameType, &extra);
    }
    const int codec = streamCodec();
    if (!rendererReady_) {
        if (!firstFrame(data, length, codec, frameType))
            return;
        rendererReady_ = true;
    }
    if (tapTakesFrames()) {
        // The host keeps frames as received: no copy, no notification and
        // no wait for its thread. Its first picture ends the back-off.
        if (!tapPictureSeen_.exchange(true))
            postMessage(kPictureSeen);
        tap_(data, length, timestamp, frameType);
        return;
    }
    // A frame decoded once more after the decoder was made again was
    // tapped the first time.
    if (tap_ && tapEveryFrame_ && !pushed_ && !reinitRetry_)
        tap_(data, length, timestamp, frameType);
    if (!pushed_) {
        if (!lockOrStop(lastFrame_.mutex()))
            return;
        lastFrame_.store(data, length, timestamp);
        lastFrame_.mutex().unlock();
    }
    const bool visible = pictureVisible();
    const bool more = frameType > 1;
    std::uint32_t wanted = 0;
    MotionPacing pacing{};
    {
        std::lock_guard filters(filterLock_);
        wanted = filters_.wanted();
        pacing = filters_.motion();
    }
    const bool motion = wanted & 0x01;
    const bool analytics = motion || (wanted & 0x20) || (wanted & 0x80) || keepDecoding_;
    if (visible && !lastVisible_ && more && !analytics) {
        events_.reset(imageHandled_);
        notify(kNewImage);
        return;
    }
    lastVisible_ = visible;
    events_.reset(imageHandled_);
    notify(kNewImage);

    // A pipeline thread waits for the window to have handled the picture;
    // on the control's own thread the host gets it when the call returns.
    auto finish = [&] {
        sample.unlock();
        deliverMetaData(MetaDataQueue::kVideo);
        if (!onOwnThread())
            events_.waitAny(imageHandled_, stopEv_);
    };
    bool decode = !noVideoDecoding_ && decoder_ && renderer_;
    // A snapshot is decoded whole even while the window is hidden: it is the
    // picture the control keeps and shows once it is shown (a host that
    // shows the control only when the picture has come would see an empty
    // buffer, all zero, drawn flat green).
    const bool snapshot = snapshot_;
    // A hidden picture decoded for motion analysis alone: the analysis reads
    // only the luma of a few pictures a second, so in between only the frames
    // that later frames refer to are decoded.
    const bool motionOnly = !visible && !snapshot && motion && !keepDecoding_ && (wanted & 0xA0) == 0;
    bool skipNonReference = false;
    auto analysisDue = [&] {
        const auto now = std::chrono::steady_clock::now();
        if (now - lastAnalysed_ < std::chrono::milliseconds(pacing.intervalMs))
            return false;
        lastAnalysed_ = now;
        return true;
    };
    if (decode && !visible && !snapshot) {
        if (!analytics) {
            decode = false;
        } else if (motion) {
            if (more && pacing.special) {
                decode = false;
            } else if (codec == 28 || pacing.special) {
                decode = analysisDue();
            } else if (motionOnly) {
                skipNonReference = !analysisDue();
            }
        }
    }
    if (!decode) {
        if (noVideoDecoding_)
            pictureOut_ = true;
        return finish();
    }

    // Every kind decodes straight into the renderer's buffer, with no copy in
    // between. A picture shown as decoded (no filters) stays in the decoder
    // instead: the renderer converts and scales it to the window in one pass,
    // and the buffer gets it only when a read-out asks for it.
    const bool shown = (visible || keepDecoding_) && !(pushed_ && noDisplay_);
    // The filters' lock before the renderer's buffer lock, in the order
    // setUpRenderer takes them: the other order can deadlock against it.
    std::unique_lock filters(filterLock_);
    std::uint8_t* dest = static_cast<std::uint8_t*>(renderer_->GetPTR());
    const bool lend = shown && !chainReady_;
    decoder_->SetKeepPicture(lend);
    // Through the filters when they took the picture, else straight out.
    if (chainReady_) {
        chain_.SetDestination(dest);
        chain_.SetPitch(renderer_->GetPitch());
        decoder_->SetOutputBuffer(chain_.GetPTR(), 0);
        decoder_->SetOutputPitch(chain_.GetPitch());
    } else {
        decoder_->SetOutputBuffer(dest, 0);
        decoder_->SetOutputPitch(renderer_->GetPitch());
    }
    decoder_->SetLumaOnly(motionOnly);
    decoder_->SetSkipNonReference(skipNonReference);
    int result = decoder_->Decode(data, length);
    pes::MRV_Pesgrove::Picture picture;
    bool lent = false;
    if (result == 0 && lend) {
        lent = decoder_->GetPicture(&picture) && picture.width == header_.biWidth &&
               picture.height == std::abs(header_.biHeight);
        if (!lent)
            result = decoder_->WritePicture();
    }
    if (result == 0 && chainReady_)
        runChain(chain_, header_, rendererReady_);
    filters.unlock();
    if (result != 0) {
        if (result == -2) {
            rendererReady_ = false;
            if (codec == 28 && !reinitRetry_) {
                pes::DeleteDecoder(decoder_);
                decoder_ = newDecoder(pushed_ ? pushedCodec_ : parser_ ? parser_->GetSampleFormat() : 0);
                renderer_->ReleasePTR();
                sample.unlock();
                deliverMetaData(MetaDataQueue::kVideo);
                // One new attempt: a picture that still does not fit is
                // dropped rather than retried for ever.
                reinitRetry_ = true;
                events_.set(imageHandled_);
                framePath(data, length, 0);
                reinitRetry_ = false;
                return;
            }
        }
        renderer_->ReleasePTR();
        return finish();
    }
    pictureOut_ = true;
    pictureKept_ = lent;
    renderer_->ReleasePTR();
    if (shown && (lent ? renderer_->UpdateViewFrom(picture.planes, picture.strides) : renderer_->UpdateView()) != 0)
        rendererReady_ = false;
    finish();
}

bool CMorvaneCamCtrl::firstFrame(const std::uint8_t* data, int length, int codec, int frameType)
{
    StreamConfig::Bytes config;
    if (!streamConfig_.next(codec, frameType, data, length, config))
        return false;
    if (setUpRenderer(config.data, config.length) != 0)
        return false;
    streamConfig_.taken(codec);
    return true;
}

int CMorvaneCamCtrl::rendererType()
{
    platform::Registry registry(platform::Hive::LocalMachine);
    const char* key = "software\\morvane\\MRVCamControl";
    std::optional<std::uint32_t> value;
    if (registry.keyExists(key))
        value = registry.readDword(key, "RenderMode", 0);
    const RendererChoice choice = RendererOf(renderMode_.load(), value);
    overlay_ = choice.overlay;
    return choice.type;
}

int CMorvaneCamCtrl::setUpRenderer(const std::uint8_t* config, int length)
{
    if (noVideoDecoding_)
        return 0;
    if (!decoder_)
        return 1;
    int type = rendererType();
    std::lock_guard filters(filterLock_);
    applyFilterUpdate();
    bool ok = false;
    for (int attempt = 0; attempt < 2 && !ok; ++attempt) {
        if (attempt == 1)
            type = type == 1 ? 0 : 1;
        if (renderer_)
            orw::DeleteRender(renderer_);
        renderer_ = orw::CreateRender(type, this);
        hasRenderer_ = renderer_ != nullptr;
        if (!renderer_)
            continue;
        const int* formats = renderer_->GetFormatList();
        for (int i = 0; formats && formats[i] != 7 && !ok; ++i) {
            if (decoder_->Initialize(config, length, formats[i], 0, 0) != 0)
                continue;
            pes::FrameHeader decoded{};
            decoder_->GetFrameHeader(&decoded);
            decoded.biCompression = static_cast<std::uint32_t>(formats[i]);
            // A 4CIF picture of an H.263 stream is interlaced.
            const int h = std::abs(decoded.biHeight);
            deinterlace_ = streamCodec() == 30 && (decoded.biWidth == 704 || decoded.biWidth == 720) &&
                           (h == 576 || h == 480);
            // The deinterlacer follows the stream's picture; it goes last.
            auto& di = slots_[kDeinterlaceSlot];
            if (deinterlace_ && !di) {
                di.reset(new fi::MRV_FIDeinterlace);
                chain_.AddFilter(di.get());
            } else if (!deinterlace_ && di) {
                chain_.RemoveFilter(di.get());
                di.reset();
            }
            // The renderer shows what the filters hand out, which may be of
            // another size than the decoded picture (zoom, dewarp views).
            header_ = decoded;
            inputHeader_ = decoded;
            chainReady_ = false;
            if (chain_.filterAt(0)) {
                if (chain_.Initialize(&decoded) == 0) {
                    fi::FrameHeader out{};
                    chain_.GetBitmapInfo(&out);
                    chainReady_ = out.biWidth > 0 && out.biHeight != 0 && out.biCompression == decoded.biCompression;
                    if (chainReady_)
                        header_ = out;
                }
                if (!chainReady_)
                    mrv::log::ilog_info("CTRL filters refuse the picture; shown unfiltered");
            }
            ok = renderer_->Initialize(&header_, overlay_ ? 0 : 1) == 0;
        }
    }
    if (!ok) {
        mrv::log::ilog_info("CTRL Unable to initialize");
        postMessage(kConnectionBroken);
        return 1;
    }
    mrv::log::ilog_info("CRTL initialized");
    rendererKind_ = type;
    pictureKept_ = false;
    intermediate_ = type == 1;
    renderMode_ = intermediate_ ? 1 : 0;
    rendererReady_ = true;
    return 0;
}

bool CMorvaneCamCtrl::hasDeinterlacer() const
{
    return slots_[kDeinterlaceSlot] != nullptr;
}

void CMorvaneCamCtrl::applyFilterUpdate()
{
    for (int i = 0; i < static_cast<int>(std::size(kSlots)); ++i) {
        auto& f = slots_[static_cast<std::size_t>(i)];
        if (!filters_.wants(kSlots[i].bit)) {
            if (f) {
                chain_.RemoveFilter(f.get());
                f.reset();
            }
            continue;
        }
        if (!f) {
            f.reset(kSlots[i].make());
            chain_.AddFilter(f.get());
        }
        if (i == kEqualizerSlot) {
            const double level = filters_.equalizer();
            f->SetFilterProps(&level, sizeof level);
        } else if (i == kLevelsSlot) {
            const auto block = filters_.levelsBlock();
            f->SetFilterProps(block.data(), static_cast<int>(block.size()));
        } else if (i == kMirrorSlot) {
            const std::int16_t mode = mirrorMode();
            f->SetFilterProps(&mode, sizeof mode);
        } else {
            const auto& k = filters_.keptBytes(kSlots[i].id);
            f->SetFilterProps(k.data(), static_cast<int>(k.size()));
        }
    }
}

void CMorvaneCamCtrl::propsToLive(int slot, const void* props, int size)
{
    if (slot < 0)
        return;
    std::lock_guard filters(filterLock_);
    if (auto& f = slots_[static_cast<std::size_t>(slot)])
        f->SetFilterProps(props, size);
}

void CMorvaneCamCtrl::deliverMetaData(MetaDataQueue::Chain chain)
{
    if (!onOwnThread())
        return metaData_.handOver(chain);
    for (auto& record : metaData_.take(chain))
        direct_.push_back({kMetaData, 0, std::move(record)});
}

// ---------------------------------------------------------------- pushed frames

long CMorvaneCamCtrl::InitializeDecoder(const QVariant& config, long codec)
{
    snapshot_ = false;
    rendererReady_ = false;
    pushed_ = true;
    noDisplay_ = false;
    pushedCodec_ = static_cast<int>(codec);
    pushedFrameType_ = 0;
    SetImage(QVariant(), 0);
    events_.reset(stopEv_);
    // A control fed by its host counts as running: read-outs answer again.
    stopping_ = false;
    configPending_ = false;
    {
        std::lock_guard sample(sampleLock_);
        streamConfig_.clear();
        if (decoder_)
            pes::DeleteDecoder(decoder_);
        decoder_ = newDecoder(pushedCodec_);
    }
    QByteArray bytes;
    if (!byteArrayOf(config, bytes) || bytes.isEmpty())
        return -1;
    {
        std::lock_guard copy(lastFrame_.mutex());
        lastFrame_.replace(bytes);
    }
    pictureOut_ = false;
    framePath(lastFrame_.data(), lastFrame_.length(), 0);
    if (!rendererReady_ || !pictureOut_)
        configPending_ = true;
    deliverDirect();
    return 0;
}

long CMorvaneCamCtrl::Decode(const QVariant& frame, long frameType)
{
    QByteArray bytes;
    {
        std::lock_guard copy(lastFrame_.mutex());
        pushedFrameType_ = static_cast<int>(frameType & 0xFFFF);
        noDisplay_ = ((frameType >> 16) & 0xFF) != 0;
        if (!byteArrayOf(frame, bytes) || bytes.isEmpty())
            return -1;
        if (configPending_) {
            lastFrame_.append(bytes);
            pushedFrameType_ = 0;
            configPending_ = false;
        } else {
            lastFrame_.replace(bytes);
        }
    }
    pictureOut_ = false;
    framePath(lastFrame_.data(), lastFrame_.length(), 0);
    const bool picture = pictureOut_;
    deliverDirect();
    // 1: the frame gave no picture (undecodable, no decoder for the codec,
    // no configuration yet).
    return picture ? 0 : 1;
}

bool CMorvaneCamCtrl::PictureInput(int& colour, int& width, int& height) const
{
    if (!pushed_ || !rendererReady_ || !hasRenderer_)
        return false;
    colour = static_cast<int>(inputHeader_.biCompression);
    width = inputHeader_.biWidth;
    height = std::abs(inputHeader_.biHeight);
    return width > 0 && height > 0;
}

long CMorvaneCamCtrl::ShowPicture(const std::uint8_t* picture, int pitch, int colour, int width, int height)
{
    if (!picture || !pushed_ || !rendererReady_ || width <= 0 || height <= 0)
        return -1;
    {
        std::unique_lock sample(sampleLock_);
        if (!renderer_ || static_cast<int>(inputHeader_.biCompression) != colour || inputHeader_.biWidth != width ||
            std::abs(inputHeader_.biHeight) != height || pitch < pes::DefaultPitch(colour, width))
            return -1;
        events_.reset(imageHandled_);
        notify(kNewImage);
        std::unique_lock filters(filterLock_);
        std::uint8_t* dest = static_cast<std::uint8_t*>(renderer_->GetPTR());
        if (chainReady_) {
            chain_.SetDestination(dest);
            chain_.SetPitch(renderer_->GetPitch());
        }
        std::uint8_t* into = chainReady_ ? chain_.GetPTR() : dest;
        const int intoPitch = chainReady_ ? chain_.GetPitch() : renderer_->GetPitch();
        if (!into || intoPitch < pes::DefaultPitch(colour, width)) {
            renderer_->ReleasePTR();
            return -1;
        }
        // Row by row: the two sides may pad their lines differently. 4:2:0
        // planes follow the luma at half pitch and height, as the decoder
        // writes them.
        const int row = pes::DefaultPitch(colour, width);
        for (int y = 0; y < height; ++y)
            std::memcpy(into + static_cast<std::size_t>(y) * intoPitch, picture + static_cast<std::size_t>(y) * pitch,
                        static_cast<std::size_t>(row));
        if (colour == pes::kColourYV12) {
            const std::uint8_t* from = picture + static_cast<std::size_t>(pitch) * height;
            std::uint8_t* to = into + static_cast<std::size_t>(intoPitch) * height;
            const int rows = 2 * ((height + 1) / 2);
            for (int y = 0; y < rows; ++y)
                std::memcpy(to + static_cast<std::size_t>(y) * (intoPitch / 2),
                            from + static_cast<std::size_t>(y) * (pitch / 2), static_cast<std::size_t>((row + 1) / 2));
        }
        if (chainReady_)
            runChain(chain_, header_, rendererReady_);
        filters.unlock();
        pictureOut_ = true;
        pictureKept_ = false;
        renderer_->ReleasePTR();
        if (renderer_->UpdateView() != 0)
            rendererReady_ = false;
    }
    // What the filters reported goes out with the picture's notification.
    deliverMetaData(MetaDataQueue::kVideo);
    deliverDirect();
    return 0;
}

} // namespace mrv::camctrl
