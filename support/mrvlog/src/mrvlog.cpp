#include "mrv/log/mrvlog.h"

#include "mrv/platform/LogText.h"
#include "mrv/platform/Redact.h"

#include <atomic>
#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>
#include <string_view>
#include <sys/time.h>

namespace mrv::log {
namespace {

struct Sink {
    std::mutex lock;
    FILE* file = nullptr; // guarded by lock
    std::atomic<bool> on{false};
    std::atomic<bool> memdumps{false};

    Sink() { open(); }

    // Reads the switch; the caller holds the lock or is the constructor.
    void open()
    {
        if (file && file != stderr)
            std::fclose(file);
        file = nullptr;
        const char* target = std::getenv("MORVANE_DIAGLOG");
        if (target && *target)
            file = std::strcmp(target, "stderr") == 0 ? stderr : std::fopen(target, "ae");
        const char* mem = std::getenv("MORVANE_DIAGLOG_MEM");
        on = file != nullptr;
        memdumps = file && mem && std::strcmp(mem, "1") == 0;
    }
};

Sink& sink()
{
    static Sink s;
    return s;
}

bool enabled() { return sink().on.load(std::memory_order_relaxed); }

void writeLine(std::string_view text)
{
    Sink& s = sink();
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm t{};
    localtime_r(&tv.tv_sec, &t);
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.file)
        return;
    std::fprintf(s.file, "%04d/%02d/%02d %02d:%02d:%02d.%03ld %.*s\n", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                 t.tm_hour, t.tm_min, t.tm_sec, static_cast<long>(tv.tv_usec / 1000), static_cast<int>(text.size()),
                 text.data());
    std::fflush(s.file);
}

bool startsWithNoCase(const char* p, const char* end, std::string_view word)
{
    if (static_cast<std::size_t>(end - p) < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(p[i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    return true;
}

} // namespace

void ilog_scrub(char* text, std::int32_t length)
{
    if (!text || length <= 0)
        return;
    char* const end = text + length;
    static constexpr std::string_view kSecretHeaders[] = {
        "authorization:", "proxy-authorization:", "cookie:", "set-cookie:", "x-sessioncookie:",
    };
    for (char* line = text; line < end;) {
        char* eol = static_cast<char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        if (!eol)
            eol = end;
        for (auto h : kSecretHeaders) {
            if (startsWithNoCase(line, eol, h)) {
                for (char* p = line + h.size(); p < eol && *p != '\r'; ++p)
                    *p = '*';
                break;
            }
        }
        line = eol + 1;
    }
}

void ilog_info(const char* format, ...)
{
    if (!enabled() || !format)
        return;
    char buffer[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0)
        return;
    const int len = n < static_cast<int>(sizeof buffer) ? n : static_cast<int>(sizeof buffer) - 1;
    writeLine(mrv::platform::logLineText(std::string_view(buffer, static_cast<std::size_t>(len))));
}

void ilog_error(const char* text)
{
    if (!enabled() || !text)
        return;
    writeLine(mrv::platform::logLineText(std::string("error: ") + text));
}

int ilog_win32apierror(int code, int value)
{
    if (code == 0)
        return 0;
    if (enabled()) {
        char text[256];
        std::snprintf(text, sizeof text, "system error %d (%s) [%d]", code, std::strerror(code), value);
        writeLine(text);
    }
    return 1;
}

void ilog_infomem(const void* data, std::int32_t length, int value)
{
    if (!sink().memdumps || !data || length <= 0)
        return;
    const std::int32_t shown = length > 4096 ? 4096 : length;
    std::string copy(static_cast<const char*>(data), static_cast<std::size_t>(shown));
    ilog_scrub(copy.data(), shown);
    for (char& c : copy)
        if (c != '\n' && c != '\r' && !std::isprint(static_cast<unsigned char>(c)))
            c = '.';
    // The dump keeps its lines, each indented under the line that announces
    // it: none of them can pass for a line of the log.
    std::string text = "mem [" + std::to_string(value) + "] " + std::to_string(length) + " bytes:";
    const std::string dump = mrv::platform::redact(copy);
    for (std::size_t start = 0; start <= dump.size();) {
        std::size_t end = dump.find('\n', start);
        if (end == std::string::npos)
            end = dump.size();
        std::string_view line(dump.data() + start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        text += "\n    " + mrv::platform::escapeControls(line);
        start = end + 1;
    }
    writeLine(text);
}

bool ilog_memdumps_enabled()
{
    return sink().memdumps;
}

bool ilog_enabled()
{
    return enabled();
}

void ilog_reopen()
{
    Sink& s = sink();
    std::lock_guard<std::mutex> guard(s.lock);
    s.open();
}

} // namespace mrv::log
