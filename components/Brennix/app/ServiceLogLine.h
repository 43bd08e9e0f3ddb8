#pragma once
// The lines of the Qt services' day logs (the recording, publishing and SMS
// services): one form, so that the log viewer and the tools read each
// service's lines alike.
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace mrv::brennix {

// A numbered message's text with its tab-separated arguments put in for %1,
// %2 ... (from the highest marker down, so %1 never takes the front of %10).
// A blank message text gives the arguments alone, each followed by a space.
QString ServiceMessageText(const QString& message, const QString& arguments);

// The text as the log shows it: secrets masked, control characters escaped.
QString ServiceLogText(const QString& text);

// One whole line: "yyyy/MM/dd HH:mm:ss", a tab, \x01 when the line reports
// an error, ServiceLogText(text) in the site's code page, CR LF.
QByteArray ServiceLogLine(const QDateTime& when, const QString& text, bool error);

} // namespace mrv::brennix
