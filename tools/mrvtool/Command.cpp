/*
 * Keeps the name-sorted list of commands that the static Registrar objects fill, and holds the
 * argument, output and database helpers the commands share. The option helpers remove what they
 * recognise from the argument vector, so a command calls them in turn and judges whatever is left
 * over. passwordsFromInput() instead edits the vector in place and has to run before takeOption(),
 * which would otherwise hand out the bare "-". Printing helpers return exit codes, while the
 * parsing and database helpers report failure through their result and leave the message to the
 * caller.
 */
#include "Command.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace mrv::tool {

namespace {
std::vector<Command>& registry()
{
    // Built on first use, so a Registrar in another source file can add to it whatever the order
    // of static initialisation.
    static std::vector<Command> list;
    return list;
}
} // namespace

void registerCommand(Command command)
{
    auto& list = registry();
    // Finds the first entry not less than the new name, which keeps the list sorted. A second
    // command of the same name lands before the first, and usage() then finds the later one.
    auto pos = std::lower_bound(list.begin(), list.end(), command.name,
                                [](const Command& c, const std::string& n) { return c.name < n; });
    list.insert(pos, std::move(command));
}

const std::vector<Command>& commands() { return registry(); }

void print(std::string_view name, std::string_view value) { std::cout << name << '=' << value << '\n'; }
void print(std::string_view name, long long value) { std::cout << name << '=' << value << '\n'; }

int fail(std::string_view message)
{
    // Flushed first so that result lines already printed come before the error when both streams
    // go to the same place.
    std::cout.flush();
    std::cerr << "mrvtool: " << message << '\n';
    return 1;
}

int usage(std::string_view command)
{
    for (const auto& c : commands()) {
        if (c.name == command) {
            std::cerr << "usage: mrvtool " << c.usage << '\n';
            return 2;
        }
    }
    std::cerr << "mrvtool: unknown command '" << command << "' (try: mrvtool help)\n";
    return 2;
}

// Handles the first occurrence only; a repeated option stays in args. *missingValue is set to true
// but never reset, so callers start it at false and can share one variable between several calls.
std::optional<std::string> takeOption(Args& args, std::string_view name, bool* missingValue)
{
    const std::string flag = "--" + std::string(name);
    for (auto it = args.begin(); it != args.end(); ++it) {
        if (*it == flag) {
            if (it + 1 == args.end()) {
                if (missingValue)
                    *missingValue = true;
                args.erase(it);
                return std::nullopt;
            }
            // The next word is taken as it stands, even if it begins with "--": "--db --list"
            // gives the value "--list".
            std::string value = *(it + 1);
            args.erase(it, it + 2);
            return value;
        }
        // Splits at the first '=' only: "--db=a=b" gives "a=b", and "--db=" gives an empty value
        // rather than a missing one.
        if (it->rfind(flag + "=", 0) == 0) {
            std::string value = it->substr(flag.size() + 1);
            args.erase(it);
            return value;
        }
    }
    return std::nullopt;
}

void passwordsFromInput(Args& args, std::istream& in)
{
    auto isPassword = [](std::string_view name) { return name == "--password" || (name.starts_with("--") && name.ends_with("-password")); };
    auto readLine = [&](std::string_view option) {
        std::string line;
        if (!std::getline(in, line))
            throw std::runtime_error("no password on standard input for " + std::string(option));
        return line;
    };
    auto refuse = [](std::string_view option) {
        throw std::runtime_error("give " + std::string(option)
                                 + " as '-' and the password as a line of standard input, not on the command line");
    };
    for (auto it = args.begin(); it != args.end(); ++it) {
        const size_t eq = it->find('=');
        if (eq != std::string::npos && it->starts_with("--")) {
            const std::string option = it->substr(0, eq);
            // Only an exact "-" reads a line; "--password=" with nothing after it is refused like
            // a written password.
            if (isPassword(option) && it->substr(eq + 1) == "-")
                *it = option + "=" + readLine(option);
            else if (isPassword(option))
                refuse(option);
        } else if (isPassword(*it) && it + 1 != args.end() && *(it + 1) == "-") {
            *(it + 1) = readLine(*it);
            // Steps over the line just read, or a password that itself looks like "--x-password"
            // would be examined as another option.
            ++it;
        } else if (isPassword(*it) && it + 1 != args.end()) {
            refuse(*it);
        }
    }
}

bool takeFlag(Args& args, std::string_view name)
{
    const std::string flag = "--" + std::string(name);
    auto it = std::find(args.begin(), args.end(), flag);
    if (it == args.end())
        return false;
    args.erase(it);
    return true;
}

bool parseInt(const std::string& text, long lo, long hi, int& out)
{
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old value would reject
    // a good number.
    errno = 0;
    const long v = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test because strtol leaves end on the terminator there. "12x" stops
    // at 'x' and fails, and "70000" fails against a limit of 65535. The limits must lie within int
    // for the cast below.
    if (text.empty() || *end != '\0' || errno != 0 || v < lo || v > hi)
        return false;
    out = static_cast<int>(v);
    return true;
}

bool optionInt(const std::optional<std::string>& text, long lo, long hi, int& out)
{
    return !text || parseInt(*text, lo, hi, out);
}

std::optional<HostPort> parseHostPort(const std::string& text)
{
    const auto colon = text.rfind(':');
    HostPort out;
    // The npos test has to come first: npos + 1 wraps to 0, and a text such as "8080" would be
    // parsed whole as a port. For "cam:8080" colon is 3, giving host "cam" and port 8080; ":8080"
    // has no host and fails.
    if (colon == std::string::npos || colon == 0 || !parseInt(text.substr(colon + 1), 1, 65535, out.port))
        return std::nullopt;
    out.host = text.substr(0, colon);
    return out;
}

std::string openCurrentDatabase(mrv::brennix::C_DBConnection& conn, const std::string& path)
{
    using mrv::brennix::SharedDatabase;
    QString message;
    if (!conn.ADODBConnection()->open(QString::fromStdString(path), &message))
        return "cannot open the database " + path + ": " + message.toStdString();
    const int schema = SharedDatabase::detectVersion(conn);
    if (schema != SharedDatabase::kSchemaVersion)
        return "the database has schema version " + std::to_string(schema) + "; update it first";
    mrv::brennix::CGlobal global;
    // Set only after both checks, so a failed open leaves the generation as it was.
    global.setVersion(70);
    global.setRevision(63);
    return {};
}

// Uses a connection of its own that closes with the call. error is written without a null test, so
// the caller must pass a valid pointer.
std::optional<std::string> recordingBase(const std::string& db, const std::string& recText, std::string* error)
{
    int recId = 0;
    if (!parseInt(recText, 0, 2147483647, recId)) {
        *error = "--rec takes a recording id";
        return std::nullopt;
    }
    mrv::brennix::C_DBConnection conn;
    QString message;
    if (!conn.ADODBConnection()->open(QString::fromStdString(db), &message)) {
        *error = "cannot open the database " + db + ": " + message.toStdString();
        return std::nullopt;
    }
    mrv::brennix::CGlobal::setGlobalVersion(70);
    mrv::brennix::C_Rcd rcd;
    // A failed query and an empty result give the same message.
    if (rcd.OpenRcd(mrv::brennix::Sql("select \"file\" from recs where id=?") << recId, conn) != 0 || rcd.RECEOF()) {
        *error = "no recording " + std::to_string(recId);
        return std::nullopt;
    }
    return rcd.Values(0).toString().trimmed().toStdString();
}

} // namespace mrv::tool
