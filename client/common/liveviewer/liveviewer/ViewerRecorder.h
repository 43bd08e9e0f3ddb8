#pragma once
// The live viewer's own recording of what it shows: the files, the `recs`
// row, the writer and the text events that reach it.
//
// Every received compressed frame reaches the recording through the camera
// control's frame tap, on the stream's receiving thread: the shown picture
// stands only for the latest frame, and a recording that took the frame of
// each shown picture would lose the frames the window skipped. The writer
// is therefore shared between that thread and the window's, under one lock.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class QObject;

namespace mrv::brennix {
class C_DBCam;
class C_DBConnection;
}
namespace mrv::camctrl {
class CMorvaneCamCtrl;
}
namespace mrv::sallowmere {
class CBroadcastMessenger;
}

namespace mrv::client {

class ViewerRecorder {
public:
    // The stream a recording is made of.
    struct Stream {
        std::uint8_t kind = 0; // the stream kind (stream type & 15)
        QString brandKey;      // the camera's make, upper case
        QByteArray configHeader; // the codec header the stream began with
        std::int16_t audioFormat = -1; // the sound's format (-1: without sound)
        std::int32_t watermarkKey = 0;
    };

    // `owner` (the window) hears, on its thread, that a recording reached its
    // limit (`reachedLimit`) and the text events of the broadcast channel
    // (`textEvent`); the control's frame and sound taps feed the recording.
    ViewerRecorder(QObject& owner, mrv::camctrl::CMorvaneCamCtrl& control, std::function<void()> reachedLimit,
                   std::function<void(const QByteArray&)> textEvent);
    ~ViewerRecorder();

    // Opens a recording of `record` into its folder (the installation's when
    // it has none): the .rec and .rcm files, the `recs` row and its `objpriv`
    // rows in one transaction, the writer. 0, or -1 with nothing of it left.
    // `sizeLimit`: the most frame and sound bytes it holds (0: no limit).
    std::int16_t Start(mrv::brennix::C_DBConnection& db, mrv::brennix::C_DBCam& record, const Stream& stream,
                       bool textInFile, std::int64_t sizeLimit);
    // Closes the writer; with `db`, completes the row (frames, times,
    // duration) of the camera `cameraId`'s recording.
    void Stop(mrv::brennix::C_DBConnection* db, std::int32_t cameraId);
    // Hours × 65536 + minutes × 256 + seconds of the recording.
    double Duration() const;

    // Frames of a paused recording are not written; a key frame starts again.
    void setPaused(bool paused);
    void resyncOnNextFrame();
    // The recording reached its size limit and is still open.
    bool tooLarge() const;

    // A block of the stream, as the control's taps hand it over.
    void takeFrame(const std::uint8_t* data, int length);
    void takeSound(const std::uint8_t* data, int length);

    // Adds a text to the open recording (nothing when none is open or it
    // keeps no texts).
    void addText(const QByteArray& text, std::int64_t fileTime, std::int32_t cameraId);
    // Broadcasts a text event: 0 when sent.
    int sendTextEvent(const QByteArray& message);
    // The broadcast port of text events (0: the messenger's own).
    static void setTextEventPort(int port);

    std::int32_t id() const { return id_; }
    // The recording's files without extension (folder and base name).
    const QString& file() const { return file_; }

private:
    mrv::sallowmere::CBroadcastMessenger& messenger();

    struct Shared;
    std::shared_ptr<Shared> shared_;
    QObject& owner_;
    std::function<void(const QByteArray&)> textEvent_;
    std::int32_t id_ = -1;
    QString file_;
};

} // namespace mrv::client
