#pragma once
// Time helpers of the recording file store. Times of recordings are FILETIME
// values (100 ns ticks since 1601-01-01), either UTC or wall-clock time of the
// configured zone; dates are days since 1899-12-30 (whole seconds) with the
// milliseconds kept beside them. Zones are the Windows zone key names, mapped
// to the time-zone database by QTimeZone.
#include <QByteArray>
#include <QString>
#include <QTimeZone>

#include <cstdint>
#include <optional>
#include <string>

namespace mrv::brennix {

struct DateMs {
    double date = 0;
    std::int32_t ms = 0;
};

namespace modTimeFuncs {
DateMs FileTimeToDate(std::int64_t fileTime);
// The date of the first whole second not before `fileTime`: the end a row
// of whole seconds gives a recording, so that its span holds the last frame.
double FileTimeToDateUp(std::int64_t fileTime);
std::int64_t DateToFileTime(double date, std::int32_t ms);
// A date kept in the 8 bytes of a time field of an older recording.
std::int64_t DateBitsToFileTime(std::int64_t bits);
std::int64_t UTCNowFileTime();
std::int64_t LocalNowFileTime();
} // namespace modTimeFuncs

namespace modTimeZones {
// Key name of a zone number of the time-zone table, empty when the number has
// no entry.
QString ZoneKeyName(int index);
// The user's zone (CGlobal::userTZIndex) when it is known, else the system's.
QTimeZone ConfiguredZone();
double UTCToZone(double date, const QTimeZone& zone);
double ZoneToUTC(double date, const QTimeZone& zone);
double UTCToLocal(double date);
double LocalToUTC(double date);
double NowTZ();
double DateTZ();
std::int64_t NowTZFileTime();
// Zone of the user loaded once per process (a later change of the index has
// no effect); nullopt when there is none.
std::optional<QTimeZone> LoadUserTZ();
// Forgets the zone loaded (tests).
void ResetForTests();
} // namespace modTimeZones

// FILETIME conversions between a recording's time base and local or UTC time;
// errors give 0.
std::int64_t fileTimeUtcToLocal(std::int64_t fileTime);
std::int64_t fileTimeLocalToUtc(std::int64_t fileTime);

namespace modUTC {
// The registry flag UTC of the suite's key, read once per process.
bool LoadUTCFlag();
void SetForTests(std::optional<bool> value);
} // namespace modUTC

namespace modRecTextInFile {
bool LoadRecTextInFileFlag();
// Broadcast message of type 10 for a text event.
QByteArray BuildTextMessage(std::int32_t cameraId, const QString& text, double date);
// The fields of a received text event; no value when the datagram is shorter
// than its fixed fields or than the text length it gives (which may be
// anything a sender chose).
struct TextMessage {
    double date = 0;
    std::int32_t cameraId = 0;
    QByteArray text; // Windows-1252, as sent
};
std::optional<TextMessage> ParseTextMessage(const QByteArray& message);
} // namespace modRecTextInFile

// Current time of a recording: UTC or wall-clock of the configured zone.
inline std::int64_t recordingNow(bool utc)
{
    return utc ? modTimeFuncs::UTCNowFileTime() : modTimeZones::NowTZFileTime();
}

} // namespace mrv::brennix
