#include "kestrani/AlarmAppFiles.h"

#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/Text.h"
#include "records/Convert.h"

#include <algorithm>
#include <array>
#include <charconv>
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
using mrv::platform::isAscii;
using mrv::platform::utf8ToCp1252;

constexpr std::array<int, 13> kKindOrder{0, 1, 3, 4, 5, 6, 2, 7, 8, 9, 10, 11, 12};

// A line's fields end at ';' (and at a NUL the line itself holds).
constexpr std::string_view kFieldEnds(";\0", 2);

char foldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether text holds word at position at, ASCII letters compared without
// regard to case (as FindNoCase compares).
bool wordAt(std::string_view text, std::size_t at, std::string_view word)
{
    if (at > text.size() || text.size() - at < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k)
        if (foldAscii(text[at + k]) != foldAscii(word[k]))
            return false;
    return true;
}

std::string_view trimmed(std::string_view s)
{
    const std::size_t b = s.find_first_not_of(' ');
    if (b == std::string_view::npos)
        return {};
    return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

void appendNumber(std::string& out, long long n)
{
    char digits[24];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, end);
}

// A decimal number as the files write them: blanks around, an optional sign,
// digits with an optional fraction. Rounded half to even, as the device side
// rounds.
bool parseNumber(std::string_view text, double& out)
{
    const std::string_view s = trimmed(text);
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
    // Whole numbers of up to 15 digits are exact in a double: taken digit by
    // digit; anything else is read whatever the program's locale.
    const std::size_t sign = (s[0] == '+' || s[0] == '-') ? 1 : 0;
    if (!point && s.size() - sign <= 15) {
        double v = 0;
        for (std::size_t k = sign; k < s.size(); ++k)
            v = v * 10 + (s[k] - '0');
        out = s[0] == '-' ? -v : v;
        return true;
    }
    const std::optional<double> v = mrv::brennix::ReadStoredNumber(QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size())));
    if (!v)
        return false;
    out = std::nearbyint(*v);
    return true;
}

std::string two(int n)
{
    std::string s = std::to_string(n);
    return s.size() < 2 ? std::string(2 - s.size(), '0') + s : s;
}

// Appends text with every from replaced by to.
void appendReplacing(std::string& out, std::string_view text, char from, char to)
{
    const std::size_t at = out.size();
    out.append(text);
    std::replace(out.begin() + static_cast<std::ptrdiff_t>(at), out.end(), from, to);
}

