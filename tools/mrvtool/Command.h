#pragma once
// Command groups of mrvtool. Each group lives in its own cmd_<group>.cpp and
// registers itself with a static Registrar:
//
//   static mrv::tool::Registrar reg({"crc", "crc [--poly HEX] (--text T | --file F)",
//                                    "CRC-32 of a text or file", runCrc});
//
// Output is name=value lines on stdout; errors are one line on stderr and a
// non-zero exit code (fail()).
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::tool {

using Args = std::vector<std::string>;

struct Command {
    std::string name;    // first word on the command line
    std::string usage;   // "name args..." as shown by help
    std::string summary; // one line
    std::function<int(Args&)> run;       // gets the arguments after the name
    std::function<void()> about = {};    // optional lines for `mrvtool about`
};

void registerCommand(Command command);
const std::vector<Command>& commands();

struct Registrar {
    explicit Registrar(Command command) { registerCommand(std::move(command)); }
};

// Prints "name=value".
void print(std::string_view name, std::string_view value);
void print(std::string_view name, long long value);
// Prints "mrvtool: <message>" to stderr and returns the exit code 1.
int fail(std::string_view message);
// Usage error: prints the usage line of `command` and returns 2.
int usage(std::string_view command);

// Removes "--name VALUE" (or "--name=VALUE") from args and returns VALUE.
// A missing value after the flag is reported through *missingValue.
std::optional<std::string> takeOption(Args& args, std::string_view name, bool* missingValue = nullptr);
// Password options (--password, --channel-password, --proxy-password ...)
// take only "-": the next line of `in`, in command-line order, so that no
// password shows in the process list (/proc/PID/cmdline is every user's to
// read). Throws std::runtime_error when `in` has no line left, or for a
// password written on the command line.
void passwordsFromInput(Args& args, std::istream& in);

// Opens the shared database file `path` into `conn` and checks that it has the
// current schema; sets the process's database generation as the programs
// run it (7.0, revision 63). Empty, or why it failed ("cannot open the
// database ...", "... update it first").
std::string openCurrentDatabase(mrv::brennix::C_DBConnection& conn, const std::string& path);

// The base path of recording `recText` (its id) in the database file `db`,
// trimmed; nullopt and *error ("no recording 5", "cannot open ...") else.
std::optional<std::string> recordingBase(const std::string& db, const std::string& recText, std::string* error);

// Removes a bare "--name" flag and returns whether it was there.
bool takeFlag(Args& args, std::string_view name);

// A whole decimal number in [lo, hi] into out; false (out unchanged) for
// anything else.
bool parseInt(const std::string& text, long lo, long hi, int& out);
// The same for an option's value; an absent option leaves out as it is.
bool optionInt(const std::optional<std::string>& text, long lo, long hi, int& out);

struct HostPort {
    std::string host;
    int port = 0;
};
// "HOST:PORT" of the --remote-like options: the port after the last ':' (a
// whole number from 1 to 65535), a host before it; nullopt for anything else.
std::optional<HostPort> parseHostPort(const std::string& text);

} // namespace mrv::tool
