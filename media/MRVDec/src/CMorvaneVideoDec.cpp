/*
 * Turns compressed frames into byte arrays of header and picture, running each decoded picture
 * through a chain of filters. Initialize makes the decoder first, since the chain is set up from
 * the decoder's frame header, then the filters, then starts the chain. Decode and Drain share one
 * path: preparePicture points the decoder at a new buffer, and finishPicture applies the time
 * stamp and the filters. The slots own the filters while the chain works with plain pointers to
 * them, so both must change together, followed by reinitChain. With a picture delay, waiting_
 * holds the stamps of frames whose pictures are still to come, oldest first.
 */
#include "CMorvaneVideoDec.h"

#include "mrv/fennimore/MRV_FIDeinterlace.h"
#include "mrv/fennimore/MRV_FIEqualizer.h"
#include "mrv/fennimore/MRV_FILevels.h"
#include "mrv/fennimore/MRV_FIMaskZone.h"
#include "mrv/fennimore/MRV_FIMirror.h"
#include "mrv/fennimore/MRV_FIMotDetection.h"
#include "mrv/fennimore/MRV_FITextOverlay.h"

#include <cstring>

namespace pg = mrv::pesgrove;
namespace fi = mrv::fennimore;

// The chain is given this object's address here, before any filter exists, and the registration is
// not repeated by Initialize.
CMorvaneVideoDec::CMorvaneVideoDec(QObject* parent) : QObject(parent)
{
    chain_.SetMetaDataCallback(&CMorvaneVideoDec::OnMetaData, this);
}

// decoder_ is a plain pointer that no member destructor would free.
CMorvaneVideoDec::~CMorvaneVideoDec()
{
    tearDown();
}

// The chain lets go of the filter before the slot deletes it; the other way round it would hold a
// dangling pointer. An empty slot is left alone.
void CMorvaneVideoDec::removeFilter(FilterPtr& filter)
{
    if (filter) {
        chain_.RemoveFilter(filter.get());
        filter.reset();
    }
}

// The slot must be empty: reset would delete an older filter that the chain still points to.
// Callers check this or have just run tearDown.
void CMorvaneVideoDec::addFilter(FilterPtr& filter, fi::IVideoFilter* made)
{
    filter.reset(made);
    chain_.AddFilter(made);
}

void CMorvaneVideoDec::reinitChain()
{
    // The filters start anew, the motion filter without a time stamp.
    stamped_ = false;
    // When the chain refuses the format, chain_ready_ becomes false and the decoder writes
    // straight into the output. Without a decoder there is no header to start from, and Initialize
    // starts the chain later.
    if (decoder_)
        chain_ready_ = chain_.Initialize(&header_) == 0;
}

// Drops all that belongs to one decoder, including metadata not yet fetched. The kept text and
// mask props and the picture delay stay for the next Initialize.
void CMorvaneVideoDec::tearDown()
{
    metadata_.clear();
    metadata_pending_ = false;
    held_ = false;
    waiting_.clear();
    pg::DeleteDecoder(decoder_);
    decoder_ = nullptr;
    for (FilterPtr* f : {&deinterlace_, &motion_, &equalizer_, &levels_, &mirror_, &text_, &mask_})
        removeFilter(*f);
    mirror_mode_ = -1;
    chain_ready_ = false;
}

// Only these three filters have an id for the host. For any other id the callers get null and
// answer -2.
CMorvaneVideoDec::FilterPtr* CMorvaneVideoDec::slotOf(short id)
{
    switch (id) {
    case kFilterMotion: return &motion_;
    case kFilterTextOverlay: return &text_;
    case kFilterMaskZone: return &mask_;
    default: return nullptr;
    }
}

// Numbers become their raw bytes in the machine's own order: the double 1.5 gives 8 bytes. An
// invalid or null variant succeeds with a null array, whereas a type not listed, such as a string
// list, fails.
bool CMorvaneVideoDec::bytesOf(const QVariant& v, QByteArray& out)
{
    if (!v.isValid() || v.isNull()) {
        out.clear();
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::QByteArray: out = v.toByteArray(); return true;
    case QMetaType::Short: {
        const qint16 s = static_cast<qint16>(v.toInt());
        out = QByteArray(reinterpret_cast<const char*>(&s), 2);
        return true;
    }
    // A long is reduced to 4 bytes here, also on platforms where it has 8.
    case QMetaType::Int: case QMetaType::Long: {
        const qint32 l = v.toInt();
        out = QByteArray(reinterpret_cast<const char*>(&l), 4);
        return true;
    }
    case QMetaType::Float: {
        const float f = v.toFloat();
        out = QByteArray(reinterpret_cast<const char*>(&f), 4);
        return true;
    }
    case QMetaType::Double: {
        const double d = v.toDouble();
        out = QByteArray(reinterpret_cast<const char*>(&d), 8);
        return true;
    }
    default:
        return false;
    }
}

