#pragma once
// Small helpers of the service's commands: number text with a "." decimal
// separator, ini values, network shares and the restart of another service.
#include <QString>

#include <cstdint>

namespace mrv::lindqvar {

class ServiceLog;

// The number's text with "." as the decimal separator, whatever the locale.
QString FormatDecimalDot(double number);

// An ini value read with a buffer of `size` characters (so at most size - 1
// of them), without NUL characters and outer blanks; the result is the
// number of characters read.
std::int32_t GetIniString(const QString& section, const QString& key, const QString& fallback, QString& value,
                          std::int32_t size, const QString& file);

// Shares are mounted by the system administrator: a share counts as
// connected when its path can be reached, and connecting does nothing more.
bool IsNetShareConnected(const QString& path);
void ConnectNetShare(const QString& path, const QString& user, const QString& password);

// Stops a service when it runs and starts it again: 0, or -1 after an error
// line in the log.
std::int16_t RestartService(const QString& name, ServiceLog& log);

} // namespace mrv::lindqvar
