#pragma once
// A new installation for a desktop program under test, made with mrvtool as
// a person makes one: "mrvtool init", "mrvtool db init", logins off (or on,
// root with a password), a camera as in the demo and, when asked, a
// recording of it.
#include "mrvdisplaytest/XDisplay.h"

#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace mrv::displaytest {

class TestInstallation {
public:
    // The root password the installation gets when logins are on.
    static constexpr const char* kRootPassword = "Root-passw0rd!!";

    // `binDir`: the build's bin folder (mrvtool and the programs).
    TestInstallation(const QString& binDir, bool logins);

    // Empty when the installation is ready; otherwise the step that failed.
    const QString& error() const { return error_; }
    bool logins() const { return logins_; }
    QString home() const { return dir_.path(); }
    QString program(const QString& name) const { return binDir_ + QLatin1Char('/') + name; }
    // `base` with this installation (MORVANE_HOME).
    QProcessEnvironment environment(QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;
    // mrvtool on this installation, `input` on its standard input.
    ToolRun mrvtool(const QStringList& arguments, const QByteArray& input = {}) const;
    // A recording of the camera, `seconds` of a test pattern (drawn by
    // ffmpeg), written into recordings/ and imported as the player's import does;
    // false with error() when a step failed.
    bool addRecording(const QString& name, int seconds = 2);

private:
    bool step(const QStringList& arguments, const QByteArray& input = {});

    QString binDir_;
    bool logins_;
    QTemporaryDir dir_;
    QString error_;
    QString cameraId_;
};

// Types `user` and `password` into the login box `box` and confirms them
// with Return, as a person logs in; false when the keys did not reach it.
bool logIn(const XDisplay& x, const QString& box, const QString& user, const QString& password);

// Starts `program` of `home` on `x`; when logins are on, types root's name
// and password into its login box. Its main window (the first whose title
// matches `mainTitle`) once it shows; empty when none did.
QString startLoggedIn(XDisplay& x, const TestInstallation& home, const QString& program, const QString& mainTitle,
                      QProcess** process);

// Ends a program as a desktop log-off does (SIGTERM); its exit code, -1 when
// it did not end by itself.
int endProgram(QProcess* process);

// Where the tests write the windows' pictures for the README (docs/), when
// the environment variable MRV_DISPLAY_SCREENSHOTS names a folder; empty
// otherwise.
QString screenshotFolder();
// Writes `picture` there as <name>.png when a folder is named; false only
// when that fails.
bool saveScreenshot(const QImage& picture, const QString& name);

} // namespace mrv::displaytest
