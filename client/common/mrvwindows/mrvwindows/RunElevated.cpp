#include "mrvwindows/RunElevated.h"

#include "mrv/platform/ServiceControl.h"
#include "mrv/platform/SuiteServices.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace mrv::windows {

void ElevatedCommand(const QString& file, const QStringList& parameters, QString* program, QStringList* arguments)
{
    const QFileInfo info(file);
    // Starting and stopping a suite service takes root; the service tool
    // checks the name itself, and only it, only for the suite's services, is
    // run through the system's elevation prompt. Root, and the pid-file
    // services of a user's own installation, need no prompt.
    const bool needsPrompt = ::geteuid() != 0 &&
                             mrv::platform::ServiceControl::backend() == mrv::platform::ServiceControl::Backend::Systemd &&
                             info.fileName() == QLatin1String("ashwell") && !parameters.isEmpty() &&
                             mrv::platform::suiteServiceUnit(parameters.first().toStdString()) && info.ownerId() == 0;
    if (needsPrompt) {
        *program = QStringLiteral("pkexec");
        *arguments = QStringList{info.absoluteFilePath()} + parameters;
    } else {
        *program = file;
        *arguments = parameters;
    }
}

bool RunElevated(const QString& file, QWidget* /*owner*/, int /*showCommand*/, const QStringList& parameters)
{
    if (!QFileInfo(file).isExecutable())
        return false;
    QString program;
    QStringList arguments;
    ElevatedCommand(file, parameters, &program, &arguments);
    return QProcess::startDetached(program, arguments, QFileInfo(file).absolutePath());
}

bool StartElevated(const QString& file, QWidget* /*owner*/, const QStringList& parameters,
                   std::function<void(int exitCode)> finished)
{
    if (!QFileInfo(file).isExecutable()) {
        if (finished)
            finished(-1);
        return false;
    }
    QString program;
    QStringList arguments;
    ElevatedCommand(file, parameters, &program, &arguments);
    // Owned by the application: the window that started it may close first.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    process->setArguments(arguments);
    process->setWorkingDirectory(QFileInfo(file).absolutePath());
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process, [process, finished](int code, QProcess::ExitStatus status) {
        if (finished)
            finished(status == QProcess::NormalExit ? code : -1);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, finished](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart)
            return;
        if (finished)
            finished(-1);
        process->deleteLater();
    });
    process->start();
    return true;
}

} // namespace mrv::windows
