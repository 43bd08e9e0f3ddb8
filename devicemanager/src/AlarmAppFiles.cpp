#include "kestrani/AlarmAppFiles.h"

#include "mrv/platform/Text.h"

#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace mrv::kestrani {
namespace {

using mrv::platform::cp1252ToUtf8;
using mrv::platform::utf8ToCp1252;

constexpr std::array<int, 13> kKindOrder{0, 1, 3, 4, 5, 6, 2, 7, 8, 9, 10, 11, 12};

char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

std::size_t findNoCase(const std::string& text, const std::string& word, std::size_t from = 0)
{
    if (word.empty() || text.size() < word.size())
        return std::string::npos;
    for (std::size_t i = from; i + word.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < word.size() && upper(text[i + k]) == upper(word[k]))
            ++k;
        if (k == word.size())
            return i;
    }
    return std::string::npos;
}

// Whether text holds word at position at, letters compared without regard to case.
bool wordAt(const std::string& text, std::size_t at, const std::string& word)
{
    return findNoCase(text.substr(at, word.size()), word) == 0;
}

std::string trimmed(const std::string& s)
{
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

// A decimal number as the files write them: blanks around, an optional sign,
// digits with an optional fraction. Rounded half to even, as the device side
// rounds.
bool parseNumber(const std::string& text, double& out)
{
    const std::string s = trimmed(text);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    bool digits = false, point = false;
    for (; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i])))
            digits = true;
        else if (s[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digits)
        return false;
    out = std::nearbyint(std::strtod(s.c_str(), nullptr));
    return true;
}

std::string replaceChar(std::string s, char from, char to)
{
    for (char& c : s)
        if (c == from)
            c = to;
    return s;
}

// The characters that would change a line's structure when read back.
bool holdsReserved(const std::string& value, bool params = false)
{
    for (char c : value)
        if (c == ';' || c == '$' || c == '\r' || c == '\n' || (!params && c == '\0'))
            return true;
    return false;
}

bool refuse(std::string* error, const std::string& field)
{
    if (error)
        *error = field + " holds a reserved character (\";\", \"$\", CR or LF), which the file cannot carry";
    return false;
}

std::string two(int n)
{
    std::string s = std::to_string(n);
    return s.size() < 2 ? std::string(2 - s.size(), '0') + s : s;
}

std::string actionField(int sensor, int position, const char* what)
{
    return "sensor " + std::to_string(sensor) + " action " + std::to_string(position) + " " + what;
}

bool checkAction(const ActionRecord& r, int sensor, int position, std::string* error)
{
    if (holdsReserved(r.Description))
        return refuse(error, actionField(sensor, position, "description"));
    if (holdsReserved(r.Params, true))
        return refuse(error, actionField(sensor, position, "parameter value"));
    return true;
}

bool checkGeneral(const GeneralSettings& g, std::string* error)
{
    const std::pair<const char*, const std::string*> texts[] = {
        {"SMTPH", &g.SMTPH},     {"SMTPP", &g.SMTPP},         {"SNDADDR", &g.SNDADDR}, {"RPLYADDR", &g.RPLYADDR},
        {"CIDHEAD", &g.CIDHEAD}, {"CLIENTNUM", &g.CLIENTNUM}, {"CRAIP", &g.CRAIP},     {"CRAPORT", &g.CRAPORT},
        {"PIN", &g.PIN}};
    for (const auto& [name, value] : texts)
        if (holdsReserved(*value))
            return refuse(error, std::string("general setting ") + name);
    return true;
}

bool checkLogin(const DeviceLogin& login, std::string* error)
{
    if (holdsReserved(login.user))
        return refuse(error, "device user");
    if (holdsReserved(login.password))
        return refuse(error, "device password");
    return true;
}

std::string actionLine(const AlarmAppModel& model, int sensor, int position)
{
    const ActionRecord& r = model.sensor(sensor).Actions[static_cast<std::size_t>(position)];
    return "#ACTION=" + r.Description + ";TP=" + std::to_string(r.Kind) + ";PARAMS=" + replaceChar(r.Params, '\0', '$') +
           ";TT=" + TimeTableText(model, sensor, position) + ";";
}

