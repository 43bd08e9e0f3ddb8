#pragma once
// The joystick control: one object shared by a program's windows. It lists
// the game controllers, binds one of them and, while active, raises its
// button presses and releases and its axis moves on the owner's thread
// (the device is read every 20 ms from a timer of the owner's event loop).
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <array>
#include <cstdint>
#include <vector>

struct _SDL_Joystick;

namespace mrv::controls {

class MRVJoystickControl : public QObject {
    Q_OBJECT
public:
    explicit MRVJoystickControl(QObject* parent = nullptr);
    ~MRVJoystickControl() override;

    // The names of the controllers present, in the order UseJoystick counts
    // them (empty when the joystick system cannot start).
    static QStringList ControllerNames();

    // Starts the joystick system; the number of joysticks present.
    std::int32_t Initialize();
    // Binds joystick `joyNum` (from 0): -1 when it is not below the number of
    // joysticks or cannot be opened, else 0.
    std::int32_t UseJoystick(std::int32_t joyNum);
    // Start and stop raising the bound joystick's events (nothing when none
    // is bound).
    void Activate();
    void DeActivate();
    bool active() const { return timer_.isActive(); }
    // Joystick axis `joystickAxis` drives camera axis `cameraAxis` (0..2) in
    // AxisMove; by default axis n drives n.
    void MapAxis(std::int32_t joystickAxis, std::int32_t cameraAxis);
    // The jog dial's two axes (-1: none): `jogAxis` carries the jog wheel's
    // step count, one step per 256 units (an 8-bit count that wraps), and
    // `shuttleAxis` the shuttle ring's position, its full travel being 7
    // positions either way. By default axes 3 and 4, where the device has them.
    void MapJogDial(std::int32_t jogAxis, std::int32_t shuttleAxis);

    QString Username;
    QString Password;
    QString PTZControlURL;

    // Reads the device once now while active (the timer does it every 20 ms).
    void poll();

signals:
    void ButtonUp(std::int32_t joystickId, std::int32_t buttonIndex);
    void ButtonDown(std::int32_t joystickId, std::int32_t buttonIndex);
    // Error code 1: the bound joystick has gone.
    void OnError(std::int32_t joystickId, std::int32_t errorCode);
    // x, y, z: the camera axes from -1000 to 1000.
    void AxisMove(std::int32_t joystickId, std::int32_t x, std::int32_t y, std::int32_t z);
    // The first hat (point of view) of the joystick moved: `pov` its angle in
    // hundredths of a degree clockwise from up (0, 4500 ... 31500), -1 back
    // in the middle.
    void HatMove(std::int32_t joystickId, std::int32_t pov);
    // The same device read as a jog dial: a button pressed (numbered as in
    // ButtonDown), the jog wheel turned by `jogState` steps (signed), the
    // shuttle ring moved to `dialState` (signed, 0 at rest).
    void JogButtonDown(std::int32_t jogDialId, std::int32_t buttonIndex);
    void JogJogMove(std::int32_t jogDialId, std::int32_t jogState);
    void JogShuttleMove(std::int32_t jogDialId, std::int32_t dialState);

private:
    void close();

    QTimer timer_;
    bool initialized_ = false;
    _SDL_Joystick* joystick_ = nullptr;
    std::int32_t joyNum_ = -1;
    std::vector<std::uint8_t> buttons_;
    std::array<std::int32_t, 3> axisSource_{0, 1, 2};
    std::array<std::int32_t, 3> lastAxes_{0, 0, 0};
    std::int32_t lastPov_ = -1;
    std::int32_t jogAxis_ = 3;
    std::int32_t shuttleAxis_ = 4;
    std::int32_t lastJog_ = 0;
    std::int32_t lastShuttle_ = 0;
    std::int32_t pov() const;
    std::int32_t jogCount() const;
    std::int32_t shuttlePosition() const;
};

} // namespace mrv::controls
