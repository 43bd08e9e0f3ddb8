/*
 * Turns frame numbers into scaled pictures through one decoder that carries state between frames.
 * InitThumbDecoder chooses the mode and sets the decoder up with frame 1. Thumbnail then reads a
 * frame on its own when the video format is 0, and otherwise calls FetchFrame, which first runs
 * through the frames leading up to it. lastDecoded_ holds the decoder's position, so asking for
 * frames in ascending order saves reads.
 */
#include "navigator/ThumbnailReader.h"

#include "avi/ExportDecoder.h"

#include "mrvdib/CMRVM4Dib.h"
#include "mrvdib/modMPEG4Dec.h"

#include "CMorvaneVideoDec.h"

#include "recording/CRecording.h"

namespace mrv::navigator {

ThumbnailReader::ThumbnailReader(mrv::brennix::CRecording& rec) : rec_(rec) {}
ThumbnailReader::~ThumbnailReader() = default;

namespace {

// A decoder's identity as the byte count of a read: a re-encoding server
// keeps a decoder state for this client by it.
std::int32_t identity(const CMorvaneVideoDec* decoder)
{
    // Keeping 31 bits makes the number fit the signed size argument without turning negative.
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(decoder) & 0x7FFFFFFF);
}

} // namespace

bool ThumbnailReader::read(std::int32_t n, QByteArray& bytes, std::int64_t& utc, std::uint8_t kind, bool reencodeTarget,
                           const CMorvaneVideoDec* owner)
{
    // Goes in as the decoder's identity and is taken as the byte count after the call.
    std::int32_t size = identity(owner ? owner : decoder_.get());
    const bool asked = mode_ == kReencodeMode && canReencode_;
    // The configured scale and quality apply in re-encode mode, or when the caller requests them
    // for a format other than 0; otherwise both go out as 255.
    const std::uint8_t scale = asked || (reencodeTarget && rec_.VideoFormat() != 0) ? scale_ : 255;
    const std::uint8_t quality = asked || (reencodeTarget && rec_.VideoFormat() != 0) ? quality_ : 255;
    if (rec_.GetImageUTC(n, bytes, size, utc, nullptr, scale, QVariant(static_cast<int>(quality)), kind) != 0 ||
        size <= 0)
        return false;
    bytes.truncate(size);
    return true;
}

void ThumbnailReader::InitThumbDecoder(std::uint8_t scale, std::uint8_t quality, bool canReencode)
{
    scale_ = scale;
    quality_ = quality;
    canReencode_ = canReencode;
    // A new decoder takes the old one's place only once its set-up data was
    // read: a server that does not answer leaves the decoder as it was.
    auto decoder = std::make_unique<CMorvaneVideoDec>();
    mrv::client::CMRVM4Dib picture;
    bool decoded = false;
    int mode = rec_.VideoFormat();
    if ((scale != 255 || quality != 255) && canReencode) {
        mode = kReencodeMode;
        const int previous = mode_;
        // Switched before the reads because read() looks at mode_; a failed read of frame 1 puts
        // the old mode back to match the old decoder.
        mode_ = kReencodeMode; // the reads ask for the re-encoded stream
        QByteArray bytes;
        std::int64_t t = 0;
        if (rec_.VideoFormat() != 0)
            read(0, bytes, t, 3, false, decoder.get());
        // The new decoder is passed explicitly, since decoder_ still holds the old one and its
        // identity would be sent instead.
        if (!read(1, bytes, t, 3, false, decoder.get())) {
            mode_ = previous;
            return;
        }
        decoder->Initialize(QVariant(bytes), CMorvaneVideoDec::IVD_VF_H264, CMorvaneVideoDec::IVD_COLOR_RGB, 0, 0);
        decoded = mrv::client::modMPEG4Dec::DecodeToDib(picture, bytes, *decoder);
    } else {
        decoded = mrv::avi::SetUpExportDecoder(*decoder, rec_, 1, 0, picture, CMorvaneVideoDec::IVD_COLOR_RGB);
        // A decoder that exists is kept even if frame 1 gave no picture; invert_ then keeps its
        // value.
        if (!decoded && !decoder->HasDecoder())
            return;
    }
    decoder_ = std::move(decoder);
    mode_ = mode;
    lastDecoded_ = 1;
    if (decoded)
        invert_ = picture.Width() < picture.Height();
}

bool ThumbnailReader::FetchFrame(std::int32_t i, QByteArray& bytes, std::int64_t& utc)
{
    const std::int32_t total = rec_.TotalFrames();
    if (total <= 0)
        return false;
    // Wraps numbers past the end: with 100 frames, 100 stays 100 and 101 becomes 1.
    const std::int32_t t = ((i - 1) % total) + 1;
    const bool reencoding = mode_ == kReencodeMode && canReencode_;
    std::int64_t when = 0;
    if (i == lastDecoded_ + 1) {
        if (!read(t, bytes, when, reencoding ? 2 : 0, true))
            return false;
    } else {
        bool feed = canReencode_;
        std::int32_t k = rec_.GetPrevIFrameNum(i);
        // Starts at the key frame unless the decoder is already past it: at frame 40, with target
        // 60 and key frame 30, reading resumes at 41; with key frame 50 it starts at 50.
        if (lastDecoded_ < t && k < lastDecoded_) {
            k = lastDecoded_ + 1;
            feed = false;
        }
        while (k != t) {
            QByteArray lead;
            if (!read(k, lead, when, reencoding ? 4 : 0, true))
                return false;
            // Lead frames are decoded here unless a scale or quality is set, the server can
            // re-encode and the run began at the key frame; then they are only requested.
            if ((scale_ == 255 && quality_ == 255) || !feed)
                decoder_->Decode(QVariant(lead));
            k = (k % total) + 1;
        }
        if (!read(t, bytes, when, reencoding ? 2 : 0, true))
            return false;
    }
    // Frame t is counted although its bytes are still undecoded, so the caller must decode them
    // before fetching another frame, as Thumbnail does.
    lastDecoded_ = t;
    std::int32_t size = 0;
    rec_.GetImageDataUTC(i, size, utc);
    return true;
}

QImage ThumbnailReader::Thumbnail(std::int32_t i, QSize size, std::int64_t& utc, bool& ok)
{
    ok = true;
    if (!decoder_)
        InitThumbDecoder();
    QByteArray bytes;
    if (rec_.VideoFormat() == 0) {
        // At the window's scale and quality; a server that re-encodes gives
        // the frame of the stream its decoder was set up with.
        std::int32_t n = identity(decoder_.get());
        const std::uint8_t kind = mode_ == kReencodeMode && canReencode_ ? 2 : 0;
        // A failed read here returns a null image with ok still true, so the level carries on.
        if (rec_.GetImageUTC(i, bytes, n, utc, nullptr, scale_, QVariant(static_cast<int>(quality_)), kind) != 0 ||
            n <= 0)
            return {};
        bytes.truncate(n);
    } else if (!FetchFrame(i, bytes, utc)) {
        ok = false;
        return {};
    }
    mrv::client::CMRVM4Dib picture;
    if (!mrv::client::modMPEG4Dec::DecodeToDib(picture, bytes, *decoder_) || !picture.hDC())
        return {};
    // Stretched as it comes, without smoothing.
    return picture.hDC()->scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation).convertToFormat(QImage::Format_RGB32);
}

} // namespace mrv::navigator