std::string generalLine(const GeneralSettings& g)
{
    return "#GENERAL;FS=" + std::to_string(g.FS) + ";FTM=" + std::to_string(g.FTM) + ";FSB=" + std::to_string(g.FSB) +
           ";FTMB=" + std::to_string(g.FTMB) + ";SMTPH=" + g.SMTPH + ";SMTPP=" + g.SMTPP + ";SNDADDR=" + g.SNDADDR +
           ";RPLYADDR=" + g.RPLYADDR + ";CIDHEAD=" + g.CIDHEAD + ";CLIENTNUM=" + g.CLIENTNUM + ";CRAIP=" + g.CRAIP +
           ";CRAPORT=" + g.CRAPORT + ";";
}

// Blanks of the first URL value become "%20" (up to its NUL).
std::string escapeUrlBlanks(std::string params)
{
    const std::size_t at = findNoCase(params, "URL=");
    if (at == std::string::npos)
        return params;
    const std::size_t end = params.find('\0', at);
    for (std::size_t i = at + 4; i < std::min(end, params.size()); ++i) {
        if (params[i] == ' ') {
            params.replace(i, 1, "%20");
            return escapeUrlBlanks(std::move(params));
        }
    }
    return params;
}

bool writeFile(const std::string& path, const std::string& body, mode_t mode, std::string* error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0) {
        if (error)
            *error = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = ::fchmod(fd, mode) == 0;
    std::size_t done = 0;
    while (ok && done < body.size()) {
        const ssize_t n = ::write(fd, body.data() + done, body.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    const int savedErrno = errno;
    ok = (::close(fd) == 0) && ok;
    if (!ok && error)
        *error = "cannot write " + path + ": " + std::strerror(savedErrno);
    return ok;
}

// Sets an 8-bit setting from a general line's value: a number outside 0..255
// fails the read, anything else that is not a number gives 2.
bool takeByte(const std::string& value, std::uint8_t& setting)
{
    double n = 0;
    if (!parseNumber(value, n)) {
        setting = 2;
        return true;
    }
    if (n < 0 || n > 255)
        return false;
    setting = static_cast<std::uint8_t>(n);
    return true;
}

} // namespace

std::string ReplaceAll(const std::string& find, const std::string& replacement, const std::string& text)
{
    std::string out;
    std::size_t from = 0;
    for (std::size_t at; (at = findNoCase(text, find, from)) != std::string::npos; from = at + find.size())
        out += text.substr(from, at - from) + replacement;
    return out + text.substr(from);
}

std::string TimeTableText(const AlarmAppModel& model, int sensor, int position)
{
    std::string text;
    for (int day = 1; day <= 7; ++day) {
        const std::vector<Interval> intervals = model.GetDayIntervals(sensor, position, day);
        if (intervals.empty())
            continue;
        text += "#" + std::to_string(day);
        for (const Interval& i : intervals)
            text += two(i.start.hour) + two(i.start.minute) + two(i.end.hour) + two(i.end.minute);
    }
    return text;
}

bool BuildAlarmApp(AlarmAppModel& model, const DeviceLogin& login, std::string& body, std::string* error)
{
    body.clear();
    if (!checkLogin(login, error) || !checkGeneral(model.general(), error))
        return false;
    for (int s = 0; s < kSensorCount; ++s)
        for (int p = 0; p < model.sensor(s).ActionCount; ++p)
            if (const ActionRecord& r = model.sensor(s).Actions[static_cast<std::size_t>(p)];
                !r.Removed && !checkAction(r, s, p, error))
                return false;

    std::string text = "#USR=" + login.user + ";PWD=" + login.password + ";PORT=" + std::to_string(login.port) + "\n";
    for (int s = 0; s < kSensorCount; ++s) {
        const Sensor& sensor = model.sensor(s);
        if (sensor.ActionCount == 0)
            continue;
        text += "#SSTART" + std::to_string(s) + "\n";
        for (int kind : kKindOrder) {
            for (int p = 0; p < sensor.ActionCount; ++p) {
                const ActionRecord& r = sensor.Actions[static_cast<std::size_t>(p)];
                if (r.Kind != kind || r.Removed)
                    continue;
                if (std::string escaped = escapeUrlBlanks(r.Params); escaped != r.Params) {
                    model.markChanged();
                    model.paramsForWriting(s, p) = std::move(escaped);
                }
                text += actionLine(model, s, p) + "\n";
            }
        }
    }
    text += generalLine(model.general()) + "\n";
    body = utf8ToCp1252(text);
    return true;
}

bool BuildAlarmCopy(const AlarmAppModel& model, std::string& body, std::string* error)
{
    body.clear();
    if (!checkGeneral(model.general(), error))
        return false;
    std::string text;
    for (int s = 0; s < kSensorCount; ++s) {
        const Sensor& sensor = model.sensor(s);
        if (sensor.ActionCount == 0)
            continue;
        text += "#SSTART" + std::to_string(s) + "\r\n";
        for (int p = 0; p < sensor.ActionCount; ++p) {
            const ActionRecord& r = sensor.Actions[static_cast<std::size_t>(p)];
            if (r.Removed)
                continue;
            if (!checkAction(r, s, p, error))
                return false;
            text += actionLine(model, s, p) + "\r\n";
        }
    }
    text += generalLine(model.general()) + "\n\r\n";
    body = utf8ToCp1252(text);
    return true;
}

bool BuildBufferdConf(const AlarmAppModel& model, const DeviceLogin& login, std::string& body, std::string* error)
{
    body.clear();
    if (!checkLogin(login, error) || !checkGeneral(model.general(), error))
        return false;
    const GeneralSettings& g = model.general();
    const std::string lines[] = {"127.0.0.1",
                                 std::to_string(login.port),
                                 login.user,
                                 login.password,
                                 g.PIN,
                                 std::to_string(g.FS),
                                 std::to_string(g.FTMB),
                                 std::to_string(g.FSB),
                                 "",
                                 g.SMTPH,
                                 g.SMTPP,
                                 g.SNDADDR,
                                 g.RPLYADDR,
                                 g.CIDHEAD,
                                 g.CLIENTNUM,
                                 g.CRAIP,
                                 g.CRAPORT};
    std::string text;
    for (const std::string& line : lines)
        text += line + "\n";
    body = utf8ToCp1252(text);
    return true;
}

std::int16_t WriteAlarmApp(AlarmAppModel& model, const std::string& path, const DeviceLogin& login, std::string* error)
{
    std::string body;
    if (!BuildAlarmApp(model, login, body, error))
        return -1;
    // The file carries the device's login: its owner's alone.
    return writeFile(path, body, 0600, error) ? 0 : -1;
}

std::int16_t WriteAlarmCopy(AlarmAppModel& model, const std::string& path, std::string* error)
{
    std::string body;
    if (!BuildAlarmCopy(model, body, error))
        return -1;
    if (!writeFile(path, body, 0600, error))
        return -1;
    model.setSaved();
    model.setConfigFileName(path);
    return 0;
}

void ReadActionLine(AlarmAppModel& model, int sensor, const std::string& line)
{
    const std::string fields = replaceChar(line, ';', '\0');
    const std::string description = GetParamValue("ACTION", fields);
    double kindNumber = 0;
    std::int32_t kind = 0;
    if (parseNumber(GetParamValue("TP", fields), kindNumber)) {
        if (kindNumber < INT32_MIN || kindNumber > INT32_MAX)
            return; // the action is dropped
        kind = static_cast<std::int32_t>(kindNumber);
    }
    const std::string params = replaceChar(GetParamValue("PARAMS", fields), '$', '\0');
    const std::string tt = GetParamValue("TT", fields);

    TimeTable table;
    std::size_t search = 0;
    for (int day = 1; day <= 7 && !tt.empty(); ++day) {
        const std::size_t p = tt.find("#" + std::to_string(day), search);
        if (p == std::string::npos)
            continue;
        search = p + 2;
        const std::size_t end = tt.find('#', p + 2);
        const std::string part = tt.substr(p + 2, end == std::string::npos ? std::string::npos : end - p - 2);
        if (part.size() % 8 != 0 || part.empty())
            continue;
        DayIntervals d{day, {}};
        for (std::size_t i = 0; i < part.size(); i += 8) {
            int v[4];
            for (int k = 0; k < 4; ++k) {
                double n = 0;
                v[k] = parseNumber(part.substr(i + 2 * static_cast<std::size_t>(k), 2), n) ? static_cast<int>(n) : 0;
                if (v[k] < 0)
                    return; // a negative group drops the action
            }
            d.intervals.push_back(Interval{{v[0], v[1], 0}, {v[2], v[3], 0}});
        }
        table.push_back(std::move(d));
    }
    model.AddAction(sensor, kind, description, params, table);
}

std::int16_t ReadAlarmApp(AlarmAppModel& model, const std::string& source, bool fromText, std::string* error)
{
    std::string bytes;
    if (fromText) {
        bytes = source;
        model.setConfigFileName({});
    } else {
        std::ifstream in(source, std::ios::binary);
        if (!in) {
            if (error)
                *error = "cannot open " + source + ": " + std::strerror(errno);
            return -1;
        }
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad()) {
            if (error)
                *error = "cannot read " + source;
            return -1;
        }
        model.setConfigFileName(source);
    }

    int current = 0;
    int lineNumber = 0;
    const auto handle = [&](const std::string& raw) -> bool {
        ++lineNumber;
        const std::string line = cp1252ToUtf8(raw);
        const std::size_t b = line.find_first_not_of(' ');
        if (b == std::string::npos || line[b] != '#')
            return true;
        // The word right behind the '#' tells the line's kind: a value further on
        // (a mail host "mail.reaction.example", an action named "GENERAL") does not.
        const std::size_t word = b + 1;
        if (wordAt(line, word, "SSTART")) {
            const std::string rest = line.substr(word + 6);
            double n = 0;
            if (parseNumber(rest, n)) {
                if (n < INT16_MIN || n > INT16_MAX) {
                    if (error)
                        *error = "line " + std::to_string(lineNumber) + ": sensor number " + trimmed(rest) +
                                 " is outside 16 bits";
                    return false;
                }
                current = static_cast<int>(n);
            } else if (rest == "DEF") {
                current = 1;
            }
        } else if (wordAt(line, word, "ACTION")) {
            ReadActionLine(model, current, trimmed(line));
        } else if (wordAt(line, word, "GENERAL")) {
            const std::string fields = replaceChar(line, ';', '\0');
            GeneralSettings& g = model.generalForReading();
            const std::pair<const char*, std::uint8_t*> numbers[] = {
                {"FS", &g.FS}, {"FTM", &g.FTM}, {"FSB", &g.FSB}, {"FTMB", &g.FTMB}};
            for (const auto& [key, setting] : numbers) {
                if (!takeByte(GetParamValue(key, fields), *setting)) {
                    if (error)
                        *error = "line " + std::to_string(lineNumber) + ": " + key + "=" +
                                 GetParamValue(key, fields) + " is outside 0 to 255";
                    return false;
                }
            }
            const std::pair<const char*, std::string*> texts[] = {
                {"SMTPH", &g.SMTPH},     {"SMTPP", &g.SMTPP},         {"SNDADDR", &g.SNDADDR},
                {"RPLYADDR", &g.RPLYADDR}, {"CIDHEAD", &g.CIDHEAD},   {"CLIENTNUM", &g.CLIENTNUM},
                {"CRAIP", &g.CRAIP},     {"CRAPORT", &g.CRAPORT}};
            for (const auto& [key, setting] : texts)
                *setting = GetParamValue(key, fields);
        }
        return true;
    };

    // CR, LF and CR LF end a line alike; a lone CR ends its line and keeps
    // the character after it. A last line without a line end counts too.
    std::string line;
    bool ok = true;
    for (std::size_t i = 0; ok && i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
                ++i;
            ok = handle(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (ok && !line.empty())
        ok = handle(line);
    model.setSaved();
    return ok ? 0 : -1;
}

void ReadBufferdConf(AlarmAppModel& model, const std::string& text)
{
    GeneralSettings& g = model.generalForReading();
    std::size_t from = 0;
    for (int n = 1; n <= 17 && from < text.size(); ++n) {
        const std::size_t lf = text.find('\n', from);
        const std::string line = cp1252ToUtf8(text.substr(from, lf == std::string::npos ? std::string::npos : lf - from));
        from = lf == std::string::npos ? text.size() : lf + 1;
        if (n == 5) {
            g.PIN = g.PINConfirm = line;
        } else if (n >= 6 && n <= 8) {
            // Older writers left these lines empty: the setting stays.
            if (trimmed(line).empty())
                continue;
            double v = 0;
            if (!parseNumber(line, v) || v < 0 || v > 255)
                return;
            (n == 6 ? g.FS : n == 7 ? g.FTMB : g.FSB) = static_cast<std::uint8_t>(v);
        } else if (n >= 10) {
            std::string* texts[] = {&g.SMTPH, &g.SMTPP, &g.SNDADDR, &g.RPLYADDR,
                                    &g.CIDHEAD, &g.CLIENTNUM, &g.CRAIP, &g.CRAPORT};
            *texts[n - 10] = line;
        }
    }
}

} // namespace mrv::kestrani
