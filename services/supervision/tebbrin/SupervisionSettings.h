#pragma once
// What the configuration load reads from the shared database (settings rows
// of prms, profiles of supprof): the profile schedule of monitors 0 to 4,
// the switch of the service-state monitor, the days supervision records are
// kept and the channel port (the channel's and the alerts' own settings are
// theirs to read).
//
// Each row is read on its own: a row whose value cannot be read is logged
// ("LoadNewConf ...") and its default used instead, and the load goes on
// with the next row; a channel port that cannot be read keeps the one in
// use.
#include "ProfileSchedule.h"

#include <QList>
#include <QString>

#include <optional>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::tebbrin {

inline constexpr quint16 kDefaultChannelPort = 564;
inline constexpr int kDefaultKeepDays = 30;

struct SupervisionSettings {
    // Entries in monitor order; {-1, "", ""} alone when no monitor 0-4 is on.
    QList<ScheduleEntry> schedule;
    // The value of TEBBRIN: "0" off, "1" on, anything else leaves it.
    QString serviceStateSwitch;
    int keepDays = kDefaultKeepDays;
    // nullopt: the row could not be read (the port in use stays).
    std::optional<quint16> port;
};

// Reads every setting; the profile checks log their own lines.
SupervisionSettings ReadSettings(mrv::brennix::C_DBConnection& db);

} // namespace mrv::tebbrin
