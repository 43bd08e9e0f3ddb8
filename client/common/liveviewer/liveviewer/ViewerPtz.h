#pragma once
// What the live viewer does with its PTZ inputs: the joystick, the pad window
// and the shaped pad. Continuous moves share one query control and keep at
// most one request in flight (JoyMoveFlow); step moves, zoom-bar clicks and
// presets go through the viewer's other query control (OrderedQuery). Every
// handled input writes its user-log entry.
#include "liveviewer/JoyMoveFlow.h"
#include "liveviewer/OrderedQuery.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>

namespace mrv::falloway {
class CCamQuery;
}
namespace mrv::quillon {
class C_Cam;
}
namespace mrv::controls {
class MRVJoystickControl;
}
namespace mrv::brennix {
class C_DBCam;
}

namespace mrv::client {

// User-log event numbers of the PTZ inputs.
inline constexpr std::int32_t kUlPtzMove = 5058;
inline constexpr std::int32_t kUlPadOpened = 5062;
inline constexpr std::int32_t kUlPadClosed = 5081;
inline constexpr std::int32_t kUlZoomBar = 5082;

// Joystick button actions (table `joystick`).
inline constexpr std::int32_t kJoyActionRecord = 100;
inline constexpr std::int32_t kJoyActionRollback = 101;
inline constexpr std::int32_t kJoyActionSwapAxes = 102;

struct PtzSpeeds {
    std::int16_t pan = 0;
    std::int16_t tilt = 0;
    std::int16_t zoom = 0;
    bool operator==(const PtzSpeeds&) const = default;
};

// The camera speeds of a joystick position (axes -1000..1000): a tenth of
// each axis, truncated toward zero; the joystick's y grows downwards, tilt
// grows upwards.
PtzSpeeds JoystickSpeeds(std::int32_t x, std::int32_t y, std::int32_t z);

// The user-log word of an arrow code (0..10, -1, -2); empty for others.
QString DirectionWord(std::int32_t code);

// The step direction of a joystick hat angle (hundredths of a degree,
// multiples of 4500); -100 for any other value.
std::int16_t HatDirection(std::int32_t pov);

// The viewer's PTZ input handlers: the requests of each input through the
// camera's driver and the user-log entries. The viewer connects the
// joystick's and the pads' events to these.
class ViewerPtz : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        // Writes a user-log entry (event number, text).
        std::function<void(std::int32_t, const QString&)> writeUserLog;
        // The action stored for a joystick button (0: none).
        std::function<std::int32_t(std::int32_t button)> buttonAction;
        // The viewer's toolbar: presses a key, tells whether a key is enabled.
        std::function<void(const QString& key)> pressButton;
        std::function<bool(const QString& key)> buttonEnabled;
    };

    // `cam`: the shown camera's driver (none: the inputs send nothing);
    // `stepQuery` carries step moves, zoom-bar clicks and presets, `joyQuery`
    // the continuous moves.
    ViewerPtz(mrv::quillon::C_Cam* cam, mrv::falloway::CCamQuery& stepQuery, mrv::falloway::CCamQuery& joyQuery,
              Hooks hooks, QObject* parent = nullptr);
    // Another camera shown: its driver, and nothing kept of the last one's
    // moves.
    void setCam(mrv::quillon::C_Cam* cam);

    // The camera's name in the user-log entries, and the language text that
    // names the kind of object (144 in the client, 6 in the alarm console).
    void setCameraName(const QString& name) { cameraName_ = name; }
    void setCameraKindText(std::int32_t number) { cameraKindText_ = number; }

    JoyMoveFlow& flow() { return flow_; }

    // The continuous-move request for pov -1, else the step request of a
    // hat angle ("" for an angle that is no direction).
    QString JoystickURL(std::int16_t pan, std::int16_t tilt, std::int16_t zoom, std::int32_t pov) const;

    void AxisMove(std::int32_t joystickId, std::int32_t x, std::int32_t y, std::int32_t z);
    // The joystick's hat: a step in its direction; back in the middle
    // (pov -1) the axes' speeds hold again, which at rest stops the camera.
    void HatMove(std::int32_t joystickId, std::int32_t pov);
    void ButtonDown(mrv::controls::MRVJoystickControl& joystick, std::int32_t button);
    void ButtonUp(mrv::controls::MRVJoystickControl& joystick, std::int32_t button);
    // The pad window's arrows and zoom buttons.
    void ArrowsClick(std::int16_t code);
    // Moves of the pad window and of the shaped pad.
    void PadMove(std::int16_t pan, std::int16_t tilt);
    void ShapedPadMove(std::int16_t pan, std::int16_t tilt);
    // A click on either pad's zoom bar.
    void ZoomClickRel(std::int16_t x, std::int16_t barWidth);
    // A position chosen in the preset list (from 1 in the record's
    // positions): the request in flight on the step query gives way; a
    // camera in preset mode goes to its own preset, named as its make
    // (`brandKey`, upper case) expects, any other to the stored pan, tilt
    // and zoom. False for an index outside the positions.
    bool GotoPosition(mrv::brennix::C_DBCam& record, std::int16_t index, const QString& brandKey);
    // Either pad closed (the viewer forgets the window).
    void PadClosed();
    void ShapedPadClosed();

private:
    QString tail() const;
    void log(std::int32_t event, const QString& text) const;

    mrv::quillon::C_Cam* cam_ = nullptr;
    OrderedQuery steps_;
    JoyMoveFlow flow_;
    Hooks hooks_;
    // The joystick's axes as last reported, for the hat's return.
    PtzSpeeds axes_{};
    QString cameraName_;
    std::int32_t cameraKindText_ = 144;
};

} // namespace mrv::client
