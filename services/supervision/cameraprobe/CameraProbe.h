#pragma once
// What the camera probes share: a camera record and its driver made ready
// the way every probe talks to a camera (the driver of the record's make in
// upper case, its model's settings, direct and without the remote proxy,
// then the record's address, ports, login, channel and options), the query
// control aimed at it and the text an HTML error page carries in its title;
// the camera (ProbeCamera) and the run's result list (ProbeResults) have
// headers of their own.
#include "MonitorFrame.h"
#include "ProbeCamera.h"
#include "ProbeResults.h"

#include <QString>

#include <cstdint>

namespace mrv::brennix {
class C_DBConnection;
}
namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::monitor {

// The kind of a camera's check reports.
inline constexpr quint8 kCameraKind = 6;

// Loads camera `cod` on `db` and makes its driver; throws
// std::runtime_error when the camera cannot be loaded.
ProbeCamera PrepareCamera(mrv::brennix::C_DBConnection& db, qint16 cod);

// Points the query control at a camera: a cancelled request before, the
// control's make number for the driver's make, the relay when the record
// goes through it.
void AimQuery(mrv::falloway::CCamQuery& query, const ProbeCamera& camera, const QString& dispatcher);

// The text of an answer's HTML title (first "<TITLE>" to the next
// "</TITLE>", any case) after its first blank ("401 Unauthorized" gives
// "Unauthorized"); empty when there is no title or it is empty.
QString HtmlTitleText(const QString& answer);

// What a probe reports of a request of the query control that did not go
// through (its GetLastError code and info): a camera that answered with an
// HTTP status other than success is reported by that status ("HTTP status
// 404"); any other failure (no connection, no answer, a cut transfer) is
// "No data received.".
QString RequestFailureText(int32_t code, int32_t info);

} // namespace mrv::monitor
