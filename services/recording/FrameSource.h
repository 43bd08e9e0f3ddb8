#pragma once
// What a recording control needs of its camera control: start and stop the
// stream, the last compressed frame with its camera time stamp, audio, and
// the events raised on the owner's thread. The camera control adapts to it.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

namespace mrv::recording {

// How the camera is reached, given before Play. The address carries no
// credentials: user and password come apart from it.
struct StreamSettings {
    QString url;            // stream address in the suite's connection grammar
    QString user, password;
    std::int32_t timeoutMs = 10000;
    QString make;           // the camera's make key ("AXIS", "BOSCH" ...)
    QString dispatcher;     // relay address; empty: a direct connection
    bool audio = false;     // receive the camera's audio
    bool mute = false;
    QString audioUrl;       // a separate audio address, or empty
};

class FrameSource {
public:
    virtual ~FrameSource() = default;

    // Sets the connection up; does not connect (Play does).
    virtual void SetUp(const StreamSettings& /*settings*/) {}

    virtual void Play() = 0;
    virtual void Stop() = 0;
    // The last frame as received (format 0) and its time stamp in ms; an
    // empty array when there is none.
    virtual QByteArray GetCurrentImageWithTimestamp(std::uint32_t* stampMs) = 0;
    virtual QByteArray GetCurrentImage() = 0;
    // When the last frame came from the camera. A source that hands each
    // frame over as it comes has nothing older to report.
    virtual std::chrono::steady_clock::time_point GetCurrentArrival() { return std::chrono::steady_clock::now(); }
    virtual QByteArray GetCurrentAudio() { return {}; }
    virtual std::int16_t GetAudioFormat() { return -1; }
    // Filters of the camera control: 7 motion level, 11 video decoding off,
    // 20 sound level. Sources without filters ignore them.
    virtual void AddFilter(std::int32_t /*id*/) {}
    virtual void SetFilterProps(std::int32_t /*id*/, const QByteArray& /*props*/) {}
    virtual void RemoveFilter(std::int32_t /*id*/) {}

    std::function<void()> NewImage;
    std::function<void()> NewAudio;
    std::function<void()> ConnectionBroken;
    std::function<void()> ConnectionFailed;
    std::function<void(std::int16_t id, const QByteArray& data)> MetaData;
};

} // namespace mrv::recording
