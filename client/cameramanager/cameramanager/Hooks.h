#pragma once
// What the camera manager's commands need of the program around them:
// prompts, the user log, the viewers and windows it opens, message boxes.
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <optional>

namespace mrv::client::cammng {

enum class Window {
    CameraProperties,
    DeviceProperties,
    ViewProperties,
    SalvoProperties,
    NewCamera,
    NewVirtualCamera,
    NewView,
    NewSalvo,
    NewDevice,
};

// A camera's connection profile and position inside a view, as the
// camera-in-view dialog returns them (nullopt: not chosen).
struct CamInViewChoice {
    std::optional<std::int16_t> profileId;
    std::int32_t position = 0;
};

struct Hooks {
    // The access password prompt showing `name`: the typed text, "" when
    // abandoned.
    std::function<QString(const QString& name)> askPassword;
    std::function<void(std::int32_t event, const QString& text)> writeUserLog;
    // The viewer openers of the shell: -1 when nothing was shown.
    std::function<std::int16_t(std::int16_t camera, std::uint8_t mode, std::uint8_t resolution, bool noFit,
                               bool show, std::int16_t profile)>
        showCamViewer;
    std::function<std::int16_t(std::int16_t camera, std::uint8_t kind)> showPopupCamViewer;
    std::function<std::int16_t(std::int16_t device, bool show)> showDevViewer;
    // Brings a maximised manager back to its normal size before a viewer opens.
    std::function<void()> restoreWindow;
    // Lets pending window messages run (between the viewers of open-all);
    // false when the run should end (the manager is closing).
    std::function<bool()> processEvents;
    // A warning box, and a Yes/No question (true: Yes).
    std::function<void(const QString& title, const QString& text)> warn;
    std::function<bool(const QString& title, const QString& text)> ask;
    // The desktop's default action on an address: false when it failed.
    std::function<bool(const QUrl& url)> openUrl;
    // Opens a properties or creation window (code: the object, or -1):
    // false when it could not be shown.
    std::function<bool(Window window, std::int16_t code)> openWindow;
    // The camera-in-view dialog for `camera` in view `viewName`, starting at
    // `position` (of at most `maxPosition`) and the profile named
    // `profileName`: nullopt when cancelled.
    std::function<std::optional<CamInViewChoice>(std::int16_t camera, const QString& viewName,
                                                   std::int32_t position, std::int32_t maxPosition,
                                                   const QString& profileName)>
        camInViewDialog;
    // Rebuilds the groups list and the camera list.
    std::function<void()> refill;

    // The program's own: message boxes, the user log, the desktop's default
    // action on addresses. Viewers, windows and the prompt stay unset until
    // the window fills them (an unset one does nothing, or answers "not
    // shown").
    static Hooks Defaults();
};

} // namespace mrv::client::cammng
