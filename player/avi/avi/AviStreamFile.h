#pragma once
// An AVI 1.0 file written stream by stream, as the system's AVI library
// writes one: streams are made with their headers and formats, then samples
// are written at positions of their streams, and the release completes the
// file with its index and the streams' lengths. It lays the file out with
// the same RIFF builders as the export of frames as recorded. A position
// beyond a stream's end is reached with empty chunks (video) or silence
// (sound), so every sample keeps its position.
#include "avi/CChunk.h"
#include "avi/CList.h"
#include "avi/RiffFile.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace mrv::avi {

struct AviStreamHeader {
    QString type; // "vids" or "auds"
    std::uint32_t handler = 0;
    std::uint32_t scale = 1, rate = 0, suggestedBufferSize = 0, quality = 0, sampleSize = 0;
    std::int16_t left = 0, top = 0, right = 0, bottom = 0;
};

class AviStreamFile {
public:
    static constexpr std::uint32_t AVIIF_KEYFRAME = 0x10;
    // AVIERR_OK and the failures the calls report.
    enum Result : int { kOk = 0, kFileOpen = -1, kBadState = -2, kWrite = -3, kTooLarge = -4 };

    AviStreamFile() = default;
    ~AviStreamFile();
    AviStreamFile(const AviStreamFile&) = delete;
    AviStreamFile& operator=(const AviStreamFile&) = delete;

    int AVIFileOpen(const QString& path);
    // The stream's number, or -1 once writing has begun.
    int AVIFileCreateStream(const AviStreamHeader& header);
    int AVIStreamSetFormat(int stream, const QByteArray& format);
    // `samples` samples of `data` at `position` of the stream.
    int AVIStreamWrite(int stream, std::int64_t position, std::int64_t samples, const QByteArray& data,
                       std::uint32_t flags);
    // Completes the file and gives it its name; kOk when all of it was
    // written. A file never released is removed when this object goes.
    int AVIFileRelease();
    // Samples written to a stream so far.
    std::int64_t StreamLength(int stream) const;
    // The largest file written (32-bit sizes hold 4 GiB).
    void setMaxFileBytes(std::int64_t bytes) { maxBytes_ = bytes; }
    QString LastError() const { return error_; }

private:
    struct Stream {
        AviStreamHeader header;
        QByteArray format;
        std::shared_ptr<CList> strl;
        std::shared_ptr<CChunk> strh, strf;
        std::int64_t length = 0;
        QString code; // "00dc", "01wb" ...
    };
    QByteArray strhRecord(const Stream& s) const;
    QByteArray avihRecord() const;
    void begin();
    void append(const QString& code, const QByteArray& data, std::uint32_t flags);

    RiffFile file_;
    std::vector<Stream> streams_;
    std::shared_ptr<CList> root_, hdrl_, movi_;
    std::shared_ptr<CChunk> avih_, idx1_, chunk_;
    bool begun_ = false, failed_ = false, open_ = false;
    std::int64_t maxBytes_ = 0xFFFFFFFFLL;
    QString error_;
};

} // namespace mrv::avi
