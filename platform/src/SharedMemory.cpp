/*
 * Memory blocks shared between processes under a name, on top of POSIX shared memory. A caller's
 * name becomes an object name bound to the installation; the object behind it is opened, checked,
 * waited on until it has a size, and mapped for reading and writing. Creating makes the object or
 * joins an existing one, opening only joins. Both hand their descriptor to the mapping step, which
 * closes it, so a finished block holds nothing but its mapping. Destroying a block unmaps it and
 * leaves the name in place until it is unlinked.
 */
#include "mrv/platform/SharedMemory.h"

#include "ObjectName.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/SiteFiles.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

namespace mrv::platform {

namespace {

void setError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// A block just created by another process may not have its size yet (it is
// set right after the name appears); give the creator a moment.
off_t waitForSize(int fd)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(2);
    for (;;) {
        struct stat st{};
        if (::fstat(fd, &st) != 0)
            return -1;
        // At the deadline this returns 0, which both callers refuse: one asks for at least one
        // byte, the other rejects anything not above 0.
        if (st.st_size > 0 || steady_clock::now() >= deadline)
            return st.st_size;
        std::this_thread::sleep_for(milliseconds(1));
    }
}

} // namespace

std::string posixObjectName(std::string_view windowsName)
{
    // NAME_MAX is 255 and semaphores add "sem."; long names keep their start
    // and gain a hash of the whole so they stay distinct.
    char installation[24];
    // The low 48 bits of the root folder's hash, as 12 hexadecimal digits, keep two installations
    // that use the same name apart.
    std::snprintf(installation, sizeof installation, "%012llx",
                  static_cast<unsigned long long>(detail::fnv1a64(InstallationFolder::root().string()) &
                                                  0xFFFFFFFFFFFFULL));
    std::string escaped = detail::escapeName(detail::stripNamespacePrefix(windowsName));
    constexpr std::size_t maxEscaped = 200;
    if (escaped.size() > maxEscaped) {
        char tail[24];
        std::snprintf(tail, sizeof tail, "~%016llx", static_cast<unsigned long long>(detail::fnv1a64(escaped)));
        // 183 characters kept, "~" and 16 digits make 200 again; with "/mrv.", the 12 digits and a
        // dot the result is at most 218.
        escaped = escaped.substr(0, maxEscaped - 17) + tail;
    }
    return "/mrv." + std::string(installation) + "." + escaped;
}

struct SharedMemory::Impl {
    std::string name;
    // Null until a mapping succeeds; the destructor unmaps only when it is set.
    void* data = nullptr;
    std::size_t size = 0;
};

SharedMemory::SharedMemory()
    : d(std::make_unique<Impl>())
{
}

SharedMemory::~SharedMemory()
{
    if (d->data)
        ::munmap(d->data, d->size);
}

void* SharedMemory::data() const { return d->data; }
std::size_t SharedMemory::size() const { return d->size; }
const std::string& SharedMemory::name() const { return d->name; }

// Takes over the descriptor and closes it whether or not the mapping succeeds, so callers must not
// close it again. The mapping stays valid without it.
bool SharedMemory::map(int fd, std::size_t size, std::string* error)
{
    void* data = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // Kept before close(), which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (data == MAP_FAILED) {
        setError(error, "cannot map shared memory " + d->name + ": " + detail::errnoText(err));
        return false;
    }
    d->data = data;
    d->size = size;
    return true;
}

// Joining a larger block maps just the part asked for: 4096 asked of an 8192-byte block gives a
// size() of 4096. A smaller one is refused.
std::unique_ptr<SharedMemory> SharedMemory::create(std::string_view name, std::size_t size, bool* existed,
                                                   std::string* error)
{
    if (existed)
        *existed = false;
    if (size == 0) {
        setError(error, "shared memory " + std::string(name) + ": size must not be zero");
        return nullptr;
    }
    const std::string posix = posixObjectName(name);
    std::unique_ptr<SharedMemory> block(new SharedMemory);
    // Set before mapping, whose error text reads it.
    block->d->name = std::string(name);

    // O_EXCL lets exactly one process be the creator, and only that one sets mode and size.
    int fd = ::shm_open(posix.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, detail::kObjectMode);
    if (fd >= 0) {
        // The exact mode whatever the umask: the suite's group shares it.
        if (!setSiteMode(fd, detail::kObjectMode) || ::ftruncate(fd, static_cast<off_t>(size)) != 0) { // new pages read as zero
            // The name is removed on failure, or later callers would wait on a block that never
            // gets its size.
            const int err = errno;
            ::close(fd);
            ::shm_unlink(posix.c_str());
            setError(error, "cannot size shared memory " + std::string(name) + ": " + detail::errnoText(err));
            return nullptr;
        }
    } else if (errno == EEXIST) {
        fd = ::shm_open(posix.c_str(), O_RDWR | O_CLOEXEC, 0);
        if (fd < 0) {
            setError(error, "cannot open shared memory " + std::string(name) + ": " + detail::errnoText(errno));
            return nullptr;
        }
        if (!detail::trustedObject(fd, "shared memory " + std::string(name), error)) {
            ::close(fd);
            return nullptr;
        }
        const off_t existing = waitForSize(fd);
        if (existing < static_cast<off_t>(size)) {
            ::close(fd);
            setError(error, "shared memory " + std::string(name) + " exists with " + std::to_string(existing) +
                                " bytes, fewer than the " + std::to_string(size) + " asked for");
            return nullptr;
        }
        // The contents are left as found, so this tells the caller not to expect zeroed memory.
        if (existed)
            *existed = true;
    } else {
        setError(error, "cannot create shared memory " + std::string(name) + ": " + detail::errnoText(errno));
        return nullptr;
    }
    if (!block->map(fd, size, error))
        return nullptr;
    return block;
}

// The caller gives no size: the object's own decides how much is mapped.
std::unique_ptr<SharedMemory> SharedMemory::open(std::string_view name, std::string* error)
{
    const std::string posix = posixObjectName(name);
    int fd = ::shm_open(posix.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        setError(error, "cannot open shared memory " + std::string(name) + ": " + detail::errnoText(errno));
        return nullptr;
    }
    if (!detail::trustedObject(fd, "shared memory " + std::string(name), error)) {
        ::close(fd);
        return nullptr;
    }
    const off_t existing = waitForSize(fd);
    if (existing <= 0) {
        ::close(fd);
        setError(error, "shared memory " + std::string(name) + " is empty");
        return nullptr;
    }
    std::unique_ptr<SharedMemory> block(new SharedMemory);
    block->d->name = std::string(name);
    if (!block->map(fd, static_cast<std::size_t>(existing), error))
        return nullptr;
    return block;
}

// Existing mappings stay usable; a later create under the name makes a separate, new block. A
// missing name is passed over silently.
void SharedMemory::unlink(std::string_view name) { ::shm_unlink(posixObjectName(name).c_str()); }

} // namespace mrv::platform
