#pragma once
// One alarm as the recording and event service posts it to the alarm
// mailslot, and as the console keeps it (entry k belongs to tile k). A
// message of up to 88 bytes is short (50-byte description), a longer one
// long (500 bytes); bytes missing at the end of a message read as zero.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>
#include <vector>

namespace mrv::varneth {

inline constexpr std::size_t kShortMessage = 88;
inline constexpr std::size_t kLongMessage = 538;
inline constexpr std::size_t kMailslotMax = 541;

struct AlarmEntry {
    std::int32_t id = 0;          // camera, device, or negative for a text alarm
    std::uint8_t sensor = 0;
    QString description;          // without its zero padding
    std::int32_t logPosition = -1; // byte 109 of the .alm record, counted from 1
    std::uint8_t flags = 0;        // sound option (device flag taken out)
    double alarmTime = 0;          // OLE Automation date, the service's clock
    bool acknowledged = false;
    std::uint8_t deviceAlarm = 0; // 1: an I/O device alarm
};

struct ParsedMessage {
    bool isLong = false;
    AlarmEntry entry;
};

ParsedMessage ParseAlarmMessage(const std::vector<std::uint8_t>& bytes);

// OLE Automation dates (days since 30 December 1899) in local time.
QDateTime FromOleDate(double days);
double ToOleDate(const QDateTime& t);

// The locale's short date with the whole year, so that a date read back is
// the date written.
QString ShortDate(const QDate& d);
QString ShortDateFormat();
// A date in the general form the console shows and logs: the short date,
// then the long time; the date alone at midnight, the time alone on day 0,
// empty for 0 (no date).
QString GeneralDate(double oleDate);

} // namespace mrv::varneth