short CMorvaneVideoDec::Initialize(const QVariant& InitinfoByteArray, short VideoFormat, short OutColor, short Padding,
                                   short Flags)
{
    // Filters added before this call go too, so a host calls AddFilter for motion detection after
    // Initialize.
    tearDown();
    decoder_ = pg::CreatePesgrove(VideoFormat);
    format_ = VideoFormat;
    colour_ = OutColor;
    padding_ = Padding;
    flags_ = Flags;
    // The decoder has been made by now, so tearDown must free it when the configuration is at
    // fault.
    if (InitinfoByteArray.typeId() != QMetaType::QByteArray || InitinfoByteArray.toByteArray().isEmpty() || !decoder_) {
        tearDown();
        return IVD_ERROR;
    }
    const QByteArray config = InitinfoByteArray.toByteArray();
    qsizetype start = 0;
    // Bytes before the start code are skipped: with six of them, start is 6 and the decoder gets
    // the rest. The length 4 is spelled out because the code begins with zero bytes, which would
    // end a plain string. Other formats are passed whole.
    if (VideoFormat == IVD_VF_MPEG4) {
        // The stream headers begin at the visual object sequence, or else at
        // the first video object.
        start = config.indexOf(QByteArray("\x00\x00\x01\xB0", 4));
        if (start < 0)
            start = config.indexOf(QByteArray("\x00\x00\x01\x01", 4));
        if (start < 0) {
            tearDown();
            return IVD_ERROR;
        }
    }
    decoder_->SetPictureDelay(delay_);
    // The host's flags are not passed on to the decoder; they become filters below.
    const int rc = decoder_->Initialize(config.constData() + start, static_cast<int>(config.size() - start), OutColor,
                                        Padding, 0);
    if (rc != 0) {
        tearDown();
        // The decoder's own code goes back to the host, so an unsupported colour can be told from
        // a bad configuration.
        return static_cast<short>(rc);
    }
    decoder_->GetFrameHeader(&header_);
    // The text and mask props kept from earlier calls come back with their
    // filters; then the filters the flags ask for.
    if (!text_props_.isNull()) {
        addFilter(text_, new fi::MRV_FITextOverlay);
        text_->SetFilterProps(text_props_.constData(), static_cast<int>(text_props_.size()));
    }
    if (!mask_props_.isNull()) {
        addFilter(mask_, new fi::MRV_FIMaskZone);
        mask_->SetFilterProps(mask_props_.constData(), static_cast<int>(mask_props_.size()));
    }
    if (Flags & IVD_FLAG_INTERLACED)
        addFilter(deinterlace_, new fi::MRV_FIDeinterlace);
    const bool v = Flags & IVD_FLAG_FLIPVERTIVAL, h = Flags & IVD_FLAG_FLIPHORIZONTAL;
    if (v || h) {
        // Both flips together are the mirror's third mode (upside-down and
        // left-right), not upside-down alone.
        mirror_mode_ = v && h ? 2 : v ? 0 : 1;
        addFilter(mirror_, new fi::MRV_FIMirror);
        const qint16 mode = static_cast<qint16>(mirror_mode_);
        mirror_->SetFilterProps(&mode, 2);
    }
    // Comes after the last addFilter, so that the chain starts once with all its filters.
    reinitChain();
    return IVD_SUCCESS;
}

// The decoder and the chain keep a raw pointer into the returned array. Until the picture is
// finished the array may be moved, but not copied and then written to, since Qt would detach it to
// other memory.
QByteArray CMorvaneVideoDec::preparePicture()
{
    QByteArray out(static_cast<qsizetype>(sizeof(pg::FrameHeader) + header_.biSizeImage), '\0');
    pg::FrameHeader h = header_;
    // Changed in the copy only; header_ keeps the decoder's value, which the chain is started
    // with.
    h.biCompression = 0;
    std::memcpy(out.data(), &h, sizeof h);
    auto* picture = reinterpret_cast<std::uint8_t*>(out.data() + sizeof h);
    if (chain_ready_) {
        // Set again for each picture, because each one has its own buffer.
        chain_.SetDestination(picture);
        decoder_->SetOutputBuffer(chain_.GetPTR(), 0);
        decoder_->SetOutputPitch(chain_.GetPitch());
    } else {
        decoder_->SetOutputBuffer(picture, 0);
        decoder_->SetOutputPitch(pg::DefaultPitch(colour_, header_.biWidth) + padding_);
    }
    return out;
}

