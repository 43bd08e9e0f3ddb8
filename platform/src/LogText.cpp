#include "mrv/platform/LogText.h"

#include "mrv/platform/Redact.h"
#include "mrv/platform/SiteFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace mrv::platform {

namespace {

// Escapes `text` into `out` until the next piece would take it past `limit`
// bytes; returns the bytes of `text` taken. A UTF-8 sequence goes whole or
// not at all, an escape likewise.
std::size_t escapeInto(std::string_view text, std::size_t limit, std::string& out)
{
    char code[8];
    std::size_t i = 0;
    for (; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const auto at = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
        std::string_view piece;
        std::size_t taken = 1;
        if (c == '\t') {
            piece = "\\t";
        } else if (c == '\r') {
            piece = "\\r";
        } else if (c == '\n') {
            piece = "\\n";
        } else if (c < 0x20 || c == 0x7f) {
            std::snprintf(code, sizeof code, "\\x%02x", c);
            piece = code;
        } else if (c == 0xc2 && i + 1 < text.size() && at(i + 1) >= 0x80 && at(i + 1) <= 0x9f) {
            std::snprintf(code, sizeof code, "\\u%04x", at(i + 1));
            piece = code;
            taken = 2;
        } else if (c == 0xe2 && i + 2 < text.size() && at(i + 1) == 0x80 && (at(i + 2) == 0xa8 || at(i + 2) == 0xa9)) {
            piece = at(i + 2) == 0xa8 ? "\\u2028" : "\\u2029";
            taken = 3;
        } else {
            // A lead byte with its continuation bytes stays in one piece.
            const std::size_t want = c >= 0xf0 ? 4 : c >= 0xe0 ? 3 : c >= 0xc0 ? 2 : 1;
            while (taken < want && i + taken < text.size() && (at(i + taken) & 0xc0) == 0x80)
                ++taken;
            piece = text.substr(i, taken);
        }
        if (out.size() + piece.size() > limit)
            break;
        out += piece;
        i += taken - 1;
    }
    return i;
}

} // namespace

std::string escapeControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    escapeInto(text, std::string::npos, out);
    return out;
}

std::string logText(std::string_view text) { return escapeControls(redact(text)); }

std::string logLineText(std::string_view formatted)
{
    if (formatted.ends_with('\n'))
        formatted.remove_suffix(1);
    if (formatted.ends_with('\r'))
        formatted.remove_suffix(1);
    return logText(formatted);
}

std::string logText(std::string_view text, std::size_t maxBytes)
{
    // Only the start is masked and escaped: a text of megabytes costs what
    // its first bytes cost. The margin leaves room for what masking takes out.
    const std::string_view start = text.substr(0, std::min(text.size(), 2 * maxBytes + 1024));
    const std::string masked = redact(start);
    std::string out;
    if (escapeInto(masked, maxBytes, out) < masked.size() || start.size() < text.size())
        out += " [" + std::to_string(text.size()) + " bytes in all]";
    return out;
}

namespace {

// The bytes of the log open on `fd` copied to a new file `aside` (never
// through a link: a member's name there is no copy of ours), the log then
// cut back to nothing.
bool copyAside(int fd, const std::filesystem::path& aside)
{
    const int out = openSiteFile(aside, O_WRONLY | O_EXCL | O_CLOEXEC);
    if (out < 0)
        return false;
    char buffer[65536];
    off_t at = 0;
    bool ok = true;
    for (;;) {
        const ssize_t n = ::pread(fd, buffer, sizeof buffer, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        if (::write(out, buffer, static_cast<std::size_t>(n)) != n) {
            ok = false;
            break;
        }
        at += n;
    }
    ok = ::close(out) == 0 && ok;
    return ok && ::ftruncate(fd, 0) == 0;
}

} // namespace

bool appendLogLine(const std::filesystem::path& file, std::string_view line, std::uintmax_t maxSize)
{
    // What the program tells is never lost: a line the log does not take
    // (a member's link or file under the day's name) goes to standard error.
    const auto lost = [&] {
        std::fprintf(stderr, "%.*s", static_cast<int>(line.size()), line.data());
        if (line.empty() || line.back() != '\n')
            std::fputc('\n', stderr);
        return false;
    };
    makeSiteFolders(file.parent_path(), nullptr, kSharedFolderMode);
    // The log itself first, never through a link: its size, its move aside
    // and its copy are all of the file this call writes.
    int fd = openSiteFile(file, O_RDWR | O_APPEND | O_CLOEXEC, kSiteFileMode, nullptr, SiteFileOwners::Group);
    if (fd < 0)
        return lost();
    struct stat st{};
    if (::fstat(fd, &st) == 0 && static_cast<std::uintmax_t>(st.st_size) + line.size() > maxSize) {
        for (int n = 1; n < 100000; ++n) {
            std::filesystem::path aside = file;
            aside += "." + std::to_string(n);
            struct stat taken{};
            if (::lstat(aside.c_str(), &taken) == 0 || errno != ENOENT)
                continue;
            // A rename moves the name, whatever it holds now. A log another
            // member of the group began may be moved only by its owner: its
            // lines go aside as a copy instead, and the file starts again.
            if (::rename(file.c_str(), aside.c_str()) == 0) {
                ::close(fd);
                fd = openSiteFile(file, O_RDWR | O_APPEND | O_CLOEXEC, kSiteFileMode, nullptr, SiteFileOwners::Group);
                if (fd < 0)
                    return lost();
            } else {
                copyAside(fd, aside);
            }
            break;
        }
    }
    const bool ok = ::write(fd, line.data(), line.size()) == static_cast<ssize_t>(line.size());
    return (::close(fd) == 0 && ok) || lost();
}

} // namespace mrv::platform
