/*
 * Provides events that processes share by name. An event is a small shared memory block plus, for
 * auto-reset, a POSIX semaphore that holds the pending signal; a manual-reset event keeps its
 * state in the block's flag instead. create() makes the block exclusively, fills it in and
 * publishes it by storing the magic last, while openers wait for the size and then for the magic
 * before they read anything else. When the name already exists, create() goes through
 * openChecked(), the same path open() takes. Afterwards set(), reset(), wait() and isSet() choose
 * between semaphore and flag by the reset mode read from the block.
 */
#include "mrv/platform/NamedEvent.h"

#include "mrv/platform/SharedMemory.h"

#include "ObjectName.h"
#include "mrv/platform/SiteFiles.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <thread>

using namespace std::chrono;

namespace mrv::platform {

namespace {

constexpr std::uint32_t kMagic = 0x4D525645; // "MRVE"

// The small block every event has: its kind, so that open() needs no mode,
// and the flag of a manual-reset event, which waiters sleep on with a futex
// (robust against a process that dies while waiting or setting).
struct Block {
    // Written last by create() with release order and read with acquire order, so whoever sees
    // kMagic also sees the final mode and flag.
    std::atomic<std::uint32_t> magic;
    std::uint32_t mode;
    // Consulted for manual-reset events alone; the state of an auto-reset event is its semaphore's
    // value.
    std::atomic<std::uint32_t> flag;
    std::uint32_t reserved;
};
// An atomic built on a lock would keep that lock inside one process, and the futex call needs a
// plain 32-bit word.
static_assert(std::atomic<std::uint32_t>::is_always_lock_free);

// "%ev" cannot come out of the name escaping (which writes upper-case hex), so
// the block never meets a shared memory block of the same name.
std::string blockName(std::string_view name) { return posixObjectName(name) + "%ev"; }
std::string semaphoreName(std::string_view name) { return posixObjectName(name); }
// Where the system keeps a named semaphore, for its owner and mode.
std::string semaphorePath(const std::string& posix) { return "/dev/shm/sem." + posix.substr(1); }

// Callers pass op without FUTEX_PRIVATE_FLAG, because waiter and waker may be different processes
// that map the block at different addresses.
long futex(std::atomic<std::uint32_t>* addr, int op, std::uint32_t value, const timespec* timeout)
{
    return ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(addr), op, value, timeout, nullptr, 0);
}

// Splits a non-negative duration: 1500000000 ns gives tv_sec 1 and tv_nsec 500000000. The
// remainder stays below one second, as the kernel demands.
timespec toTimespec(nanoseconds ns)
{
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(ns.count() / 1000000000);
    ts.tv_nsec = static_cast<long>(ns.count() % 1000000000);
    return ts;
}

// The mapping outlives the descriptor, so both callers close fd straight afterwards.
Block* mapBlock(int fd)
{
    void* p = ::mmap(nullptr, sizeof(Block), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    return p == MAP_FAILED ? nullptr : static_cast<Block*>(p);
}

} // namespace

// Owns the mapping and the semaphore handle. sem stays SEM_FAILED for a manual-reset event, which
// is how the destructor knows there is nothing to close.
struct NamedEvent::Impl {
    std::string name;
    Reset reset = Reset::Auto;
    Block* block = nullptr;
    sem_t* sem = SEM_FAILED;
};

NamedEvent::NamedEvent()
    : d(std::make_unique<Impl>())
{
}

// Gives up this process's handles only. The names and the state stay in the system until unlink(),
// so other processes can go on using the event.
NamedEvent::~NamedEvent()
{
    if (d->sem != SEM_FAILED)
        ::sem_close(d->sem);
    if (d->block)
        ::munmap(d->block, sizeof(Block));
}

namespace {

void setError(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
}

// Opens the block of an event someone else created, waiting briefly for its
// creator to finish setting it up. A block of another user is refused
// (*untrusted set, the reason in *error).
Block* openExistingBlock(const std::string& blockPosix, std::string_view name, bool* untrusted, std::string* error)
{
    int fd = ::shm_open(blockPosix.c_str(), O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) {
        setError(error, "cannot open event " + std::string(name) + ": " + detail::errnoText(errno));
        return nullptr;
    }
    // Checks the open descriptor rather than the name, so the object that was checked is the one
    // mapped below.
    if (!detail::trustedObject(fd, "event " + std::string(name), error)) {
        ::close(fd);
        *untrusted = true;
        return nullptr;
    }
    // One deadline covers both waits, for the size and for the magic, so an opener gives up after
    // about two seconds in total.
    const auto deadline = steady_clock::now() + seconds(2);
    Block* block = nullptr;
    for (;;) {
        struct stat st{};
        if (::fstat(fd, &st) != 0)
            break;
        // A new shared memory object has size 0 until its creator's ftruncate. Reading a mapping
        // beyond the object's end would raise SIGBUS, so the size must be there first.
        if (st.st_size >= static_cast<off_t>(sizeof(Block))) {
            block = mapBlock(fd);
            break;
        }
        if (steady_clock::now() >= deadline)
            break;
        std::this_thread::sleep_for(milliseconds(1));
    }
    ::close(fd);
    if (!block) {
        setError(error, "event " + std::string(name) + " is not ready");
        return nullptr;
    }
    // Pairs with the release store at the end of create().
    while (block->magic.load(std::memory_order_acquire) != kMagic) {
        if (steady_clock::now() >= deadline) {
            ::munmap(block, sizeof(Block));
            setError(error, "event " + std::string(name) + " is not ready");
            return nullptr;
        }
        std::this_thread::sleep_for(milliseconds(1));
    }
    return block;
}

} // namespace

// If the event already exists, reset and initiallySet have no effect and *existed becomes true.
std::unique_ptr<NamedEvent> NamedEvent::create(std::string_view name, Reset reset, bool initiallySet, bool* existed,
                                               std::string* error)
{
    // Reads errno when called, so the clean-up paths below save errno and put it back before they
    // call this.
    const auto failed = [&](const char* what) {
        setError(error, std::string("cannot ") + what + " event " + std::string(name) + ": " +
                            detail::errnoText(errno));
        return nullptr;
    };
    if (existed)
        *existed = false;
    const std::string blockPosix = blockName(name);
    const std::string semPosix = semaphoreName(name);
    std::unique_ptr<NamedEvent> ev(new NamedEvent);
    ev->d->name = std::string(name);

    int fd = -1;
    // At most two rounds: the first may remove a block that could not be opened, the second
    // creates it anew or gives up. An untrusted block is left in place.
    for (int attempt = 0; fd < 0; ++attempt) {
        fd = ::shm_open(blockPosix.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, detail::kObjectMode);
        if (fd >= 0)
            break;
        if (errno != EEXIST)
            return failed("create");
        bool untrusted = false;
        if (auto existing = openChecked(name, &untrusted, error)) { // the existing event keeps its kind and state
            if (existed)
                *existed = true;
            return existing;
        }
        if (attempt > 0 || untrusted)
            return nullptr;
        // A block that never became valid: its creator died half-way.
        ::shm_unlink(blockPosix.c_str());
    }
    // The umask may have narrowed the mode given to shm_open, so it is set again. ftruncate fills
    // the block with zeros, so the magic cannot match before it is stored.
    if (!setSiteMode(fd, detail::kObjectMode) || ::ftruncate(fd, sizeof(Block)) != 0) {
        const int err = errno;
        ::close(fd);
        ::shm_unlink(blockPosix.c_str());
        errno = err;
        return failed("size");
    }
    Block* block = mapBlock(fd);
    ::close(fd);
    if (!block) {
        const int err = errno;
        ::shm_unlink(blockPosix.c_str());
        errno = err;
        return failed("map");
    }
    ev->d->block = block;
    ev->d->reset = reset;
    block->mode = reset == Reset::Manual ? 1 : 0;
    block->flag.store(initiallySet ? 1 : 0);
    if (reset == Reset::Auto) {
        // Nobody can hold a semaphore of this name legitimately while the block
        // did not exist: whatever is there was left by a crash.
        ::sem_unlink(semPosix.c_str());
        // The count is the signal itself: 1 for an event that starts set, 0 otherwise.
        ev->d->sem = ::sem_open(semPosix.c_str(), O_CREAT | O_EXCL, detail::kObjectMode, initiallySet ? 1u : 0u);
        if (ev->d->sem == SEM_FAILED) {
            const int err = errno;
            ::shm_unlink(blockPosix.c_str());
            errno = err;
            return failed("create the semaphore of");
        }
        setSiteMode(semaphorePath(semPosix), detail::kObjectMode); // whatever the umask
    }
    // Must come after everything else: openers go on as soon as they see it, and then expect a
    // valid mode and an existing semaphore.
    block->magic.store(kMagic, std::memory_order_release);
    return ev;
}

std::unique_ptr<NamedEvent> NamedEvent::open(std::string_view name, std::string* error)
{
    bool untrusted = false;
    return openChecked(name, &untrusted, error);
}

// Sets *untrusted on a refusal but does not clear it, so callers start it at false. On an early
// return the destructor of ev unmaps the block.
std::unique_ptr<NamedEvent> NamedEvent::openChecked(std::string_view name, bool* untrusted, std::string* error)
{
    Block* block = openExistingBlock(blockName(name), name, untrusted, error);
    if (!block)
        return nullptr;
    std::unique_ptr<NamedEvent> ev(new NamedEvent);
    ev->d->name = std::string(name);
    ev->d->block = block;
    ev->d->reset = block->mode == 1 ? Reset::Manual : Reset::Auto;
    if (ev->d->reset == Reset::Auto) {
        const std::string semPosix = semaphoreName(name);
        // sem_open yields no descriptor to check, so the semaphore's file is checked by its path.
        if (!detail::trustedObjectPath(semaphorePath(semPosix), "event " + std::string(name), error)) {
            *untrusted = true;
            return nullptr;
        }
        ev->d->sem = ::sem_open(semPosix.c_str(), 0);
        if (ev->d->sem == SEM_FAILED) {
            setError(error, "cannot open event " + std::string(name) + ": " + detail::errnoText(errno));
            return nullptr;
        }
    }
    return ev;
}

void NamedEvent::unlink(std::string_view name)
{
    ::shm_unlink(blockName(name).c_str());
    ::sem_unlink(semaphoreName(name).c_str());
}

void NamedEvent::set()
{
    if (d->reset == Reset::Manual) {
        // Store before wake: a waiter about to sleep then finds the flag changed and does not
        // sleep. INT_MAX wakes every waiter, since a manual-reset event lets all of them through.
        d->block->flag.store(1);
        futex(&d->block->flag, FUTEX_WAKE, INT_MAX, nullptr);
        return;
    }
    // At most one pending signal: setting a set event changes nothing. Two
    // setters racing may both post; the surplus is taken back at once.
    int value = 0;
    if (::sem_getvalue(d->sem, &value) == 0 && value == 0)
        ::sem_post(d->sem);
    while (::sem_getvalue(d->sem, &value) == 0 && value > 1)
        ::sem_trywait(d->sem);
}

void NamedEvent::reset()
{
    if (d->reset == Reset::Manual) {
        d->block->flag.store(0);
        return;
    }
    while (::sem_trywait(d->sem) == 0) {
    }
}

// A negative timeout waits for ever and zero only polls. Success takes the signal of an auto-reset
// event but leaves a manual-reset one set.
bool NamedEvent::wait(milliseconds timeout)
{
    const bool forever = timeout.count() < 0;
    // Fixed once on the steady clock, so interrupted or spurious wake-ups do not lengthen the
    // wait.
    const auto deadline = steady_clock::now() + (forever ? milliseconds(0) : timeout);

    if (d->reset == Reset::Auto) {
        if (timeout.count() == 0)
            return ::sem_trywait(d->sem) == 0;
        for (;;) {
            int rc;
            if (forever) {
                rc = ::sem_wait(d->sem);
            } else {
                timespec abs{};
                ::clock_gettime(CLOCK_MONOTONIC, &abs);
                const auto left = duration_cast<nanoseconds>(deadline - steady_clock::now());
                const timespec rel = toTimespec(left.count() > 0 ? left : nanoseconds(0));
                abs.tv_sec += rel.tv_sec;
                abs.tv_nsec += rel.tv_nsec;
                // Carries into the seconds: 700000000 + 600000000 is 1300000000, which becomes
                // 300000000 and one second more.
                if (abs.tv_nsec >= 1000000000) {
                    abs.tv_nsec -= 1000000000;
                    ++abs.tv_sec;
                }
                rc = ::sem_clockwait(d->sem, CLOCK_MONOTONIC, &abs);
            }
            if (rc == 0)
                return true;
            // A signal handler interrupting the wait is no result, so it tries again with the time
            // left; a time-out ends here.
            if (errno != EINTR)
                return false;
        }
    }

    for (;;) {
        // Looked at before the clock, so a zero timeout still reports a set event.
        if (d->block->flag.load() != 0)
            return true;
        if (forever) {
            // The kernel sleeps only while the flag is still 0, so a set() between the load above
            // and this call is not missed.
            futex(&d->block->flag, FUTEX_WAIT, 0, nullptr);
            continue;
        }
        const auto left = duration_cast<nanoseconds>(deadline - steady_clock::now());
        if (left.count() <= 0)
            return false;
        const timespec rel = toTimespec(left);
        futex(&d->block->flag, FUTEX_WAIT, 0, &rel); // returns on wake, change, signal or time-out
    }
}

// A snapshot that takes no signal; another process may change the state before the caller acts on
// it.
bool NamedEvent::isSet() const
{
    if (d->reset == Reset::Manual)
        return d->block->flag.load() != 0;
    int value = 0;
    return ::sem_getvalue(d->sem, &value) == 0 && value > 0;
}

const std::string& NamedEvent::name() const { return d->name; }
NamedEvent::Reset NamedEvent::resetMode() const { return d->reset; }

} // namespace mrv::platform