QVariant CMorvaneVideoDec::finishPicture(QByteArray out)
{
    if (!waiting_.empty()) {
        // Pictures come out in the order their frames went in, so the oldest stamp belongs to this
        // one. It must reach the motion filter before Transform runs. Without a delay the queue is
        // empty and SetTimeStamp has passed the stamp on already.
        const Stamp stamp = waiting_.front();
        waiting_.pop_front();
        if (stamp.set && motion_)
            static_cast<fi::MRV_FIMotDetection*>(motion_.get())->SetTimeStamp(stamp.value);
    }
    if (chain_ready_)
        chain_.Transform();
    return out;
}

QVariant CMorvaneVideoDec::Decode(const QVariant& frame)
{
    held_ = false;
    if (!decoder_ || frame.typeId() != QMetaType::QByteArray)
        return {};
    const QByteArray bytes = frame.toByteArray();
    if (bytes.isEmpty())
        return {};
    // Queued before decoding, because finishPicture takes from the front even when this very frame
    // gives its picture at once. A frame that fails is taken off the back again.
    if (delay_ > 0)
        waiting_.push_back({stamped_, timestamp_});
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Made anew for each attempt, since a changed picture size needs another buffer length.
        QByteArray out = preparePicture();
        const int rc = decoder_->Decode(bytes.constData(), static_cast<int>(bytes.size()));
        if (rc == 0)
            return finishPicture(std::move(out));
        // Without a delay this result counts as a failure. The buffer just prepared is dropped;
        // the next Decode or Drain sets a new one before the decoder runs.
        if (rc == 1 && delay_ > 0) {
            held_ = true;
            return {};
        }
        if (rc != -2 || format_ != IVD_VF_JPG || attempt > 0)
            break;
        // A JPEG of another size: set the decoder and the chain up for it and
        // decode it again. The filters stay (motion detection goes on).
        if (decoder_->Initialize(bytes.constData(), static_cast<int>(bytes.size()), colour_, padding_, 0) != 0)
            break;
        decoder_->GetFrameHeader(&header_);
        reinitChain();
        // The filters have just started anew without a stamp, so the one queued for this frame is
        // withdrawn, as it would be lost without a delay.
        if (delay_ > 0)
            waiting_.back().set = false;
    }
    if (delay_ > 0)
        waiting_.pop_back(); // the frame was not taken
    return {};
}

QVariant CMorvaneVideoDec::Drain()
{
    held_ = false;
    if (!decoder_ || waiting_.empty())
        return {};
    QByteArray out = preparePicture();
    // A null frame of length 0 asks for the next held picture. Any other result than 0 ends the
    // draining and forgets the remaining stamps, so further calls return at once.
    if (decoder_->Decode(nullptr, 0) == 0)
        return finishPicture(std::move(out));
    waiting_.clear();
    return {};
}

bool CMorvaneVideoDec::HasFilter(short id) const
{
    switch (id) {
    case kFilterMotion: return motion_ != nullptr;
    case kFilterTextOverlay: return text_ != nullptr;
    case kFilterMaskZone: return mask_ != nullptr;
    default: return false;
    }
}

short CMorvaneVideoDec::AddFilter(short FilterId)
{
    FilterPtr* slot = slotOf(FilterId);
    if (!slot)
        return -2;
    // Adding a filter that is already there succeeds and leaves the running chain alone.
    if (!*slot) {
        // The last branch takes whatever else slotOf lets through, which is the mask id alone. A
        // new id in slotOf needs its own branch here.
        fi::IVideoFilter* made = FilterId == kFilterMotion ? static_cast<fi::IVideoFilter*>(new fi::MRV_FIMotDetection)
            : FilterId == kFilterTextOverlay               ? static_cast<fi::IVideoFilter*>(new fi::MRV_FITextOverlay)
                                                           : static_cast<fi::IVideoFilter*>(new fi::MRV_FIMaskZone);
        addFilter(*slot, made);
        reinitChain();
    }
    return 0;
}

