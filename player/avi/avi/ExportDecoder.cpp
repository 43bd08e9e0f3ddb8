/*
 * Prepares a decoder for a recording and proves it by decoding one sample frame. The video format
 * decides which frames are read and how often Initialize runs. Its results are mostly ignored,
 * since the closing decode decides success.
 */
#include "avi/ExportDecoder.h"

#include "mrvdib/CMRVM4Dib.h"
#include "mrvdib/modMPEG4Dec.h"

#include "CMorvaneVideoDec.h"

#include "recording/CRecording.h"

namespace mrv::avi {

bool SetUpExportDecoder(CMorvaneVideoDec& decoder, mrv::brennix::CRecording& reader, std::int32_t startFrame,
                        short flags, mrv::client::CMRVM4Dib& picture, short colour)
{
    auto read = [&](std::int32_t n) {
        QByteArray bytes;
        std::int32_t size = 0;
        std::int64_t when = 0;
        reader.GetImageUTC(n, bytes, size, when);
        // The buffer is cut to the reported size; a negative size leaves it empty.
        bytes.truncate(std::max(size, 0));
        return bytes;
    };
    const int vf = reader.VideoFormat();
    auto initialize = [&](const QByteArray& data, short format, short f) {
        return decoder.Initialize(QVariant(data), format, colour, 0, f);
    };
    QByteArray sample;
    switch (vf) {
    case 1:
    case 3: {
        // For these two formats frame 0 carries the set-up data and frame 1 is the first picture.
        const QByteArray setUp = read(0);
        sample = read(1);
        const short format = vf == 1 ? CMorvaneVideoDec::IVD_VF_MPEG4 : CMorvaneVideoDec::IVD_VF_H264;
        // The decoder learns the picture size from a picture: set-up data
        // alone (parameter sets) tells it none, so they come with the frame.
        if (initialize(setUp, format, flags) != CMorvaneVideoDec::IVD_SUCCESS)
            initialize(setUp + sample, format, flags);
        break;
    }
    case 2:
        sample = read(1);
        initialize(sample, CMorvaneVideoDec::IVD_VF_H263, flags);
        // The size is known only after a first decode, hence the second Initialize. Both sides
        // must be larger: 704 x 576 is set up again, 704 x 288 is not.
        if (mrv::client::modMPEG4Dec::DecodeToDib(picture, sample, decoder) && picture.Width() > 352 &&
            picture.Height() > 288)
            initialize(sample, CMorvaneVideoDec::IVD_VF_H263, static_cast<short>(flags | CMorvaneVideoDec::IVD_FLAG_INTERLACED));
        break;
    case 0:
        sample = read(startFrame);
        initialize(sample, CMorvaneVideoDec::IVD_VF_JPG, flags);
        break;
    default:
        sample = read(startFrame);
        initialize(sample, CMorvaneVideoDec::IVD_VF_MxPEG, flags);
        break;
    }
    // For H.263 this decodes the sample again, so `picture` comes from the final settings.
    return mrv::client::modMPEG4Dec::DecodeToDib(picture, sample, decoder);
}

} // namespace mrv::avi
