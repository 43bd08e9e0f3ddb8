#pragma once
// The zone search of a recording, without its window: every frame of the
// search range (or, fast, a sample of them) goes through the motion
// detection filter of a video decoder, here or as a filter instance on the
// publishing service that serves the recording, and gets the motion level
// the filter measures inside the zones, divided by 10.
//
// Results are kept per frame from 0: the result of frame n is Results()[n-1]
// and the range's ends are such indexes too. Both ends belong to the range.
//
// A local search decodes several frames at once where the format allows it
// (the decoder's pictures come out some frames late, SetUpDecoder); each
// picture still goes through the filter in frame order with its own frame's
// time stamp, so the results are those of a decoder that gives every picture
// at once.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class CMorvaneVideoDec;

namespace mrv::brennix {
class CRecording;
class CRemoteImageProc;
} // namespace mrv::brennix

namespace mrv::smartsearch {

// A zone in thousandths of the picture's width and height.
struct ZoneRect {
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    bool operator==(const ZoneRect&) const = default;
};

// The zone of a box of the picture (its pixels, the picture w x h): its last
// pixel column and row are its right and bottom.
ZoneRect ZoneOfBox(double left, double top, double width, double height, double pictureWidth,
                   double pictureHeight);

// The motion filter's props: count, sensitivity 25, no marks, every stamped
// frame analysed, then the zones (none: the whole picture).
QByteArray ZoneBlock(const std::vector<ZoneRect>& zones);

// The most zones the motion filter keeps.
inline constexpr int kMaxZones = 20;

// Sets a decoder up for a recording's frames: the set-up data its format
// needs (frame 0, the stream headers, of MPEG-4 and H.264; else frame 1),
// for the search (`yuv`) BGR out, or YUY2 where the decoder has it, with
// pictures allowed to come out late; else the RGB order the picture class
// shows, each picture at once. H.263 pictures above
// CIF are deinterlaced. False, with a reason, when the set-up data cannot
// be read or the decoder refuses it.
struct DecoderPlan {
    short format = 0;
    short flags = 0;
};
bool SetUpDecoder(mrv::brennix::CRecording& rec, CMorvaneVideoDec& decoder, bool yuv, std::uint8_t scale,
                  std::uint8_t quality, QString* error, DecoderPlan* plan = nullptr);

struct RemoteServer {
    QString host;
    std::int32_t port = 900;
    QString password;
};

class ZoneSearch {
public:
    explicit ZoneSearch(mrv::brennix::CRecording& rec);
    ~ZoneSearch();
    ZoneSearch(const ZoneSearch&) = delete;
    ZoneSearch& operator=(const ZoneSearch&) = delete;

    // A remote search: the filter runs on this server, which serves the
    // recording (opened remotely). None: here.
    void setRemote(const RemoteServer& server);
    void setLocal() { remote_ = false; }
    bool IsRemote() const { return remote_; }
    // Scale and quality of JPEG frames read here (255: as stored).
    void setScaleQuality(std::uint8_t scale, std::uint8_t quality)
    {
        scale_ = scale;
        quality_ = quality;
    }
    // The decoder of a local search (set up on first use when not given).
    void setDecoder(CMorvaneVideoDec* decoder) { decoder_ = decoder; }

    // Called before each analysed frame with the index it stands at; false
    // cancels (the results so far stay).
    using Progress = std::function<bool(std::int32_t index)>;

    // Searches indexes first..last (clamped to the recording). True when the
    // search reached its end or was cancelled; false, with Error(), when the
    // filter could not be set up or a frame could not be read or decoded.
    bool Run(const std::vector<ZoneRect>& zones, bool fast, std::int32_t first, std::int32_t last,
             const Progress& progress = {});

    const std::vector<float>& Results() const { return results_; }
    const QString& Error() const { return error_; }
    bool Cancelled() const { return cancelled_; }
    // Frames handed to the filter for a result by the last run.
    std::int32_t Analysed() const { return analysed_; }
    // The frame number of the frame being analysed (from 1).
    std::int32_t Cursor() const { return cursor_; }
    // The synthetic clock of fast searches and gaps; kept between runs.
    std::int64_t SearchClock() const { return clock_; }
    // The last frame given to the filter's decoder (0 before the first).
    std::int32_t LastSearched() const { return lastSearched_; }

    // Runs of consecutive results at or above `threshold`, as frame numbers
    // from 1.
    struct Section {
        std::int32_t first = 0, last = 0;
    };
    static std::vector<Section> Sections(const std::vector<float>& results, float threshold);

private:
    bool prepare(const std::vector<ZoneRect>& zones);
    void finish();
    bool readSearchFrame(std::int32_t n, QByteArray& data, std::int32_t& size, std::int64_t& stamp,
                         std::uint8_t& type);
    bool fail(const QString& message);

    // A frame handed to the local decoder whose picture has not come out
    // yet: the results it fills (none for a frame decoded to catch up).
    struct Waiting {
        bool result = false;
        std::int64_t from = 0, to = -1;
    };
    // Hands a frame to the decoder; a picture that comes out gives the
    // filter's result to the oldest frame waiting. False when the decoder
    // refused the frame.
    bool feed(const QByteArray& frame, Waiting waiting);
    void deliver();
    // The pictures still held after the last frame; false, with Error(),
    // when one does not come.
    bool drain();
    void fill(std::int64_t from, std::int64_t to, float result);

    mrv::brennix::CRecording& rec_;
    bool remote_ = false;
    RemoteServer server_;
    std::uint8_t scale_ = 255, quality_ = 255;
    CMorvaneVideoDec* decoder_ = nullptr;
    std::unique_ptr<CMorvaneVideoDec> ownDecoder_;
    std::unique_ptr<mrv::brennix::CRemoteImageProc> proc_;
    std::int32_t instance_ = 0;
    std::vector<float> results_;
    QString error_;
    bool cancelled_ = false;
    std::int32_t analysed_ = 0;
    std::int32_t cursor_ = 1;
    std::int64_t clock_ = 0;
    std::int32_t lastSearched_ = 0;
    std::deque<Waiting> waiting_;
    std::int32_t fillLast_ = 0; // the range's last index
};

} // namespace mrv::smartsearch
