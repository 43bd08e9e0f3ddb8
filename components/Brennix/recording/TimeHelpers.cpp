/*
 * Converts times between FILETIME counts, OLE dates and wall clocks of a zone, and reads and
 * writes the text messages that carry such a date. An OLE date is used for whole seconds here,
 * with the milliseconds beside it as an integer, so that rounding in the double cannot disturb
 * them. Local time means the user's configured zone, or the system's where none is set; both are
 * cached under one mutex. The two registry flags are read once per process, on first use.
 */
#include "recording/TimeHelpers.h"

#include "database/CGlobal.h"

#include "mrv/platform/FileTime.h"
#include "mrv/platform/Registry.h"
#include "mrv/platform/Text.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>

namespace mrv::brennix {

namespace pf = mrv::platform;

namespace {

constexpr std::int64_t kTicksPerSecond = 10000000;
constexpr std::int64_t kTicksPerMs = 10000;

// C++ division truncates towards zero, which would give times before 1970 a negative remainder.
// Rounding down keeps the remainder at 0 or above: -1 tick is second -1 with 9999999 ticks left,
// not second 0 with -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

// Wall-clock date <-> QDateTime in a zone, whole milliseconds.
QDateTime dateToDateTime(double date, const QTimeZone& zone)
{
    const pf::DateTimeParts p = pf::fromOleDate(date);
    return QDateTime(QDate(p.year, p.month, p.day), QTime(p.hour, p.minute, p.second, p.millisecond), zone);
}

double dateTimeToDate(const QDateTime& dt)
{
    pf::DateTimeParts p;
    p.year = dt.date().year();
    p.month = dt.date().month();
    p.day = dt.date().day();
    p.hour = dt.time().hour();
    p.minute = dt.time().minute();
    p.second = dt.time().second();
    p.millisecond = dt.time().msec();
    return pf::toOleDate(p);
}

// Writes the clock's own fields into a FILETIME as if they were UTC: 12:00:00.250 in a zone two
// hours ahead gives the count for 12:00:00.250, not for 10:00:00.250. The milliseconds stay out of
// the date and are added as ticks, since rounding to whole seconds would lose them.
std::int64_t wallClockFileTime(const QDateTime& dt)
{
    pf::DateTimeParts p;
    p.year = dt.date().year();
    p.month = dt.date().month();
    p.day = dt.date().day();
    p.hour = dt.time().hour();
    p.minute = dt.time().minute();
    p.second = dt.time().second();
    const double unixSeconds = std::round(pf::oleDateToUnixSeconds(pf::toOleDate(p)));
    return pf::fileTimeSinceUnixEpoch(static_cast<std::int64_t>(unixSeconds) * kTicksPerSecond +
                                      static_cast<std::int64_t>(dt.time().msec()) * kTicksPerMs);
}

// Zone index numbers and the Windows key names they stand for. The numbers have gaps (there is no
// 6), so a lookup must allow for a miss.
const std::map<int, const char*>& zoneTable()
{
    static const std::map<int, const char*> table = {
        {0, "Dateline Standard Time"}, {1, "Samoa Standard Time"}, {2, "Hawaiian Standard Time"},
        {3, "Alaskan Standard Time"}, {4, "Pacific Standard Time"}, {5, "Pacific Standard Time (Mexico)"},
        {7, "Mountain Standard Time (Mexico)"}, {10, "Mountain Standard Time"}, {15, "US Mountain Standard Time"},
        {17, "Central Standard Time (Mexico)"}, {20, "Central Standard Time"}, {25, "Canada Central Standard Time"},
        {33, "Central America Standard Time"}, {35, "Eastern Standard Time"}, {40, "US Eastern Standard Time"},
        {45, "SA Pacific Standard Time"}, {46, "Venezuela Standard Time"}, {47, "Paraguay Standard Time"},
        {50, "Atlantic Standard Time"}, {52, "Central Brazilian Standard Time"}, {55, "SA Western Standard Time"},
        {56, "Pacific SA Standard Time"}, {60, "Newfoundland Standard Time"}, {65, "E. South America Standard Time"},
        {67, "Argentina Standard Time"}, {70, "SA Eastern Standard Time"}, {73, "Greenland Standard Time"},
        {74, "Montevideo Standard Time"}, {75, "Mid-Atlantic Standard Time"}, {80, "Azores Standard Time"},
        {83, "Cape Verde Standard Time"}, {84, "Morocco Standard Time"}, {85, "GMT Standard Time"},
        {87, "UTC"}, {90, "Greenwich Standard Time"}, {95, "Central Europe Standard Time"},
        {100, "Central European Standard Time"}, {105, "Romance Standard Time"}, {110, "W. Europe Standard Time"},
        {113, "W. Central Africa Standard Time"}, {115, "E. Europe Standard Time"}, {117, "Middle East Standard Time"},
        {120, "Egypt Standard Time"}, {125, "FLE Standard Time"}, {127, "Jordan Standard Time"},
        {130, "GTB Standard Time"}, {132, "Syria Standard Time"}, {135, "Israel Standard Time"},
        {140, "South Africa Standard Time"}, {142, "Namibia Standard Time"}, {145, "Russian Standard Time"},
        {150, "Arab Standard Time"}, {155, "E. Africa Standard Time"}, {158, "Arabic Standard Time"},
        {160, "Iran Standard Time"}, {162, "Georgian Standard Time"}, {165, "Arabian Standard Time"},
        {167, "Azerbaijan Standard Time"}, {170, "Caucasus Standard Time"}, {172, "Mauritius Standard Time"},
        {175, "Afghanistan Standard Time"}, {180, "Ekaterinburg Standard Time"}, {182, "Pakistan Standard Time"},
        {185, "West Asia Standard Time"}, {190, "India Standard Time"}, {193, "Nepal Standard Time"},
        {195, "Central Asia Standard Time"}, {200, "Sri Lanka Standard Time"}, {201, "N. Central Asia Standard Time"},
        {202, "Bangladesh Standard Time"}, {203, "Myanmar Standard Time"}, {205, "SE Asia Standard Time"},
        {207, "North Asia Standard Time"}, {210, "China Standard Time"}, {215, "Singapore Standard Time"},
        {220, "Taipei Standard Time"}, {225, "W. Australia Standard Time"}, {227, "North Asia East Standard Time"},
        {230, "Korea Standard Time"}, {235, "Tokyo Standard Time"}, {240, "Yakutsk Standard Time"},
        {245, "AUS Central Standard Time"}, {250, "Cen. Australia Standard Time"}, {255, "AUS Eastern Standard Time"},
        {260, "E. Australia Standard Time"}, {265, "Tasmania Standard Time"}, {270, "Vladivostok Standard Time"},
        {275, "West Pacific Standard Time"}, {280, "Central Pacific Standard Time"}, {282, "Magadan Standard Time"},
        {285, "Fiji Standard Time"}, {290, "New Zealand Standard Time"}, {295, "Kamchatka Standard Time"},
        {300, "Tonga Standard Time"},
    };
    return table;
}

std::mutex g_zoneMutex;
// The machine's zone as last asked of the system (guarded by g_zoneMutex).
struct SystemZone {
    QTimeZone zone;
    QByteArray tz; // the TZ variable it was asked under
    std::chrono::steady_clock::time_point asked;
    bool known = false;
};
SystemZone g_systemZone;
// Set once a real index has been read, even if no zone came of it: an index without a usable zone
// is not looked up again on each call.
bool g_userZoneTried = false;
std::optional<QTimeZone> g_userZone;

} // namespace

namespace modTimeFuncs {

// Splits the count into a date of whole seconds and the milliseconds beside it; the ticks below a
// millisecond are dropped. 15007500 ticks after the 1970 epoch give second 1 and 500 ms, and the
// last 7500 ticks are lost; convertFileTime puts them back itself.
DateMs FileTimeToDate(std::int64_t fileTime)
{
    // A FILETIME is an unsigned count: one that reads as negative here (a
    // damaged or hostile file) names no date.
    if (fileTime <= 0)
        return {};
    const std::int64_t rel = fileTime - pf::kFileTimeUnixEpoch;
    const std::int64_t seconds = floorDiv(rel, kTicksPerSecond);
    const std::int64_t ms = floorDiv(rel - seconds * kTicksPerSecond, kTicksPerMs);
    return {pf::unixSecondsToOleDate(static_cast<double>(seconds)), static_cast<std::int32_t>(ms)};
}

// Rounds up to the next whole second, where FileTimeToDate keeps the milliseconds apart: 10000001
// ticks after the epoch give second 2, and exactly 20000000 give second 2 as well.
double FileTimeToDateUp(std::int64_t fileTime)
{
    if (fileTime <= 0)
        return 0;
    const std::int64_t rel = fileTime - pf::kFileTimeUnixEpoch;
    const std::int64_t seconds = floorDiv(rel, kTicksPerSecond) + (rel % kTicksPerSecond != 0 ? 1 : 0);
    return pf::unixSecondsToOleDate(static_cast<double>(seconds));
}

std::int64_t DateToFileTime(double date, std::int32_t ms)
{
    // A date counts days in a double, so a whole second seldom converts back exactly; rounding
    // restores it. Any fraction of a second in `date` is lost here and has to come in `ms`.
    const double unixSeconds = std::round(pf::oleDateToUnixSeconds(date));
    // A date no FILETIME can hold (a damaged file's bits, NaN) is no date.
    constexpr double kLimit = 9.0e11; // seconds, with room for the epoch and the milliseconds
    // Written as a negated "less than" because every comparison with NaN is false, which sends NaN
    // this way too. At the limit the seconds make 9.0e18 ticks, below the 9.22e18 that 64 signed
    // bits hold, and the cast stays defined.
    if (!(std::fabs(unixSeconds) < kLimit))
        return 0;
    return pf::fileTimeSinceUnixEpoch(static_cast<std::int64_t>(unixSeconds) * kTicksPerSecond +
                                      static_cast<std::int64_t>(ms) * kTicksPerMs);
}

std::int64_t DateBitsToFileTime(std::int64_t bits)
{
    // All bits zero would read as date 0.0, 30 December 1899; here it means no date.
    if (bits == 0)
        return 0;
    double date;
    // The integer carries the bit pattern of a double, not a number to convert; memcpy
    // reinterprets it without breaking the aliasing rules.
    std::memcpy(&date, &bits, sizeof date);
    return DateToFileTime(date, 0);
}

std::int64_t UTCNowFileTime() { return pf::fileTimeNow(); }

// Uses the system's local time, whatever zone the user has configured; NowTZFileTime follows the
// configured one.
std::int64_t LocalNowFileTime() { return wallClockFileTime(QDateTime::currentDateTime()); }

} // namespace modTimeFuncs

namespace modTimeZones {

QString ZoneKeyName(int index)
{
    const auto it = zoneTable().find(index);
    return it == zoneTable().end() ? QString() : QString::fromLatin1(it->second);
}

// The user's zone, or nothing when no index is set or it leads to no valid zone. The index goes
// through its Windows key name to an IANA id, which is what QTimeZone is built from.
std::optional<QTimeZone> LoadUserTZ()
{
    std::lock_guard lock(g_zoneMutex);
    if (!g_userZoneTried) {
        const int index = CGlobal::userTZIndex();
        // -1 is not remembered, so the next call asks again; any other index settles the answer
        // for the rest of the process.
        if (index != -1) {
            g_userZoneTried = true;
            const QString key = ZoneKeyName(index);
            if (!key.isEmpty()) {
                const QByteArray iana = QTimeZone::windowsIdToDefaultIanaId(key.toLatin1());
                if (!iana.isEmpty()) {
                    QTimeZone zone(iana);
                    if (zone.isValid())
                        g_userZone = zone;
                }
            }
        }
    }
    return g_userZone;
}

void ResetForTests()
{
    std::lock_guard lock(g_zoneMutex);
    g_userZoneTried = false;
    g_userZone.reset();
    g_systemZone = SystemZone{};
}

QTimeZone ConfiguredZone()
{
    // LoadUserTZ takes g_zoneMutex itself, and a std::mutex cannot be locked twice by one thread:
    // this call has to come before the lock below.
    if (auto user = LoadUserTZ())
        return *user;
    // Asking the system reads the status of its zone files each time, and a
    // frame lookup by time converts once per call: the answer is kept for a
    // second. A change of TZ in the environment is seen at once.
    const QByteArray tz = qgetenv("TZ");
    // The steady clock keeps the one-second age right when the system time is set forward or back.
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard lock(g_zoneMutex);
    SystemZone& s = g_systemZone;
    if (!s.known || s.tz != tz || now - s.asked >= std::chrono::seconds(1)) {
        s.zone = QTimeZone::systemTimeZone();
        s.tz = tz;
        s.asked = now;
        s.known = true;
    }
    return s.zone;
}

// A date or zone that Qt finds invalid gives the date back unconverted, not an error.
double UTCToZone(double date, const QTimeZone& zone)
{
    const QDateTime utc = dateToDateTime(date, QTimeZone::utc());
    if (!utc.isValid() || !zone.isValid())
        return date;
    return dateTimeToDate(utc.toTimeZone(zone));
}

// The hour that repeats when daylight saving ends stands for two UTC times, and only one of them
// can come back. Going through UTCToZone and back may therefore be an hour off there.
double ZoneToUTC(double date, const QTimeZone& zone)
{
    const QDateTime local = dateToDateTime(date, zone);
    if (!local.isValid() || !zone.isValid())
        return date;
    return dateTimeToDate(local.toUTC());
}

double UTCToLocal(double date) { return UTCToZone(date, ConfiguredZone()); }
double LocalToUTC(double date) { return ZoneToUTC(date, ConfiguredZone()); }

double NowTZ()
{
    return dateTimeToDate(QDateTime::currentDateTimeUtc().toTimeZone(ConfiguredZone()));
}

// The whole part of an OLE date is its day, so rounding down leaves midnight of today in the
// configured zone.
double DateTZ() { return std::floor(NowTZ()); }

std::int64_t NowTZFileTime()
{
    return wallClockFileTime(QDateTime::currentDateTimeUtc().toTimeZone(ConfiguredZone()));
}

} // namespace modTimeZones

namespace {
// Shifts a FILETIME by way of a date without losing precision: only the whole seconds pass through
// `convert`, while the milliseconds and the ticks below them go round it and are added again. 0
// stands for no time, and is also the answer when the conversion fails.
std::int64_t convertFileTime(std::int64_t fileTime, double (*convert)(double))
{
    if (fileTime == 0)
        return 0;
    try {
        const DateMs d = modTimeFuncs::FileTimeToDate(fileTime);
        std::int64_t subMs = 0;
        // A time outside the dates' range (a damaged file's) has no date to
        // convert: its difference to the nearest one is not a part of a
        // millisecond, and may not even fit.
        if (__builtin_sub_overflow(fileTime, modTimeFuncs::DateToFileTime(d.date, d.ms), &subMs) || subMs < 0 ||
            subMs >= kTicksPerMs)
            return 0;
        return modTimeFuncs::DateToFileTime(convert(d.date), d.ms) + subMs;
    } catch (...) {
        return 0;
    }
}
} // namespace

std::int64_t fileTimeUtcToLocal(std::int64_t fileTime) { return convertFileTime(fileTime, modTimeZones::UTCToLocal); }
std::int64_t fileTimeLocalToUtc(std::int64_t fileTime) { return convertFileTime(fileTime, modTimeZones::LocalToUTC); }

namespace {
std::once_flag g_utcOnce, g_textOnce;
bool g_utc = false, g_text = false;
std::optional<bool> g_utcOverride;

// True only for a stored value of exactly 1; a missing value or a registry that throws reads as
// false.
bool readFlag(const char* name)
{
    try {
        pf::Registry hklm(pf::Hive::LocalMachine);
        return hklm.readDword(pf::kSuiteKey, name).value_or(0) == 1;
    } catch (...) {
        return false;
    }
}
} // namespace

namespace modUTC {
bool LoadUTCFlag()
{
    // The override is looked at before the registry, on each call. Clearing it with an empty
    // optional brings back the registry's value, which is read at most once and then kept.
    if (g_utcOverride)
        return *g_utcOverride;
    std::call_once(g_utcOnce, [] { g_utc = readFlag("UTC"); });
    return g_utc;
}
void SetForTests(std::optional<bool> value) { g_utcOverride = value; }
} // namespace modUTC

namespace modRecTextInFile {
bool LoadRecTextInFileFlag()
{
    std::call_once(g_textOnce, [] { g_text = readFlag("RecTextInFile"); });
    return g_text;
}

// Layout, in the machine's byte order: total size at 0, date at 4, camera at 12, text length at
// 16, text from 20. The total counts its own four bytes, so "Hi" gives a length of 2 and a total
// of 22.
QByteArray BuildTextMessage(std::int32_t cameraId, const QString& text, double date)
{
    const QByteArray utf8 = text.toUtf8();
    const std::string ansi = pf::utf8ToCp1252(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
    // The length counts the converted bytes, not those of the UTF-8 text: "é" takes two bytes
    // there but one in code page 1252.
    const std::int32_t n = static_cast<std::int32_t>(ansi.size());
    const std::int32_t total = 4 + 8 + 4 + 4 + n;
    QByteArray m;
    m.append(reinterpret_cast<const char*>(&total), 4);
    m.append(reinterpret_cast<const char*>(&date), 8);
    m.append(reinterpret_cast<const char*>(&cameraId), 4);
    m.append(reinterpret_cast<const char*>(&n), 4);
    m.append(ansi.data(), n);
    return m;
}

std::optional<TextMessage> ParseTextMessage(const QByteArray& message)
{
    constexpr qsizetype kFields = 20;
    if (message.size() < kFields)
        return std::nullopt;
    // The fixed fields through a copy of their own: the compiler cannot see
    // that the size test above guards reads from the array's data.
    std::array<char, kFields> head{};
    std::copy(message.cbegin(), message.cbegin() + kFields, head.begin());
    TextMessage out;
    std::int32_t n = 0;
    std::memcpy(&out.date, head.data() + 4, 8);
    std::memcpy(&out.cameraId, head.data() + 12, 4);
    std::memcpy(&n, head.data() + 16, 4);
    // The text length comes from the message and is checked before use. Subtracting on the size's
    // side cannot overflow, as adding to `n` might; a message of 22 bytes allows at most 2. Bytes
    // after the text are ignored.
    if (n < 0 || n > message.size() - kFields)
        return std::nullopt;
    out.text = message.mid(kFields, n);
    return out;
}
} // namespace modRecTextInFile

} // namespace mrv::brennix
