#pragma once
// The compression options of a re-encoding export: the codec, by its name
// too, the key-frame interval and the bit rate.
#include <QString>

namespace mrv::avi {

// What the compression options ask for.
struct CompressionOptions {
    enum class Codec { Mjpeg, Mpeg4, H264, Ffv1 };
    Codec codec = Codec::Mjpeg;
    int keyFrameInterval = 0; // frames; 0: one key frame a second
    int kbps = 0;             // 0: the codec's own quality
    static QString Name(Codec c);
    // "mjpeg", "mpeg4", "h264", "ffv1"; false for anything else.
    static bool FromName(const QString& name, Codec& out);
};

} // namespace mrv::avi
