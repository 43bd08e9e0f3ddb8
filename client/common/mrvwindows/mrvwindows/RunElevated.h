#pragma once
#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace mrv::windows {

// Starts a program of the installation as the same user, not waiting; false
// when `file` is not an executable or does not start. What needs more
// rights carries file capabilities of its own. The one exception is the
// service tool ashwell with a suite service's name, run by a user other
// than root while the services run under systemd: it goes through pkexec,
// which asks for the right to do so, and only when the tool is root's own
// file (a tool anyone could replace is never run with more rights).
bool RunElevated(const QString& file, QWidget* owner, int showCommand, const QStringList& parameters);

// The same start, reporting the program's exit code to `finished` when it
// ends (-1 when it could not start or crashed); the caller does not wait.
bool StartElevated(const QString& file, QWidget* owner, const QStringList& parameters,
                   std::function<void(int exitCode)> finished);

// The program and arguments RunElevated starts for `file` and `parameters`.
void ElevatedCommand(const QString& file, const QStringList& parameters, QString* program, QStringList* arguments);

} // namespace mrv::windows
