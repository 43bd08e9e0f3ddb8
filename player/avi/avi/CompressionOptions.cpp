/*
 * Maps codecs to names and back; FromName compares against Name, so a new codec needs both a case
 * there and a place in the loop.
 */
#include "avi/CompressionOptions.h"

namespace mrv::avi {

QString CompressionOptions::Name(Codec c)
{
    switch (c) {
    case Codec::Mjpeg: return QStringLiteral("mjpeg");
    case Codec::Mpeg4: return QStringLiteral("mpeg4");
    case Codec::H264: return QStringLiteral("h264");
    case Codec::Ffv1: return QStringLiteral("ffv1");
    }
    return {};
}

bool CompressionOptions::FromName(const QString& name, Codec& out)
{
    for (Codec c : {Codec::Mjpeg, Codec::Mpeg4, Codec::H264, Codec::Ffv1})
        if (Name(c) == name) {
            out = c;
            return true;
        }
    // `out` keeps its value when no name matches.
    return false;
}

} // namespace mrv::avi
