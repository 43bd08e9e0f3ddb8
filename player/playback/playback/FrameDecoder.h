#pragma once
// A video decoder of its own for a window that decodes a recording's frames
// itself, apart from the playback windows (the thumbnail strip): set up from
// a stream's first data, then fed frames one by one.
#include <QByteArray>
#include <QImage>

#include <memory>

class CMorvaneVideoDec;

namespace mrv::client {
class CMRVM4Dib;
}

namespace mrv::player {

class FrameDecoder {
public:
    // Recording video format codes as the decoder numbers them (0 JPEG,
    // 1 MPEG-4, 2 H.263, 3 H.264, other MxPEG).
    FrameDecoder();
    ~FrameDecoder();
    FrameDecoder(const FrameDecoder&) = delete;
    FrameDecoder& operator=(const FrameDecoder&) = delete;

    // True when the decoder took the set-up data; `interlaced` for large
    // H.263 pictures.
    bool Initialize(const QByteArray& init, int videoFormat, bool interlaced = false);
    // Decodes a frame whose picture is thrown away (a frame on the way to
    // another one).
    void Feed(const QByteArray& frame);
    // Decodes a frame into the picture; false, the picture as it was, when
    // nothing decodes.
    bool Decode(const QByteArray& frame);
    // The last picture decoded (null before the first).
    QImage Picture() const;
    int Width() const;
    int Height() const;

private:
    std::unique_ptr<CMorvaneVideoDec> decoder_;
    std::unique_ptr<mrv::client::CMRVM4Dib> dib_;
};

} // namespace mrv::player
