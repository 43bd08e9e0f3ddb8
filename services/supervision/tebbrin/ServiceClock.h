#pragma once
// The supervision service's clock: the local time its schedule, its log and
// its log retention go by. A test installation may stand a clock file in
// for it: when the environment variable MORVANE_TEBBRIN_CLOCK names a file
// holding a local date and time ("yyyy-MM-ddThh:mm:ss"), that is the time
// until the file changes; a missing or unreadable file gives the real time.
#include <QDateTime>

namespace mrv::tebbrin {

QDateTime ServiceNow();

} // namespace mrv::tebbrin
