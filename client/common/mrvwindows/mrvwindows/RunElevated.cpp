#include "mrvwindows/RunElevated.h"

#include <QFileInfo>
#include <QProcess>

namespace mrv::windows {

bool RunElevated(const QString& file, QWidget* /*owner*/, int /*showCommand*/, const QStringList& parameters)
{
    if (!QFileInfo(file).isExecutable())
        return false;
    return QProcess::startDetached(file, parameters, QFileInfo(file).absolutePath());
}

} // namespace mrv::windows
