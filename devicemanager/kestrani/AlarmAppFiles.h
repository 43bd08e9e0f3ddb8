#pragma once
// The three text forms of the alarm application: the device file alarm_app
// (credentials line, sensor blocks grouped by kind, general line; LF), the
// saved copy .pma (no credentials, position order, CR LF) and the device
// settings file bufferd.conf (seventeen positional lines). They are
// Windows-1252 bytes; the model is UTF-8.
//
// The format has no escape: ";" and "$", CR and LF inside a description, a
// parameter value, a general text or a credential would change the structure
// when the file is read back. The writers refuse such a value: they return
// -1 and name the field in *error, and write nothing. The e-mail editor keeps
// line breaks as "<mrvcr>", which passes.
#include "kestrani/AlarmAppModel.h"

#include <cstdint>
#include <string>

namespace mrv::kestrani {

struct DeviceLogin {
    int port = 80;
    std::string user, password;
};

// The bodies, built in memory (Windows-1252). Empty and *error set when a
// value holds a reserved character. The device file escapes blanks of the
// first URL value as "%20" in the model too, so later copies show what the
// device got.
bool BuildAlarmApp(AlarmAppModel& model, const DeviceLogin& login, std::string& body, std::string* error = nullptr);
bool BuildAlarmCopy(const AlarmAppModel& model, std::string& body, std::string* error = nullptr);
bool BuildBufferdConf(const AlarmAppModel& model, const DeviceLogin& login, std::string& body,
                      std::string* error = nullptr);

// Write the files; 0 done, -1 failed (*error says why). The saved copy is
// created readable by its owner only; a refused value leaves an existing
// file as it was.
std::int16_t WriteAlarmApp(AlarmAppModel& model, const std::string& path, const DeviceLogin& login,
                           std::string* error = nullptr);
std::int16_t WriteAlarmCopy(AlarmAppModel& model, const std::string& path, std::string* error = nullptr);

// Reads a device file or saved copy into the model (the caller resets it
// first). With fromText the source is the Windows-1252 text itself (the
// device's answer); otherwise a path. 0 done, -1 failed: *error says where it
// stopped; what was read before stays.
std::int16_t ReadAlarmApp(AlarmAppModel& model, const std::string& source, bool fromText, std::string* error = nullptr);
// One action line into the model, for the reader.
void ReadActionLine(AlarmAppModel& model, int sensor, std::string_view line);
// Takes the PIN, FS, FTMB, FSB and the mail and Contact-ID settings from a
// device settings text; stops silently at the first line that is not valid.
void ReadBufferdConf(AlarmAppModel& model, const std::string& text);

std::string TimeTableText(const AlarmAppModel& model, int sensor, int position);
// Every occurrence of find (letters compared without regard to case).
std::string ReplaceAll(const std::string& find, const std::string& replacement, const std::string& text);

} // namespace mrv::kestrani
