#pragma once
// Reads the frames of a navigator level and makes their thumbnails: the
// decoder is set up from the recording's first frame, and a frame of an
// inter-frame format is reached from the last one decoded when it lies
// ahead of it, else from its key frame. Reads go as stored unless the
// remote read settings ask the server to re-encode.
#include <QImage>
#include <QSize>

#include <cstdint>
#include <memory>

class CMorvaneVideoDec;

namespace mrv::brennix {
class CRecording;
}

namespace mrv::navigator {

class ThumbnailReader {
public:
    static constexpr int kReencodeMode = 100;

    explicit ThumbnailReader(mrv::brennix::CRecording& rec);
    ~ThumbnailReader();
    ThumbnailReader(const ThumbnailReader&) = delete;
    ThumbnailReader& operator=(const ThumbnailReader&) = delete;

    // scale, quality: the remote read settings (255: as stored);
    // canReencode: the server can re-encode.
    void InitThumbDecoder(std::uint8_t scale = 255, std::uint8_t quality = 255, bool canReencode = false);
    bool InvertAspectRatio() const { return invert_; }
    int DecodeMode() const { return mode_; }
    std::int32_t LastDecoded() const { return lastDecoded_; }

    // Frame i's bytes, through the decoder's state for inter-frame formats;
    // false when a read gives nothing.
    bool FetchFrame(std::int32_t i, QByteArray& bytes, std::int64_t& utc);
    // The thumbnail of frame i (null when it yields no picture) and its UTC
    // time; `ok` false when the level must be abandoned (a failed read).
    QImage Thumbnail(std::int32_t i, QSize size, std::int64_t& utc, bool& ok);

private:
    // `owner`: the decoder the read is made for (the present one when null).
    bool read(std::int32_t n, QByteArray& bytes, std::int64_t& utc, std::uint8_t kind, bool reencodeTarget,
              const CMorvaneVideoDec* owner = nullptr);

    mrv::brennix::CRecording& rec_;
    std::unique_ptr<CMorvaneVideoDec> decoder_;
    int mode_ = -1;
    std::int32_t lastDecoded_ = 0;
    bool invert_ = false;
    std::uint8_t scale_ = 255, quality_ = 255;
    bool canReencode_ = false;
};

} // namespace mrv::navigator
