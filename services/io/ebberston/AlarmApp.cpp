#include "AlarmApp.h"

#include "mrv/platform/LogText.h"
#include "mrv/platform/SiteFiles.h"
#include "mrv/platform/TrustedFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include <ctime>
#include <fstream>
#include <sstream>

namespace mrv::ebberston {

namespace {

std::string fieldOf(std::string_view text, std::string_view name, std::string_view starts, char end)
{
    if (name.empty() || name.size() > 50)
        return {};
    std::string key(name);
    key += '=';
    for (std::size_t pos = text.find(key); pos != std::string_view::npos; pos = text.find(key, pos + 1)) {
        if (pos != 0 && starts.find(text[pos - 1]) == std::string_view::npos)
            continue;
        const std::size_t from = pos + key.size();
        const std::size_t to = text.find(end, from);
        if (to == std::string_view::npos)
            return {};
        return std::string(text.substr(from, to - from));
    }
    return {};
}

bool allDigits(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return !s.empty();
}

} // namespace

std::string GetLineField(std::string_view line, std::string_view name) { return fieldOf(line, name, ";#", ';'); }

std::string GetActionParam(std::string_view params, std::string_view name) { return fieldOf(params, name, "$", '$'); }

bool IsInTimeTable(std::string_view tt, int weekday, int hhmm)
{
    const char day[3] = {'#', static_cast<char>('0' + weekday), 0};
    const std::size_t at = tt.find(day);
    if (at == std::string_view::npos)
        return true;
    std::size_t end = tt.find('#', at + 1);
    if (end == std::string_view::npos)
        end = tt.size();
    const std::string_view segment = tt.substr(at, end - at);
    if (segment.size() < 2 || (segment.size() - 2) % 8 != 0)
        return true;
    for (std::size_t w = 2; w + 8 <= segment.size(); w += 8) {
        const std::string_view start = segment.substr(w, 4), stop = segment.substr(w + 4, 4);
        if (!allDigits(start) || !allDigits(stop))
            continue;
        if (std::stoi(std::string(start)) < hhmm && hhmm < std::stoi(std::string(stop)))
            return true;
    }
    return false;
}

bool IsInTimeTableNow(std::string_view tt)
{
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&t, &local);
    const int weekday = local.tm_wday == 0 ? 7 : local.tm_wday;
    return IsInTimeTable(tt, weekday, local.tm_hour * 100 + local.tm_min);
}

std::optional<std::vector<ActionLine>> ParseSensorBlock(std::string_view text, int sensor)
{
    const std::string header = "#SSTART" + std::to_string(sensor);
    std::istringstream in{std::string(text)};
    std::string line;
    auto next = [&] {
        if (!std::getline(in, line))
            return false;
        // Lines end in LF or CR LF.
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
            line.pop_back();
        return true;
    };
    bool found = false;
    while (next())
        if (line == header) {
            found = true;
            break;
        }
    if (!found)
        return std::nullopt;
    std::vector<ActionLine> actions;
    while (next()) {
        if (line.empty() || line[0] != '#')
            continue;
        if (line.find("#ACTION") == std::string::npos)
            break;
        actions.push_back({GetLineField(line, "TP"), GetLineField(line, "PARAMS"), GetLineField(line, "TT")});
    }
    return actions;
}

std::optional<std::vector<ActionLine>> ReadSensorBlock(const std::filesystem::path& file, int sensor)
{
    // The actions it lists run as the service: only a file that nobody but
    // root or the suite's user can have written is obeyed.
    // Never a pipe (whose open would hold the sensor up) nor through a link.
    const int fd = mrv::platform::openExistingSiteFile(file, O_RDONLY | O_CLOEXEC, mrv::platform::kSecretFileMode);
    if (fd < 0)
        return std::nullopt;
    std::string why;
    if (!mrv::platform::isTrustedDescriptor(fd, &why)) {
        ::close(fd);
        std::fprintf(stderr, "ebberston: refused the alarm application %s: %s\n",
                     mrv::platform::logText(file.string()).c_str(), why.c_str());
        return std::nullopt;
    }
    std::string all;
    char piece[8192];
    ssize_t n = 0;
    while ((n = ::read(fd, piece, sizeof piece)) > 0)
        all.append(piece, static_cast<std::size_t>(n));
    ::close(fd);
    if (n < 0)
        return std::nullopt;
    return ParseSensorBlock(all, sensor);
}

} // namespace mrv::ebberston