void appendTwo(std::string& out, int n)
{
    if (n >= 0 && n <= 99) {
        const char digits[2] = {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
        out.append(digits, 2);
    } else {
        out += two(n);
    }
}

void appendInterval(std::string& out, const Interval& i)
{
    const int parts[4] = {i.start.hour, i.start.minute, i.end.hour, i.end.minute};
    if (std::all_of(std::begin(parts), std::end(parts), [](int n) { return n >= 0 && n <= 99; })) {
        char digits[8];
        for (int k = 0; k < 4; ++k) {
            digits[2 * k] = static_cast<char>('0' + parts[k] / 10);
            digits[2 * k + 1] = static_cast<char>('0' + parts[k] % 10);
        }
        out.append(digits, 8);
        return;
    }
    for (int n : parts)
        appendTwo(out, n);
}

// For each day 1 to 7 with intervals: '#', the day and per interval its start
// and end as hhmm.
void appendTimeTable(std::string& out, const TimeTable& table)
{
    // Days kept in their order, each once (as the editors keep them): the
    // table as it is.
    int previous = 0;
    const bool inOrder = std::all_of(table.begin(), table.end(), [&previous](const DayIntervals& d) {
        const bool next = d.day > previous && d.day <= 7;
        previous = d.day;
        return next;
    });
    if (inOrder) {
        for (const DayIntervals& d : table) {
            if (d.intervals.empty())
                continue;
            const char marker[2] = {'#', static_cast<char>('0' + d.day)};
            out.append(marker, 2);
            for (const Interval& i : d.intervals)
                appendInterval(out, i);
        }
        return;
    }
    for (int day = 1; day <= 7; ++day) {
        const auto it =
            std::find_if(table.begin(), table.end(), [day](const DayIntervals& d) { return d.day == day; });
        if (it == table.end() || it->intervals.empty())
            continue;
        out += '#';
        appendNumber(out, day);
        for (const Interval& i : it->intervals)
            appendInterval(out, i);
    }
}

// What a text holds: kStructure, the characters that would change a line's
// structure when read back (reserved in any text); kNul, reserved in any but
// a parameter text (whose NULs end its values); kWide, bytes outside ASCII.
constexpr unsigned kStructure = 1, kNul = 2, kWide = 4;
constexpr std::array<unsigned char, 256> kByteKinds = [] {
    std::array<unsigned char, 256> t{};
    for (const unsigned char c : {';', '$', '\r', '\n'})
        t[c] = kStructure;
    t[0] = kNul;
    for (std::size_t c = 0x80; c < t.size(); ++c)
        t[c] = kWide;
    return t;
}();

unsigned byteKinds(std::string_view value)
{
    unsigned found = 0;
    for (const char c : value)
        found |= kByteKinds[static_cast<unsigned char>(c)];
    return found;
}

bool holdsReserved(const std::string& value, bool params = false)
{
    return (byteKinds(value) & (params ? kStructure : kStructure | kNul)) != 0;
}

bool refuse(std::string* error, const std::string& field)
{
    if (error)
        *error = field + " holds a reserved character (\";\", \"$\", CR or LF), which the file cannot carry";
    return false;
}

std::string actionField(int sensor, int position, const char* what)
{
    return "sensor " + std::to_string(sensor) + " action " + std::to_string(position) + " " + what;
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

void appendActionLine(std::string& out, const ActionRecord& r, const char* lineEnd)
{
    out += "#ACTION=";
    out += r.Description;
    out += ";TP=";
    appendNumber(out, r.Kind);
    out += ";PARAMS=";
    appendReplacing(out, r.Params, '\0', '$');
    out += ";TT=";
    appendTimeTable(out, r.timeTable);
    out += ';';
    out += lineEnd;
}

// One pass over the actions to be written (the model's records lie all over
// the memory, so each pass over them costs): the first refused value, the
// room their text takes, so that it is built without moving, and whether it
// is all ASCII.
struct ActionsSurvey {
    std::size_t size = 4096;
    bool ascii = true;
};

bool surveyActions(const AlarmAppModel& model, ActionsSurvey& survey, std::string* error)
{
    for (int s = 0; s < kSensorCount; ++s) {
        const Sensor& sensor = model.sensor(s);
        for (int p = 0; p < sensor.ActionCount; ++p) {
            const ActionRecord& r = sensor.Actions[static_cast<std::size_t>(p)];
            if (r.Removed)
                continue;
            const unsigned description = byteKinds(r.Description), params = byteKinds(r.Params);
            if (description & (kStructure | kNul))
                return refuse(error, actionField(s, p, "description"));
            if (params & kStructure)
                return refuse(error, actionField(s, p, "parameter value"));
            survey.ascii = survey.ascii && ((description | params) & kWide) == 0;
            survey.size += 48 + r.Description.size() + r.Params.size();
            for (const DayIntervals& d : r.timeTable)
                survey.size += 2 + 8 * d.intervals.size();
        }
    }
    return true;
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
    const std::size_t at = FindNoCase(params, "URL=");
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

// A person's file where they chose: written new under a name nobody can
// guess beside it and renamed over the name when whole, so a link or a file
// another user put there never takes the device's login.
bool writeFile(const std::string& path, const std::string& body, mode_t mode, std::string* error)
{
    mrv::platform::AtomicSiteFile out(path, mode, mrv::platform::AtomicSiteFile::Kind::Person);
    bool ok = out.fd() >= 0;
    std::size_t done = 0;
    while (ok && done < body.size()) {
        const ssize_t n = ::write(out.fd(), body.data() + done, body.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok)
            done += static_cast<std::size_t>(n);
    }
    if (!ok && out.fd() >= 0) {
        if (error)
            *error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    ok = ok && out.commit();
    if (!ok && error)
        *error = out.error();
    return ok;
}

// Sets an 8-bit setting from a general line's value: a number outside 0..255
// fails the read, anything else that is not a number gives 2.
bool takeByte(std::string_view value, std::uint8_t& setting)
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
    for (std::size_t at; (at = FindNoCase(text, find, from)) != std::string::npos; from = at + find.size())
        out += text.substr(from, at - from) + replacement;
    return out + text.substr(from);
}

std::string TimeTableText(const AlarmAppModel& model, int sensor, int position)
{
    const Sensor& s = model.sensor(sensor);
    if (position < 0 || position >= s.ActionCount)
        model.GetDayIntervals(sensor, position, 1); // throws, naming the action
    std::string text;
    appendTimeTable(text, s.Actions[static_cast<std::size_t>(position)].timeTable);
    return text;
}

bool BuildAlarmApp(AlarmAppModel& model, const DeviceLogin& login, std::string& body, std::string* error)
{
    body.clear();
    if (!checkLogin(login, error) || !checkGeneral(model.general(), error))
        return false;
    ActionsSurvey survey;
    if (!surveyActions(model, survey, error))
        return false;

    std::string text = "#USR=" + login.user + ";PWD=" + login.password + ";PORT=" + std::to_string(login.port) + "\n";
    bool ascii = survey.ascii && isAscii(text);
    text.reserve(survey.size);
    std::array<std::vector<int>, kKindOrder.size()> byKind;
    for (int s = 0; s < kSensorCount; ++s) {
        const Sensor& sensor = model.sensor(s);
        if (sensor.ActionCount == 0)
            continue;
        text += "#SSTART";
        appendNumber(text, s);
        text += '\n';
        // The positions of each kind in one pass over the sensor, in
        // position order.
        for (std::vector<int>& positions : byKind)
            positions.clear();
        for (int p = 0; p < sensor.ActionCount; ++p)
            if (const ActionRecord& r = sensor.Actions[static_cast<std::size_t>(p)];
                !r.Removed && r.Kind >= 0 && r.Kind < static_cast<std::int32_t>(byKind.size()))
                byKind[static_cast<std::size_t>(r.Kind)].push_back(p);
        for (int kind : kKindOrder) {
            for (int p : byKind[static_cast<std::size_t>(kind)]) {
                const ActionRecord& r = sensor.Actions[static_cast<std::size_t>(p)];
                if (FindNoCase(r.Params, "URL=") != std::string::npos) {
                    if (std::string escaped = escapeUrlBlanks(r.Params); escaped != r.Params) {
                        model.markChanged();
                        model.paramsForWriting(s, p) = std::move(escaped);
                    }
                }
                appendActionLine(text, r, "\n");
            }
        }
    }
    const std::string general = generalLine(model.general());
    ascii = ascii && isAscii(general);
    text += general;
    text += '\n';
    body = ascii ? std::move(text) : utf8ToCp1252(text);
    return true;
}

bool BuildAlarmCopy(const AlarmAppModel& model, std::string& body, std::string* error)
{
    body.clear();
    if (!checkGeneral(model.general(), error))
        return false;
    ActionsSurvey survey;
    if (!surveyActions(model, survey, error))
        return false;
    std::string text;
    text.reserve(survey.size);
    for (int s = 0; s < kSensorCount; ++s) {
        const Sensor& sensor = model.sensor(s);
        if (sensor.ActionCount == 0)
            continue;
        text += "#SSTART";
        appendNumber(text, s);
        text += "\r\n";
        for (int p = 0; p < sensor.ActionCount; ++p) {
            const ActionRecord& r = sensor.Actions[static_cast<std::size_t>(p)];
            if (!r.Removed)
                appendActionLine(text, r, "\r\n");
        }
    }
    const std::string general = generalLine(model.general());
    text += general;
    text += "\n\r\n";
    body = survey.ascii && isAscii(general) ? std::move(text) : utf8ToCp1252(text);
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
    body = isAscii(text) ? std::move(text) : utf8ToCp1252(text);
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

namespace {

// The values of several keys of one line, each the value that GetParamValue
// finds on the line with its ';' made NULs ("" when absent), found in one
// pass over the line.
template <std::size_t N>
std::array<std::string_view, N> lineFields(std::string_view line, const std::array<std::string_view, N>& keys)
{
    std::array<std::string_view, N> values{};
    std::array<bool, N> found{};
    std::size_t left = N;
    // Every key ends right before an '=': the first '=' behind a key is its
    // first occurrence.
    for (std::size_t eq = line.find('='); eq != std::string_view::npos && left > 0; eq = line.find('=', eq + 1)) {
        for (std::size_t k = 0; k < N; ++k) {
            const std::string_view key = keys[k];
            if (found[k] || eq < key.size() || !wordAt(line, eq - key.size(), key))
                continue;
            found[k] = true;
            --left;
            const std::string_view rest = line.substr(eq + 1);
            const std::size_t end = std::min(rest.find(';'), rest.substr(0, rest.find(';')).find('\0'));
            if (end != std::string_view::npos)
                values[k] = rest.substr(0, end);
        }
    }
    return values;
}

} // namespace

void ReadActionLine(AlarmAppModel& model, int sensor, std::string_view line)
{
    const auto [description, kindText, paramsText, tt] =
        lineFields<4>(line, {std::string_view("ACTION"), std::string_view("TP"), std::string_view("PARAMS"),
                             std::string_view("TT")});
    double kindNumber = 0;
    std::int32_t kind = 0;
    if (parseNumber(kindText, kindNumber)) {
        if (kindNumber < INT32_MIN || kindNumber > INT32_MAX)
            return; // the action is dropped
        kind = static_cast<std::int32_t>(kindNumber);
    }
    std::string params;
    appendReplacing(params, paramsText, '$', '\0');

    TimeTable table;
    // The day's intervals behind its marker at p, up to the next '#'; false
    // where a negative group drops the action.
    const auto takeDay = [&table, tt](int day, std::size_t p) {
        const std::size_t end = tt.find('#', p + 2);
        const std::string_view part = tt.substr(p + 2, end == std::string_view::npos ? std::string_view::npos : end - p - 2);
        if (part.size() % 8 != 0 || part.empty())
            return true;
        DayIntervals d{day, {}};
        d.intervals.reserve(part.size() / 8);
        for (std::size_t i = 0; i < part.size(); i += 8) {
            int v[4];
            for (int k = 0; k < 4; ++k) {
                const std::string_view group = part.substr(i + 2 * static_cast<std::size_t>(k), 2);
                const auto digit = [](char c) { return c >= '0' && c <= '9'; };
                if (digit(group[0]) && digit(group[1])) {
                    v[k] = (group[0] - '0') * 10 + (group[1] - '0');
                    continue;
                }
                double n = 0;
                v[k] = parseNumber(group, n) ? static_cast<int>(n) : 0;
                if (v[k] < 0)
                    return false;
            }
            d.intervals.push_back(Interval{{v[0], v[1], 0}, {v[2], v[3], 0}});
        }
        table.push_back(std::move(d));
        return true;
    };
    // Markers as the writers put them, days 1 to 7 each once and in order,
    // are taken in one pass; otherwise each day is its first marker behind
    // the one found last.
    std::array<std::size_t, 7> markers{};
    std::size_t count = 0;
    bool inOrder = true;
    for (std::size_t p = tt.find('#'); inOrder && p != std::string_view::npos; p = tt.find('#', p + 1)) {
        const char day = p + 1 < tt.size() ? tt[p + 1] : '\0';
        inOrder = count < markers.size() && day >= '1' && day <= '7' && (count == 0 || day > tt[markers[count - 1] + 1]);
        if (inOrder)
            markers[count++] = p;
    }
    if (inOrder) {
        for (std::size_t m = 0; m < count; ++m)
            if (!takeDay(tt[markers[m] + 1] - '0', markers[m]))
                return; // the action is dropped
    } else {
        std::size_t search = 0;
        for (int day = 1; day <= 7; ++day) {
            const char marker[2] = {'#', static_cast<char>('0' + day)};
            const std::size_t p = tt.find(std::string_view(marker, 2), search);
            if (p == std::string_view::npos)
                continue;
            search = p + 2;
            if (!takeDay(day, p))
                return; // the action is dropped
        }
    }
    model.AddAction(sensor, kind, std::string(description), std::move(params), std::move(table));
}

namespace {

// The whole file as bytes; false when it cannot be opened or read.
bool readFile(const std::string& path, std::string& bytes, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error)
            *error = "cannot open " + path + ": " + std::strerror(errno);
        return false;
    }
    // One read of the file's size and one more byte that finds its end.
    std::streamoff size = 0;
    if (in.seekg(0, std::ios::end))
        size = std::max<std::streamoff>(0, in.tellg());
    in.clear();
    in.seekg(0);
    std::size_t have = 0;
    bytes.resize(static_cast<std::size_t>(size) + 1);
    while (in) {
        if (have == bytes.size())
            bytes.resize(bytes.size() * 2);
        in.read(bytes.data() + have, static_cast<std::streamsize>(bytes.size() - have));
        have += static_cast<std::size_t>(in.gcount());
    }
    bytes.resize(have);
    if (in.bad()) {
        if (error)
            *error = "cannot read " + path;
        return false;
    }
    return true;
}

} // namespace

std::int16_t ReadAlarmApp(AlarmAppModel& model, const std::string& source, bool fromText, std::string* error)
{
    std::string bytes;
    if (fromText) {
        model.setConfigFileName({});
    } else {
        if (!readFile(source, bytes, error))
            return -1;
        model.setConfigFileName(source);
    }
    // Line ends are ASCII and stay where they are: the text is converted whole
    // (a text all ASCII is the same in both forms).
    const std::string_view raw = fromText ? std::string_view(source) : std::string_view(bytes);
    const std::string converted = isAscii(raw) ? std::string() : cp1252ToUtf8(raw);

    int current = 0;
    int lineNumber = 0;
    const auto handle = [&](std::string_view line) -> bool {
        ++lineNumber;
        const std::size_t b = line.find_first_not_of(' ');
        if (b == std::string_view::npos || line[b] != '#')
            return true;
        // The word right behind the '#' tells the line's kind: a value further on
        // (a mail host "mail.reaction.example", an action named "GENERAL") does not.
        const std::size_t word = b + 1;
        if (wordAt(line, word, "SSTART")) {
            const std::string_view rest = line.substr(word + 6);
            double n = 0;
            if (parseNumber(rest, n)) {
                if (n < INT16_MIN || n > INT16_MAX) {
                    if (error)
                        *error = "line " + std::to_string(lineNumber) + ": sensor number " + std::string(trimmed(rest)) +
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
            const auto field = [line](std::string_view key) {
                return ParamValueView(key, line, kFieldEnds).value_or(std::string_view());
            };
            GeneralSettings& g = model.generalForReading();
            const std::pair<const char*, std::uint8_t*> numbers[] = {
                {"FS", &g.FS}, {"FTM", &g.FTM}, {"FSB", &g.FSB}, {"FTMB", &g.FTMB}};
            for (const auto& [key, setting] : numbers) {
                if (!takeByte(field(key), *setting)) {
                    if (error)
                        *error = "line " + std::to_string(lineNumber) + ": " + key + "=" + std::string(field(key)) +
                                 " is outside 0 to 255";
                    return false;
                }
            }
            const std::pair<const char*, std::string*> texts[] = {
                {"SMTPH", &g.SMTPH},     {"SMTPP", &g.SMTPP},         {"SNDADDR", &g.SNDADDR},
                {"RPLYADDR", &g.RPLYADDR}, {"CIDHEAD", &g.CIDHEAD},   {"CLIENTNUM", &g.CLIENTNUM},
                {"CRAIP", &g.CRAIP},     {"CRAPORT", &g.CRAPORT}};
            for (const auto& [key, setting] : texts)
                *setting = field(key);
        }
        return true;
    };

    // CR, LF and CR LF end a line alike; a lone CR ends its line and keeps
    // the character after it. A last line without a line end counts too.
    const std::string_view all = converted.empty() ? raw : std::string_view(converted);
    bool ok = true;
    std::size_t from = 0;
    std::size_t nextLf = all.find('\n'), nextCr = all.find('\r');
    while (ok && from < all.size()) {
        if (nextLf < from)
            nextLf = all.find('\n', from);
        if (nextCr < from)
            nextCr = all.find('\r', from);
        const std::size_t end = std::min({nextLf, nextCr, all.size()});
        if (end == all.size()) {
            ok = handle(all.substr(from));
            break;
        }
        ok = handle(all.substr(from, end - from));
        from = end + (all[end] == '\r' && end + 1 < all.size() && all[end + 1] == '\n' ? 2 : 1);
    }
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
