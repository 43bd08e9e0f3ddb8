#pragma once
#include <QString>
#include <QStringList>

class QWidget;

namespace mrv::windows {

// Starts a program of the installation as the same user, not waiting; false
// when `file` is not an executable or does not start. What needs more
// rights carries file capabilities of its own. The one exception is the
// service tool ashwell with a suite service's name, run by a user other
// than root: it goes through pkexec, which asks for the right to do so.
bool RunElevated(const QString& file, QWidget* owner, int showCommand, const QStringList& parameters);

} // namespace mrv::windows
