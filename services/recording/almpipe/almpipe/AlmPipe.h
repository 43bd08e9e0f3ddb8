#pragma once
// The recording service's local command channel "alm_pipe": its records and
// its two refresh events. Programs on the same computer list, pause, stop
// and restart the recording processes and name a camera whose detection
// settings changed; the service serves one record per connection.
//
// Records, integers little-endian:
//   request  command (1 byte), body length (int32), body (int32 values)
//   reply    command (1 byte, as sent), reply length (int32), reply data
// Command 1 answers 27-byte process records; 2 pauses or resumes, 3 stops
// and 4 restarts the processes whose window handles the body names; 5 names
// the camera of the next motion refresh and is answered by closing the
// connection.
#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mrv::almpipe {

inline constexpr const char* kChannelName = "alm_pipe";
inline constexpr const char* kRefreshTableEvent = "Global\\RefreshTableEvent";
inline constexpr const char* kRefreshMovDetEvent = "Global\\RefreshMovDet";
// The motion-refresh camera when none was named.
inline constexpr std::int32_t kNoCamera = -9999;
inline constexpr int kHeaderSize = 5;
inline constexpr int kProcessRecordSize = 27;

enum Command : std::uint8_t {
    kListProcesses = 1,
    kPauseProcesses = 2,
    kStopProcesses = 3,
    kRestartProcesses = 4,
    kMotionRefreshCamera = 5,
};

// A request record of `command` whose body holds `values`.
QByteArray buildRequest(std::uint8_t command, const std::vector<std::int32_t>& values);
// The reply record of `command` carrying `data`.
QByteArray buildReply(std::uint8_t command, const QByteArray& data);

struct Request {
    std::uint8_t command = 0;
    QByteArray body;
};
// The command and body of a request record; nullopt (*error says why) when
// the record is shorter than its header or than the body it announces.
std::optional<Request> parseRequest(const QByteArray& record, QString* error = nullptr);
// The int32 values of a body; empty when its size is not a multiple of 4.
std::vector<std::int32_t> int32Values(const QByteArray& body);

struct ProcessRecord {
    std::int32_t hwnd = 0;
    std::int16_t prog = 0;
    std::int32_t camera = 0;
    std::uint8_t state = 0;
    double startTime = 0; // day numbers, 0 when unknown
    double nextStop = 0;
};
void appendProcessRecord(QByteArray& out, const ProcessRecord& record);
// The records of a command 1 reply record; nullopt when it is malformed.
std::optional<std::vector<ProcessRecord>> parseProcessList(const QByteArray& reply);

struct SendResult {
    bool ok = false;      // the service took the record and finished it
    bool replied = false; // ... and answered it
    QByteArray reply;
    std::string error;    // when !ok
};
// Sends one record to the running service and waits for its answer.
SendResult send(const QByteArray& record, std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

enum class MotionRefresh {
    NotRunning, // no recording service: nothing to refresh
    Sent,       // the camera was named and the event set
    Failed,     // the event was set, but naming the camera failed (*error)
};
// Asks the running recording service to reload the motion detection
// settings of `camera`: the camera first (command 5), then the refresh
// event, so that the service knows the camera when it sees the event.
MotionRefresh requestMotionRefresh(std::int32_t camera, std::string* error = nullptr);

} // namespace mrv::almpipe
