#pragma once
// What the service host, the unit writer, the service control and the suite
// user share: the service's files in the run folder (pid file, the pid-file
// backend's start description), checked names, whole-file writes and the
// programs they run (systemctl, useradd). Internal to the platform library.
#include "mrv/platform/ProcessIdentity.h"

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::platform::servicefiles {

void setError(std::string* error, std::string text);
// Service names become file names and systemctl arguments: keep them plain.
bool validName(std::string_view name, std::string* error);
std::filesystem::path pidFilePath(std::string_view name);
std::filesystem::path descriptionPath(std::string_view name);
// Written beside the file under a new name nobody can guess, synced and
// renamed over it (writeSiteFileAtomically); the file gets `mode` whatever
// the umask (`exactMode` is kept for the callers that still pass it).
bool writeFileAtomically(const std::filesystem::path& file, const std::string& content, mode_t mode,
                         std::string* error, bool exactMode = false);
// A pid file is believed only as readPidRecord and isRecordedProcess allow:
// whoever else can write into run/ could otherwise have this process signal
// any process they name.
std::optional<PidRecord> readPidFile(std::string_view name);
bool alive(const PidRecord& r);
// Runs a program (no shell) and returns its exit code; its output goes to
// *output. -1 when it cannot be run.
int run(const std::vector<std::string>& argv, std::string* output = nullptr);
bool systemctl(const std::vector<std::string>& args, std::string* error, std::string* output = nullptr);

// How the pid-file backend starts a service, written at install time.
struct StartDescription {
    std::string executable;
    std::vector<std::string> args;
    std::vector<std::string> dependsOn;
    bool autoStart = true;
};

std::string descriptionText(const StartDescription& s);
// Writes the description (folder 0755, file 0644, whatever the umask).
bool writeDescription(std::string_view name, const StartDescription& s, std::string* error);
// A description names the program a service runs: one that someone other
// than root or the suite's user could have written is refused (*refusal
// says why, and the refusal goes to standard error).
std::optional<StartDescription> readDescription(std::string_view name, std::string* refusal = nullptr);

} // namespace mrv::platform::servicefiles
