#pragma once
// The transcoding sessions: the encoder and decoder objects that live on
// between re-encoding requests, so that MPEG-4 and H.264 frames decode after
// the frames before them.
//
// A session belongs to the connection that made it and ends with it. Keys
// "ENC<n>" (n chosen by the client) are the connection's own: another
// connection with the same key gets its own session. Image-processing keys
// "IMGPROC<n>" (n chosen by the service) are reached from every connection,
// since a player starts the session on one connection and sends the frames
// on the one of its file.
#include "C_H264Enc.h"
#include "C_MPEG4Dec.h"
#include "C_MPEG4Enc.h"
#include "SessionList.h"

#include <QString>

#include <cstdint>

namespace mrv::lindqvar {

class TranscodeSessions {
public:
    // Reads the largest frame a re-encoding command reads
    // ([Publishing] ReEncodeMaxCount of config.ini).
    TranscodeSessions();

    SessionList<C_MPEG4Enc> Mpeg4EncoderSessions;
    SessionList<C_H264Enc> H264EncoderSessions;
    SessionList<C_MPEG4Dec> DecoderSessions;

    // The most bytes a read or re-encoding command reads at once (its count
    // is capped to it; a text line longer than it comes in pieces), so that
    // a request cannot make the service read and transcode without bound.
    std::int32_t maxCount() const { return maxCount_; }

    // A file slot closed: its sessions end.
    void removeSlot(std::int32_t slot);
    // A connection ended: the sessions it made end, and with an
    // image-processing decoder its encoder.
    void endConnection(std::uint64_t connection);
    // A new image-processing instance number: non-zero and not in use.
    std::int32_t newImageProcInstance();
    // Ends the image-processing session of an instance.
    void removeImageProc(std::int32_t instance);

    static QString encKey(std::int32_t n) { return QStringLiteral("ENC%1").arg(n); }
    static QString imageProcKey(std::int32_t n) { return QStringLiteral("IMGPROC%1").arg(n); }

private:
    std::int32_t maxCount_;
};

} // namespace mrv::lindqvar
