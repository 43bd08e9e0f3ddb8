#pragma once
// The standard error of a QProcess a test ran, kept for the test's failure
// (mrv/test/ProgramOutput.h). Header-only, tests only.
#include "mrv/test/ProgramOutput.h"

#include <QProcess>
#include <QStringList>

#include <string>
#include <vector>

namespace mrv::test {

// Takes the finished (or abandoned) process's standard error, keeps it for
// a failure of the running test and returns it.
inline QByteArray keepStandardError(QProcess& process)
{
    const QByteArray err = process.readAllStandardError();
    std::vector<std::string> argv{process.program().toStdString()};
    for (const QString& a : process.arguments())
        argv.push_back(a.toStdString());
    std::string ending;
    if (process.state() != QProcess::NotRunning)
        ending = "still running";
    else if (process.error() == QProcess::FailedToStart)
        ending = "failed to start";
    else if (process.exitStatus() == QProcess::CrashExit)
        ending = "crashed";
    else
        ending = "exit " + std::to_string(process.exitCode());
    keepProgramOutput(commandName(argv), ending, err.toStdString());
    return err;
}

} // namespace mrv::test
