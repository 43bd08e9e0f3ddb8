#include "mrvwindows/RunElevated.h"

#include "mrv/platform/Service.h"

#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

namespace mrv::windows {

bool RunElevated(const QString& file, QWidget* /*owner*/, int /*showCommand*/, const QStringList& parameters)
{
    if (!QFileInfo(file).isExecutable())
        return false;
    const QString folder = QFileInfo(file).absolutePath();
    // Starting and stopping a suite service takes root; the service tool
    // checks the name itself, and only it, only for the suite's services, is
    // run through the system's elevation prompt.
    if (::geteuid() != 0 && QFileInfo(file).fileName() == QLatin1String("ashwell") && !parameters.isEmpty() &&
        mrv::platform::suiteServiceUnit(parameters.first().toStdString()))
        return QProcess::startDetached(QStringLiteral("pkexec"), QStringList{QFileInfo(file).absoluteFilePath()} + parameters,
                                       folder);
    return QProcess::startDetached(file, parameters, folder);
}

} // namespace mrv::windows
