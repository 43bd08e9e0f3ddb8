#include "recording/ConfigHeader.h"

namespace mrv::brennix {
namespace {

bool beginsWith(const QByteArray& frame, const char* hex4)
{
    return frame.startsWith(QByteArray::fromHex(hex4));
}

// The header of the MPEG-4 visual stream: up to the first video object plane.
bool mpeg4Header(const QByteArray& frame, qsizetype& cut)
{
    const QByteArray vop = QByteArray::fromHex("000001B6");
    if (beginsWith(frame, "00000120") || beginsWith(frame, "000001B0") || beginsWith(frame, "00000101")) {
        cut = frame.indexOf(vop);
        if (cut < 0)
            cut = frame.size();
        return true;
    }
    if (beginsWith(frame, "000001B2")) {
        cut = frame.indexOf(vop);
        return cut >= 0 && frame.indexOf(QByteArray::fromHex("000001B0")) >= 0;
    }
    return false;
}

// Walks the NAL units of an Annex B frame until the first picture. `hevc`
// selects the two-byte H.265 NAL header (type in bits 1-6) over H.264's.
bool nalHeader(const QByteArray& frame, bool hevc, qsizetype& cut)
{
    const auto* p = reinterpret_cast<const unsigned char*>(frame.constData());
    const qsizetype n = frame.size();
    bool vps = !hevc, sps = false, pps = false;
    for (qsizetype i = 0; i + 3 < n; ++i) {
        if (p[i] != 0 || p[i + 1] != 0 || p[i + 2] != 1)
            continue;
        const qsizetype start = (i > 0 && p[i - 1] == 0) ? i - 1 : i;
        const int type = hevc ? (p[i + 3] >> 1) & 0x3F : p[i + 3] & 0x1F;
        const bool picture = hevc ? type < 32 : (type >= 1 && type <= 5);
        if (picture) {
            if (!(vps && sps && pps) || start == 0)
                return false;
            cut = start;
            return true;
        }
        if (hevc) {
            vps = vps || type == 32;
            sps = sps || type == 33;
            pps = pps || type == 34;
        } else {
            sps = sps || type == 7;
            pps = pps || type == 8;
        }
        i += 3;
    }
    return false;
}

} // namespace

bool ExtractConfigHeader(const QByteArray& frame, QByteArray& header, std::int32_t codec)
{
    qsizetype cut = -1;
    bool found = false;
    switch (codec) {
    case 1:
        found = mpeg4Header(frame, cut);
        break;
    case 3:
        found = nalHeader(frame, false, cut);
        break;
    case 5:
        found = nalHeader(frame, true, cut);
        break;
    default:
        return false;
    }
    if (!found || cut <= 0)
        return false;
    header = frame.left(cut);
    return true;
}

} // namespace mrv::brennix