short CMorvaneVideoDec::RemoveFilter(short FilterId)
{
    FilterPtr* slot = slotOf(FilterId);
    if (!slot)
        return -2;
    if (*slot) {
        removeFilter(*slot);
        reinitChain();
    }
    return 0;
}

short CMorvaneVideoDec::SetFilterProps(short FilterId, const QVariant& Props)
{
    FilterPtr* slot = slotOf(FilterId);
    if (!slot)
        return -2;
    QByteArray bytes;
    if (!bytesOf(Props, bytes))
        return -2;
    // Null means that no props were ever given, so cleared props are kept as an empty array that
    // is not null. Initialize then still brings the filter back. Motion props are not kept.
    if (FilterId == kFilterTextOverlay)
        text_props_ = bytes.isNull() ? QByteArray("") : bytes;
    else if (FilterId == kFilterMaskZone)
        mask_props_ = bytes.isNull() ? QByteArray("") : bytes;
    if (*slot)
        (*slot)->SetFilterProps(bytes.constData(), static_cast<int>(bytes.size()));
    return 0;
}

void CMorvaneVideoDec::AdjustLevels(short Black, short White, double Gamma)
{
    if (Black == 0 && White == 0 && Gamma == 0.0) {
        if (levels_) {
            removeFilter(levels_);
            reinitChain();
        }
        return;
    }
    if (!levels_) {
        addFilter(levels_, new fi::MRV_FILevels);
        reinitChain();
    }
    // The two shorts sit at 0 and 2 and the double at 4, where it is not aligned, hence the
    // copying. The last four bytes stay zero.
    std::uint8_t block[16] = {};
    std::memcpy(block, &Black, 2);
    std::memcpy(block + 2, &White, 2);
    std::memcpy(block + 4, &Gamma, 8);
    levels_->SetFilterProps(block, sizeof block);
}

void CMorvaneVideoDec::Equalize(double Value)
{
    if (Value == 0.0) {
        if (equalizer_) {
            removeFilter(equalizer_);
            reinitChain();
        }
        return;
    }
    if (!equalizer_) {
        addFilter(equalizer_, new fi::MRV_FIEqualizer);
        reinitChain();
    }
    equalizer_->SetFilterProps(&Value, 8);
}

int CMorvaneVideoDec::OnMetaData(void* self, void* data, int length)
{
    auto* me = static_cast<CMorvaneVideoDec*>(self);
    if (!me || !data || length < 8)
        return 0;
    // Copies the record, so the filter's buffer need not outlive the call. A record not yet
    // fetched is replaced.
    me->metadata_ = QByteArray(static_cast<const char*>(data), length);
    me->metadata_pending_ = true;
    return 0;
}

short CMorvaneVideoDec::GetMetaData(short& FilterId, QVariant& data)
{
    if (!metadata_pending_ || metadata_.size() < 8)
        return 0;
    const auto* m = reinterpret_cast<const unsigned char*>(metadata_.constData());
    // Reads byte by byte as little-endian, whatever the alignment or the machine's order.
    auto le32 = [m](int at) {
        return static_cast<qint32>(static_cast<quint32>(m[at]) | (static_cast<quint32>(m[at + 1]) << 8)
                                   | (static_cast<quint32>(m[at + 2]) << 16) | (static_cast<quint32>(m[at + 3]) << 24));
    };
    const qint32 kind = le32(0);
    qint32 length = le32(4);
    // Never more than the record holds.
    if (length < 0 || length > metadata_.size() - 8)
        length = static_cast<qint32>(metadata_.size() - 8);
    // The id is the low half of the kind: 0x10007 gives 7.
    FilterId = static_cast<short>(kind & 0xFFFF);
    data = metadata_.mid(8, length);
    // Each record is given out once; until another arrives, calls return 0 and leave both outs as
    // they were.
    metadata_pending_ = false;
    return static_cast<short>(length);
}

void CMorvaneVideoDec::SetTimeStamp(qint32 HighDateTime, qint32 LowDateTime)
{
    if (!motion_)
        return;
    // The low half goes through quint32 first, as a negative value would otherwise spread its sign
    // over the high half. High 1 and low -1 give 0x1FFFFFFFF.
    timestamp_ = (static_cast<quint64>(static_cast<quint32>(HighDateTime)) << 32) | static_cast<quint32>(LowDateTime);
    stamped_ = true;
    // With a picture delay the stamp goes to the filter with its frame's
    // picture.
    if (delay_ == 0)
        static_cast<fi::MRV_FIMotDetection*>(motion_.get())->SetTimeStamp(timestamp_);
}
