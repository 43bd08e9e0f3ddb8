#include "mrvdisplaytest/TestInstallation.h"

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
    const bool made = step({"init"}) && step({"db", "init"}) &&
                      step({"cam", "add", "--brand", "AXIS", "--model", "AXIS M1065-L Network Camera", "--ip",
                            "127.0.0.1", "--port", "554", "--name", "Demo camera"});
    if (!made)
        return;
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

bool TestInstallation::step(const QStringList& arguments, const QByteArray& input)
{
    // The database that "db init" registered is every later step's.
    const ToolRun r = mrvtool(arguments, input);
    if (r.exitCode == 0)
        return true;
    error_ = QStringLiteral("mrvtool %1: %2").arg(arguments.join(QLatin1Char(' ')), QString::fromLocal8Bit(r.err));
    return false;
}

QString startLoggedIn(XDisplay& x, const TestInstallation& home, const QString& program, const QString& mainTitle,
                      QProcess** process)
{
    QProcess* p = x.start(home.program(program), {}, home.environment());
    *process = p;
    if (home.logins()) {
        const QString box = x.waitForWindow(QStringLiteral("^Login$"), p->processId());
        if (box.isEmpty()) {
            std::cerr << program.toStdString() << ": no login box" << std::endl;
            return QString();
        }
        // The user field has the focus; Tab goes on to the password.
        if (!x.type(box, QStringLiteral("root")) || !x.keys(box, {QStringLiteral("Tab")}) ||
            !x.type(box, QString::fromLatin1(TestInstallation::kRootPassword)) ||
            !x.keys(box, {QStringLiteral("Return")})) {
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
    return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
}

QString screenshotFolder() { return qEnvironmentVariable("MRV_DISPLAY_SCREENSHOTS"); }

} // namespace mrv::displaytest
