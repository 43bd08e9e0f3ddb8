#pragma once
// The status message over the bottom left corner of the live picture: the
// local recording's "REC" or "PAUSE", blinking while it runs, the
// snapshot's "SNAPSHOT OK" or "SNAPSHOT ERROR" for four seconds over it, and
// "REC TOO LARGE", steady, after a recording stopped at its size limit. The
// letters alone show, in the message's colour, at a size that follows the
// picture's height.
#include <QObject>

#include <cstdint>
#include <functional>

class QLabel;
class QTimer;
class QWidget;

namespace mrv::client {

class ViewerStatusMessage : public QObject {
    Q_OBJECT
public:
    enum Mode : std::uint8_t { kStatusRec, kStatusPause, kStatusSnapshotOk, kStatusSnapshotError, kStatusRecTooLarge };
    // Half a second between blinks; a snapshot's message lasts 8 of them.
    static constexpr int kBlinkMs = 500, kSnapshotTicks = 8;

    // Where the message stands: the picture's height (the letters are 9 % of
    // it) and the window's line above which it sits.
    struct Place {
        int pictureHeight = 0;
        int bottom = 0;
    };
    // The message is a child of `window`. `recording`: a recording runs (the
    // blinking resumes after a snapshot's message only then).
    ViewerStatusMessage(QWidget& window, std::function<Place()> place, std::function<bool()> recording);

    QLabel* label() const { return label_; }
    Mode mode() const { return mode_; }
    bool shown() const;
    bool blinking() const;

    // A recording started: "REC", blinking.
    void recordingStarted();
    // The pause key: toggles `paused` and the message; while a snapshot's
    // message shows, the choice waits for its end. Returns the new state.
    bool pausePressed(bool paused);
    // The recording stopped: no message, no blinking.
    void stop();
    // A mode shown steadily until the next recording ("REC TOO LARGE").
    void showSteady(Mode mode);
    // A snapshot is being saved (the message before it is kept to come
    // back), then its outcome shows for four seconds.
    void snapshotTaking();
    void snapshotTaken(bool ok);

    // Draws the current mode's letters and places them.
    void draw();
    // One blink (the timer's).
    void tick();

private:
    QLabel* label_ = nullptr;
    QTimer* blink_ = nullptr;
    std::function<Place()> place_;
    std::function<bool()> recording_;
    Mode mode_ = kStatusRec, savedMode_ = kStatusRec;
    bool savedBlink_ = false;
    // Blinks of the snapshot's message so far; -1 while none shows.
    int snapshotTicks_ = -1;
};

} // namespace mrv::client
