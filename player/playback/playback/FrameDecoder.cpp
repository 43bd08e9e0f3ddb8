/*
 * Wraps one decoder and one bitmap. Initialize sets the decoder up, then Feed and Decode push
 * frames through that same decoder; Feed leaves the bitmap alone, while Decode writes the picture
 * that Picture, Width and Height read.
 */
#include "playback/FrameDecoder.h"

#include "mrvdib/CMRVM4Dib.h"
#include "mrvdib/modMPEG4Dec.h"

#include "CMorvaneVideoDec.h"

namespace mrv::player {

FrameDecoder::FrameDecoder()
    : decoder_(std::make_unique<CMorvaneVideoDec>()), dib_(std::make_unique<mrv::client::CMRVM4Dib>())
{
}

FrameDecoder::~FrameDecoder() = default;

bool FrameDecoder::Initialize(const QByteArray& init, int videoFormat, bool interlaced)
{
    // Codes 0 to 3 pass through and any other, such as 4 or -1, becomes MxPEG, so the narrowing to
    // short cannot wrap a large code into a valid one.
    const short format = videoFormat >= 0 && videoFormat <= 3 ? static_cast<short>(videoFormat)
                                                              : static_cast<short>(CMorvaneVideoDec::IVD_VF_MxPEG);
    // The decoder's RGB is the bitmap's byte order, which the picture reads.
    return decoder_->Initialize(QVariant(init), format, CMorvaneVideoDec::IVD_COLOR_RGB, 0,
                                interlaced ? CMorvaneVideoDec::IVD_FLAG_INTERLACED : 0) ==
           CMorvaneVideoDec::IVD_SUCCESS;
}

void FrameDecoder::Feed(const QByteArray& frame) { decoder_->Decode(QVariant(frame)); }

bool FrameDecoder::Decode(const QByteArray& frame)
{
    return mrv::client::modMPEG4Dec::DecodeToDib(*dib_, frame, *decoder_);
}

QImage FrameDecoder::Picture() const { return dib_->hDC() ? *dib_->hDC() : QImage(); }

int FrameDecoder::Width() const { return dib_->Width(); }

int FrameDecoder::Height() const { return dib_->Height(); }

} // namespace mrv::player
