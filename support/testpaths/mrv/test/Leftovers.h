#pragma once
// The processes a test program started, however far away they went: every
// test program marks its environment at start (kOwnerVariable, its pid and
// start time), which every process it starts inherits, a service
// started as a daemon (setsid, a second fork, adopted by init) included.
// At its normal end a test program ends each process that still carries
// its mark; at its start it ends those whose marking program is gone (one
// that crashed or was killed at its time-out), and the test run's last
// test (test_run_leaves_no_process) does the same once all others ended.
#include <string>
#include <vector>

namespace mrv::test {

inline constexpr const char* kOwnerVariable = "MRV_TEST_OWNER";

// The mark of process `pid`: its pid and its start time.
std::string markOf(long pid);

// Ends (SIGKILL) every process but this one and the marking programs
// whose mark is this process's own (`mine`, the kOwnerVariable of its
// environment) or names a program that no longer runs (`orphaned`);
// returns a line for each one ended: its pid and command line.
std::vector<std::string> endMarkedProcesses(bool mine, bool orphaned);

// The installation part of the suite's object names ("mrv.<12 hex>."):
// the low 48 bits of the FNV-1a hash of the installation folder, as the
// platform library makes them.
std::string installationKey(const std::string& folder);

// The disk monitor's identity files ("uvistal.id", and the new one it writes
// beside it, ".uvistal.id.<random>") at the
// root of a mount point of `mountinfo` (a /proc/<pid>/mountinfo) that were
// written since `stamp` was: a test that stamps a disk of the machine wrote
// outside its own folders. Mount points inside `tempFolder`, where the
// tests' homes and their own disks are, do not count.
std::vector<std::string> driveIdentitiesSince(const std::string& mountinfo, const std::string& stamp,
                                              const std::string& tempFolder);

// The names of the entries of `folder` (the temporary folder), one a line,
// sorted: what the run's first test writes into its start stamp.
std::string listFolder(const std::string& folder);

// The entries of `folder` that the listing `before` (listFolder's text) does
// not hold: what was made there since and is still there. A test program or
// a program it ran that leaves a file in the temporary folder leaves it for
// good on a developer's machine, since nothing else removes it.
std::vector<std::string> entriesSince(const std::string& folder, const std::string& before);

} // namespace mrv::test
