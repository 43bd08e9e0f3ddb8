/*
 * Writes the chosen profile's values into the camera record first, then has ViewerStream::For work
 * out the stream from that updated record, so the order of the two steps matters. The result tells
 * the caller whether to restart.
 */
#include "liveviewer/ConnectionProfileSwitch.h"

#include "liveviewer/ViewerStream.h"

#include "camera/C_DBCam.h"

#include "Quillon/C_Cam.h"

namespace mrv::client {

CxProfileStream SwitchCxProfile(mrv::brennix::C_DBCam& record, mrv::quillon::C_Cam& cam, std::int16_t index,
                                bool remoteMode, const CxProfileStream& current)
{
    using namespace mrv::brennix;
    // Encoder, stream kind and resolution carry over unless replaced below; the restart flag and
    // address are worked out afresh.
    CxProfileStream out = current;
    out.restart = false;
    out.mediaType.clear();
    out.mediaUrl.clear();
    bool newStream = false;
    std::uint8_t streamType = 0;
    if (index < 1) {
        // A failed read goes on with what the record then holds.
        record.LoadCamera(record.DbCamId);
        out.resolution = remoteMode ? record.RmtQu : record.Qu;
    } else if (index <= record.CxProfilesCll().Count()) {
        const C_CxProfile& p = *record.CxProfilesCll().Item(index);
        // Each flag marks a value the profile sets; without it the record keeps its own.
        if (p.Flags & CPFStreamType) {
            (remoteMode ? record.Rmtstream : record.stream) = p.StreamType;
            streamType = p.StreamType;
            newStream = true;
        }
        if (p.Flags & CPFResolution) {
            (remoteMode ? record.RmtQu : record.Qu) = p.Resolution;
            out.resolution = p.Resolution;
        }
        if (p.Flags & CPFFrameRate)
            (remoteMode ? record.Rmtfs : record.fs) = p.FrameRate;
        if (p.Flags & CPFCompression)
            (remoteMode ? record.Rmtcomp : record.comp) = p.Compression;
    }
    if (newStream) {
        // A stream type of 0x24 gives coder 2 and kind 4; the call below packs them into 0x24
        // again.
        out.coder = streamType >> 4;
        out.kind = streamType & 0x0F;
    }
    // A kind without an address (beyond H.265) leaves the running stream.
    const ViewerStream::Choice stream = ViewerStream::For(
        cam, record, static_cast<std::uint8_t>(out.coder << 4 | out.kind), out.resolution, remoteMode);
    out.restart = !stream.url.isEmpty();
    if (out.restart) {
        out.mediaType = stream.mediaType;
        out.mediaUrl = stream.url;
    }
    return out;
}

} // namespace mrv::client
