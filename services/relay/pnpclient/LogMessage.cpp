#include "LogMessage.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LogText.h"
#include "mrv/platform/SiteFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace mrv::pnpclient {

namespace {

constexpr off_t kLogLimit = 1024000;

std::mutex g_pathMutex; // guards g_path and g_useLock only
std::filesystem::path g_path;
bool g_useLock = false;
std::timed_mutex g_logLock;

std::string formatted(const char* format, va_list args)
{
    va_list again;
    va_copy(again, args);
    std::vector<char> buffer(512);
    const int n = std::vsnprintf(buffer.data(), buffer.size(), format, args);
    if (n >= static_cast<int>(buffer.size())) {
        buffer.resize(static_cast<std::size_t>(n) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format, again);
    }
    va_end(again);
    return n < 0 ? std::string() : std::string(buffer.data(), static_cast<std::size_t>(n));
}

std::string stamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%m/%d/%y %H:%M:%S", &local);
    return text;
}

} // namespace

void OpenLog()
{
    const std::filesystem::path folder = mrv::platform::InstallationFolder::root() / "logs";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::lock_guard lock(g_pathMutex);
    g_path = folder / "PnPClient.log";
    g_useLock = true;
}

void CloseLog()
{
    std::lock_guard lock(g_pathMutex);
    g_useLock = false;
}

std::filesystem::path LogPath()
{
    std::lock_guard lock(g_pathMutex);
    return g_path;
}

void DebugMessage(const char* text) { ::syslog(LOG_DEBUG, "%s", mrv::platform::logLineText(text).c_str()); }

int LogMessage(const char* format, ...)
{
    std::filesystem::path path;
    bool useLock = false;
    {
        std::lock_guard lock(g_pathMutex);
        path = g_path;
        useLock = g_useLock;
    }
    if (path.empty())
        return -1;
    // A writer that waited a second goes on without the lock: its text is
    // its own, only the order of lines may suffer.
    const bool locked = useLock && g_logLock.try_lock_for(std::chrono::milliseconds(1000));

    va_list args;
    va_start(args, format);
    std::string text = formatted(format, args);
    va_end(args);
    const int length = static_cast<int>(text.size());

    int result = -1;
    // The installation folder is the group's: what a member put under the
    // log's name (a link, a pipe, a file of its own) is never written
    // through; the service's own log takes its place.
    int fd = mrv::platform::openSiteFile(path, O_WRONLY | O_APPEND | O_CLOEXEC, 0640, nullptr,
                                         mrv::platform::SiteFileOwners::Suite, true);
    struct stat st{};
    if (fd >= 0 && ::fstat(fd, &st) == 0 && st.st_size >= kLogLimit) {
        ::close(fd);
        fd = mrv::platform::openSiteFile(path, O_WRONLY | O_TRUNC | O_CLOEXEC, 0640, nullptr,
                                         mrv::platform::SiteFileOwners::Suite, true);
    }
    if (fd >= 0) {
        // Outside texts (addresses, answers) cannot write a line of their own.
        const std::string line = stamp() + "\t" + mrv::platform::logLineText(text) + "\r\n";
        ::syslog(LOG_DEBUG, "%s", line.c_str());
        result = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? length : -1;
        ::close(fd);
    }
    if (locked)
        g_logLock.unlock();
    return result;
}

} // namespace mrv::pnpclient
