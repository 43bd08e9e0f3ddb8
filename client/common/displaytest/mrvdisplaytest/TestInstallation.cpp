/*
 * Sets up a throwaway installation by running mrvtool in a temporary folder, and starts, logs into
 * and ends programs that use it. The constructor's steps run in order and stop at the first
 * failure, whose text stays in error_, so a caller looks at error() before going on. addRecording
 * depends on the camera id that the constructor read. Programs find the folder through
 * environment(), so the object has to outlive every program started on it.
 */
#include "mrvdisplaytest/TestInstallation.h"

#include <QDir>
#include <QProcess>

#include <iostream>

#include <signal.h>

namespace mrv::displaytest {

TestInstallation::TestInstallation(const QString& binDir, bool logins)
    : binDir_(binDir)
    , logins_(logins)
{
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary folder");
        return;
    }
    if (!step({"init"}) || !step({"db", "init"}))
        return;
    const ToolRun camera = mrvtool({"cam", "add", "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera", "--ip",
                                    "127.0.0.1", "--port", "554", "--name", "Demo camera"});
    // The first line of the output is read as name=value: from "id=7" and more lines after it, the
    // first section gives "id=7" and the second "7". Output without an equals sign gives an empty
    // id, which counts as a failure even with exit code 0.
    cameraId_ = QString::fromLocal8Bit(camera.out).section(QLatin1Char('\n'), 0, 0).section(QLatin1Char('='), 1);
    if (camera.exitCode != 0 || cameraId_.isEmpty()) {
        error_ = QStringLiteral("mrvtool cam add: ") + QString::fromLocal8Bit(camera.err);
        return;
    }
    // The && keeps logins from being turned on when the password was not set. step has then
    // already filled error_, so its result is not looked at here.
    if (logins)
        step({"user", "passwd", "root", "-"}, QByteArray(kRootPassword) + '\n') && step({"user", "login", "on"});
    else
        step({"user", "login", "off"});
}

QProcessEnvironment TestInstallation::environment(QProcessEnvironment base) const
{
    base.insert(QStringLiteral("MORVANE_HOME"), dir_.path());
    return base;
}

ToolRun TestInstallation::mrvtool(const QStringList& arguments, const QByteArray& input) const
{
    QProcess p;
    p.setProcessEnvironment(environment());
    return runToEnd(p, program(QStringLiteral("mrvtool")), arguments, input);
}

bool TestInstallation::addRecording(const QString& name, int seconds)
{
    const QString clip = dir_.filePath(name + QStringLiteral(".h264"));
    QProcess ffmpeg;
    // With the default 2 seconds the clip has 20 frames. A bare H.264 stream has no container to
    // carry its rate, so "rec write" below is told the same 10 frames a second; change both
    // together.
    const ToolRun drawn = runToEnd(ffmpeg, QStringLiteral("ffmpeg"),
                                   {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=640x480:rate=10", "-t",
                                    QString::number(seconds), "-pix_fmt", "yuv420p", "-c:v", "libx264", "-g", "10",
                                    // As cameras send it: no B-frames.
                                    "-bf", "0", "-f", "h264", clip});
    if (drawn.exitCode != 0) {
        error_ = QStringLiteral("ffmpeg: ") + QString::fromLocal8Bit(drawn.err);
        return false;
    }
    // Where the demo's recording program writes.
    QDir(dir_.path()).mkpath(QStringLiteral("recordings"));
    const QString base = dir_.filePath(QStringLiteral("recordings/") + name);
    return step({"rec", "write", base, "--from", clip, "--format", "h264", "--fps", "10"}) &&
           step({"import", base + QStringLiteral(".dsc"), "--camera", cameraId_});
}

bool TestInstallation::step(const QStringList& arguments, const QByteArray& input)
{
    // The database that "db init" registered is every later step's.
    const ToolRun r = mrvtool(arguments, input);
    if (r.exitCode == 0)
        return true;
    // Only a failure writes error_; a later success does not clear it.
    error_ = QStringLiteral("mrvtool %1: %2").arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(r.err));
    return false;
}

bool logIn(const XDisplay& x, const QString& box, const QString& user, const QString& password)
{
    // The user field has the focus; Tab goes on to the password.
    return x.type(box, user) && x.keys(box, {QStringLiteral("Tab")}) && x.type(box, password) &&
           x.keys(box, {QStringLiteral("Return")});
}

QString startLoggedIn(XDisplay& x, const TestInstallation& home, const QString& program, const QString& mainTitle,
                      QProcess** process)
{
    // *process is set before the first wait, so the caller can end the program even when the
    // returned window id is empty.
    QProcess* p = x.start(home.program(program), {}, home.environment());
    *process = p;
    if (home.logins()) {
        const QString box = x.waitForWindow(QStringLiteral("^Login$"), p->processId());
        if (box.isEmpty()) {
            std::cerr << program.toStdString() << ": no login box" << std::endl;
            return QString();
        }
        if (!logIn(x, box, QStringLiteral("root"), QString::fromLatin1(TestInstallation::kRootPassword))) {
            std::cerr << program.toStdString() << ": the login box took no keys" << std::endl;
            return QString();
        }
    }
    return x.waitForWindow(mainTitle, p->processId());
}

int endProgram(QProcess* process)
{
    if (process->state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(process->processId()), SIGTERM);
    if (!process->waitForFinished(std::chrono::duration_cast<std::chrono::milliseconds>(kWindowWait).count()))
        return -1;
    // A program that the signal itself kills counts as a crash and gives -1; one that handles
    // SIGTERM and leaves normally gives its own code.
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

QString screenshotFolder() { return qEnvironmentVariable("MRV_DISPLAY_SCREENSHOTS"); }

// With no folder named this succeeds without writing, so a test can call it unconditionally.
bool saveScreenshot(const QImage& picture, const QString& name)
{
    const QString folder = screenshotFolder();
    return folder.isEmpty() || picture.save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

} // namespace mrv::displaytest
