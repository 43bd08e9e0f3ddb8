// Cabinet extraction into a caller's buffer over libmspack. The cabinet is
// read through plain file descriptors; every member is written to memory,
// never to a file, and never beyond the caller's buffer.
#include "mrvcabinet.h"

#include <mspack.h>

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr std::size_t kMaxFileName = 255; // file name part
constexpr std::size_t kMaxFolder = 259;   // folder part with its separator

struct Output {
    unsigned char* buffer = nullptr;
    std::size_t size = 0;
    std::size_t pos = 0;
};

// One open file as libmspack sees it: a descriptor of the cabinet, or the
// caller's buffer for a member being extracted.
struct Handle {
    int fd = -1;
    Output* out = nullptr;
};

struct System {
    mspack_system base;
    Output* out;
};

mspack_file* sysOpen(mspack_system* self, const char* filename, int mode)
{
    auto* sys = reinterpret_cast<System*>(self);
    if (mode == MSPACK_SYS_OPEN_WRITE) {
        auto* h = new Handle;
        h->out = sys->out;
        return reinterpret_cast<mspack_file*>(h);
    }
    if (mode != MSPACK_SYS_OPEN_READ)
        return nullptr;
    int fd = ::open(filename, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    auto* h = new Handle;
    h->fd = fd;
    return reinterpret_cast<mspack_file*>(h);
}

void sysClose(mspack_file* file)
{
    auto* h = reinterpret_cast<Handle*>(file);
    if (!h)
        return;
    if (h->fd >= 0)
        ::close(h->fd);
    delete h;
}

int sysRead(mspack_file* file, void* buffer, int bytes)
{
    auto* h = reinterpret_cast<Handle*>(file);
    if (!h || h->fd < 0 || bytes < 0)
        return -1;
    auto* p = static_cast<char*>(buffer);
    int done = 0;
    while (done < bytes) {
        ssize_t n = ::read(h->fd, p + done, static_cast<std::size_t>(bytes - done));
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<int>(n);
    }
    return done;
}

int sysWrite(mspack_file* file, void* buffer, int bytes)
{
    auto* h = reinterpret_cast<Handle*>(file);
    if (!h || !h->out || bytes < 0)
        return -1;
    Output& out = *h->out;
    const auto n = static_cast<std::size_t>(bytes);
    if (n > out.size - out.pos)
        return -1; // would run past the caller's buffer
    if (n)
        std::memcpy(out.buffer + out.pos, buffer, n);
    out.pos += n;
    return bytes;
}

int sysSeek(mspack_file* file, off_t offset, int mode)
{
    auto* h = reinterpret_cast<Handle*>(file);
    if (!h || h->fd < 0)
        return -1;
    int whence = mode == MSPACK_SYS_SEEK_START ? SEEK_SET : mode == MSPACK_SYS_SEEK_CUR ? SEEK_CUR : SEEK_END;
    return ::lseek(h->fd, offset, whence) < 0 ? -1 : 0;
}

off_t sysTell(mspack_file* file)
{
    auto* h = reinterpret_cast<Handle*>(file);
    if (!h || h->fd < 0)
        return -1;
    return ::lseek(h->fd, 0, SEEK_CUR);
}

void sysMessage(mspack_file*, const char*, ...) {}
void* sysAlloc(mspack_system*, std::size_t bytes) { return std::malloc(bytes); }
void sysFree(void* ptr) { std::free(ptr); }
void sysCopy(void* src, void* dest, std::size_t bytes) { std::memmove(dest, src, bytes); }

// The folder part (with its separator) and the file name must both be there
// and within the lengths the format's callers were built for.
bool validPath(std::string_view path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return false;
    const std::size_t folder = slash + 1;
    const std::size_t name = path.size() - folder;
    return name > 0 && name <= kMaxFileName && folder <= kMaxFolder;
}

} // namespace

extern "C" __attribute__((visibility("default"))) int GetHawkridgeFromFile(const char* path, void* buffer,
                                                                            int size)
{
    int selftest = MSPACK_ERR_OK;
    MSPACK_SYS_SELFTEST(selftest);
    if (selftest != MSPACK_ERR_OK)
        return 1;

    Output out;
    System sys{{sysOpen, sysClose, sysRead, sysWrite, sysSeek, sysTell, sysMessage, sysAlloc, sysFree, sysCopy,
                nullptr},
               &out};
    mscab_decompressor* cabd = mspack_create_cab_decompressor(&sys.base);
    if (!cabd)
        return 1;

    int result = -1;
    if (path && validPath(path) && (size <= 0 || buffer)) {
        if (mscabd_cabinet* cab = cabd->open(cabd, path)) {
            // Every member takes its bytes and one zero byte.
            std::uint64_t needed = 0;
            for (mscabd_file* f = cab->files; f; f = f->next)
                needed += std::uint64_t(f->length) + 1;
            const std::uint64_t available = size > 0 ? std::uint64_t(size) : 0;
            if (needed > INT_MAX) {
                result = -1;
            } else if (needed > available) {
                result = static_cast<int>(needed);
            } else {
                out.buffer = static_cast<unsigned char*>(buffer);
                out.size = static_cast<std::size_t>(available);
                result = 0;
                for (mscabd_file* f = cab->files; f && result == 0; f = f->next) {
                    const std::size_t start = out.pos;
                    if (cabd->extract(cabd, f, path) != MSPACK_ERR_OK || out.pos - start != f->length
                        || out.pos >= out.size) {
                        result = -1;
                        break;
                    }
                    out.buffer[out.pos++] = 0;
                }
            }
            cabd->close(cabd, cab);
        }
    }
    mspack_destroy_cab_decompressor(cabd);
    return result;
}
