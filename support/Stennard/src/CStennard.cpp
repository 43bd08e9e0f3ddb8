#include "CStennard.h"

#include "mrv/platform/LogText.h"
#include "mrv/platform/FileShareLock.h"
#include "mrv/platform/Registry.h"
#include "mrv/platform/SiteFiles.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/uio.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace mrv::stennard {

namespace {

constexpr std::size_t kMaxPathBytes = 259;
constexpr auto kRoomWaitSlice = std::chrono::milliseconds(5000);

// Diagnostic lines go to the system's debug log only.
void debugOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));
void debugOutput(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n < 0)
        return;
    // Paths come from callers: their control characters are shown, not written.
    std::string_view line(text, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof text - 1));
    if (!line.empty() && line.back() == '\n')
        line.remove_suffix(1);
    syslog(LOG_DEBUG, "%s", mrv::platform::escapeControls(line).c_str());
}

// A run of pending bytes: copied into the lazy buffer, or the caller's own
// bytes, which `hold` keeps alive and unchanged until they are written.
struct Piece {
    const char* data;
    std::size_t size;
    std::shared_ptr<const void> hold;
};

// Writes the pieces one after the other at `offset` with as few pwritev calls
// as the iovec limit allows, retrying short writes; 0 or errno.
int writePiecesAt(int fd, const std::vector<Piece>& pieces, off_t offset)
{
    constexpr std::size_t kMaxIov = 1024; // IOV_MAX on Linux
    iovec iov[kMaxIov];
    std::size_t first = 0, skip = 0; // pieces[first] is written up to `skip`
    while (first < pieces.size()) {
        std::size_t n = 0;
        for (std::size_t j = first; j < pieces.size() && n < kMaxIov; ++j, ++n) {
            const std::size_t from = j == first ? skip : 0;
            iov[n].iov_base = const_cast<char*>(pieces[j].data + from);
            iov[n].iov_len = pieces[j].size - from;
        }
        const ssize_t w = ::pwritev(fd, iov, static_cast<int>(n), offset);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (w == 0)
            return EIO;
        offset += w;
        for (auto left = static_cast<std::size_t>(w); left > 0;) {
            const std::size_t rest = pieces[first].size - skip;
            if (left < rest) {
                skip += left;
                break;
            }
            left -= rest;
            ++first;
            skip = 0;
        }
    }
    return 0;
}

// A file that the shared writer threads put on disk. The pool's fields are
// guarded by the pool's mutex.
struct LazyFile {
    virtual ~LazyFile() = default;
    // Writes what is pending (called by one pool thread at a time).
    virtual void serve() = 0;
    std::chrono::milliseconds timeout{5000};
    std::chrono::steady_clock::time_point due; // written out by then at the latest
    // While young (attached less than a timeout ago), written out at least
    // every `early` (0: only the timeout).
    std::chrono::milliseconds early{0};
    std::chrono::steady_clock::time_point youngUntil;
    std::chrono::steady_clock::time_point nextDue(std::chrono::steady_clock::time_point now) const
    {
        const bool young = early.count() > 0 && now < youngUntil;
        return now + (young ? std::min(early, timeout) : timeout);
    }
    bool queued = false;  // in the ready queue
    bool serving = false; // a pool thread is in serve()
    bool again = false;   // asked for while being served: queued once that ends
    bool urgent = false;  // a caller waits for room: served before the others
    bool closing = false; // no longer served
};

// Writer threads shared by every lazily written file of the process, as many
// as there are processors: files ready for writing wait in one queue (a file
// whose caller waits for room goes first) instead of each having a thread of
// its own, so that many recordings do not crowd the processors with writer
// threads that take turns in the middle of their writes.
class WriterPool {
public:
    static WriterPool& instance()
    {
        WriterPool* p = current.load(std::memory_order_acquire);
        if (p)
            return *p;
        static std::once_flag forkHandler;
        std::call_once(forkHandler, [] { pthread_atfork(nullptr, nullptr, &WriterPool::afterFork); });
        auto* fresh = new WriterPool;
        if (current.compare_exchange_strong(p, fresh, std::memory_order_acq_rel))
            return *fresh;
        delete fresh;
        return *p;
    }

    // Starts timing the file (its first write-out is due a timeout from now).
    void attach(LazyFile* f)
    {
        std::lock_guard lk(m);
        f->queued = f->serving = f->again = f->urgent = f->closing = false;
        const auto now = std::chrono::steady_clock::now();
        f->early = std::chrono::milliseconds(0);
        f->youngUntil = now + f->timeout;
        f->due = now + f->timeout;
        files.push_back(f);
        wakeOne(); // someone has to time it, and an idle thread may need an earlier wake-up
    }

    // After this no pool thread touches the file or will.
    void detach(LazyFile* f)
    {
        std::unique_lock lk(m);
        f->closing = true;
        if (f->queued)
            ready.erase(std::find(ready.begin(), ready.end(), f));
        f->queued = false;
        files.erase(std::remove(files.begin(), files.end(), f), files.end());
        released.wait(lk, [f] { return !f->serving; });
    }

    // Writes the file out at least every `interval` while it is young.
    void writeEarly(LazyFile* f, std::chrono::milliseconds interval)
    {
        std::lock_guard lk(m);
        if (f->closing)
            return;
        f->early = interval;
        f->due = std::min(f->due, f->nextDue(std::chrono::steady_clock::now()));
        if (idle > 0)
            work.notify_all(); // a thread asleep until a later time looks again
        else
            wakeOne();
    }

    // Asks for the file to be written out: at the back of the queue, or at
    // the front when a caller waits for room.
    void request(LazyFile* f, bool waiting)
    {
        std::lock_guard lk(m);
        if (f->closing)
            return;
        if (f->serving) {
            f->again = true;
            f->urgent = f->urgent || waiting;
            return;
        }
        if (f->queued) {
            if (waiting && ready.front() != f) {
                ready.erase(std::find(ready.begin(), ready.end(), f));
                ready.push_front(f);
            }
            return;
        }
        f->queued = true;
        if (waiting)
            ready.push_front(f);
        else
            ready.push_back(f);
        wakeOne();
    }

private:
    WriterPool() : limit(std::max(2u, std::thread::hardware_concurrency())) {}

    static void afterFork()
    {
        // The child has none of the parent's threads: it starts a pool of its
        // own (the parent's stays reachable, as it was).
        abandoned = current.exchange(nullptr);
    }

    void wakeOne()
    {
        if (idle > 0)
            work.notify_one();
        else if (threads < limit) {
            ++threads;
            std::thread([this] { run(); }).detach();
        }
    }

    void run()
    {
        std::unique_lock lk(m);
        for (;;) {
            if (ready.empty()) {
                // Files whose timeout has passed are written out as they are.
                const auto now = std::chrono::steady_clock::now();
                auto next = std::chrono::steady_clock::time_point::max();
                for (LazyFile* f : files) {
                    if (f->queued || f->serving)
                        continue;
                    if (f->due <= now) {
                        f->queued = true;
                        ready.push_back(f);
                    } else {
                        next = std::min(next, f->due);
                    }
                }
                if (ready.empty()) {
                    ++idle;
                    if (next == std::chrono::steady_clock::time_point::max())
                        work.wait(lk);
                    else
                        work.wait_until(lk, next);
                    --idle;
                    continue;
                }
            }
            LazyFile* f = ready.front();
            ready.pop_front();
            f->queued = false;
            f->serving = true;
            lk.unlock();
            f->serve();
            lk.lock();
            f->serving = false;
            f->due = f->nextDue(std::chrono::steady_clock::now());
            if (f->again && !f->closing) {
                f->queued = true;
                if (f->urgent)
                    ready.push_front(f);
                else
                    ready.push_back(f);
            }
            f->again = f->urgent = false;
            released.notify_all();
        }
    }

    static inline std::atomic<WriterPool*> current{nullptr};
    static inline WriterPool* abandoned = nullptr;

    std::mutex m;
    std::condition_variable work;     // a file is ready, or a timeout may have passed
    std::condition_variable released; // a pool thread has left serve()
    std::deque<LazyFile*> ready;
    std::vector<LazyFile*> files; // every attached file, for their timeouts
    const unsigned limit;
    unsigned threads = 0, idle = 0;
};

} // namespace

struct CStennard::Impl : LazyFile {
    Impl() = default; // settings from the registry when first needed
    explicit Impl(const StennardSettings& s) : settings(s), settingsKnown(true)
    {
        settings.LazyWriteSize = std::min(settings.LazyWriteSize, kMaxLazyWriteSize);
    }

    // Only lazy writing uses the settings: a file opened for reading never
    // asks the registry (three reads of its file per object otherwise).
    StennardSettings settings;
    bool settingsKnown = false;
    const StennardSettings& knownSettings()
    {
        if (!settingsKnown) {
            settings = StennardSettings::fromRegistry(mrv::platform::Registry());
            settings.LazyWriteSize = std::min(settings.LazyWriteSize, kMaxLazyWriteSize);
            settingsKnown = true;
        }
        return settings;
    }

    int fd = -1;
    std::string path;
    std::uint32_t access = 0, shareMode = 0, disposition = 0, flags = 0;
    mrv::platform::FileShareLock shareLock;
    std::atomic<std::int32_t> lastError{0};

    // Lazy writing: everything below is guarded by `lock` while the file is
    // attached to the writer pool.
    bool lazyOpen = false;
    std::mutex lock;
    std::condition_variable room; // a writer thread has taken pending bytes
    bool requested = false;       // the pool was asked to write this file out
    // Two buffers take turns: callers fill one while a writer thread puts
    // the other on disk, so each byte is copied once, into the buffer, and
    // callers wait only for the exchange. Not zero-filled: pages are only
    // touched once data lands in them. Bytes a caller hands over with a hold
    // (writeShared) are not copied at all: their piece points at them.
    std::unique_ptr<char[]> lazyBuffer;
    std::size_t buffered = 0;   // bytes used in lazyBuffer
    std::size_t pending = 0;    // all bytes waiting, copied or held
    std::vector<Piece> pieces;  // the waiting bytes in file order
    // A failed background write ends lazy writing for this file: the error
    // sticks until the file is closed, and later data is refused rather than
    // written behind a gap.
    std::int32_t failedWith = 0;
    // The serving pool thread only (exchanged with lazyBuffer and pieces
    // under the lock), and the closing caller once the file is detached.
    std::unique_ptr<char[]> writeOut;
    std::vector<Piece> writePieces;
    off_t writeOffset = 0;

    void dropPending()
    {
        pieces.clear();
        buffered = 0;
        pending = 0;
    }

    // Appends bytes copied into lazyBuffer (room checked by the caller),
    // joining the piece before when it ends where they start.
    void appendCopy(const char* data, std::size_t size)
    {
        char* at = lazyBuffer.get() + buffered;
        std::memcpy(at, data, size);
        if (!pieces.empty() && !pieces.back().hold && pieces.back().data + pieces.back().size == at)
            pieces.back().size += size;
        else
            pieces.push_back(Piece{at, size, {}});
        buffered += size;
        pending += size;
    }

    // Of the pieces just taken for writing, keeps only the first `block`
    // bytes there and puts the rest back in front of the (empty) pending
    // pieces, copied bytes into the fresh lazyBuffer.
    void keepBackBeyond(std::size_t block)
    {
        std::size_t at = 0, i = 0;
        while (i < writePieces.size() && at + writePieces[i].size <= block)
            at += writePieces[i++].size;
        const std::size_t cut = block - at; // bytes of writePieces[i] that go now
        for (std::size_t j = i; j < writePieces.size(); ++j) {
            const Piece& p = writePieces[j];
            const std::size_t from = j == i ? cut : 0;
            if (p.hold) {
                pieces.push_back(Piece{p.data + from, p.size - from, p.hold});
                pending += p.size - from;
            } else {
                appendCopy(p.data + from, p.size - from);
            }
        }
        if (i < writePieces.size() && cut > 0)
            writePieces[i++].size = cut;
        writePieces.erase(writePieces.begin() + static_cast<std::ptrdiff_t>(i), writePieces.end());
    }


    bool lazy() const { return lazyOpen; }

    // Pool thread: puts what is pending on disk.
    void serve() override
    {
        std::unique_lock lk(lock);
        requested = false;
        if (pending == 0 || failedWith != 0) {
            dropPending(); // after a failure nothing more can be written in order
            room.notify_all();
            if (failedWith == 0)
                lastError = 0;
            return;
        }
        std::size_t block = pending;
        const std::size_t size = settings.LazyWriteSize;
        if (settings.LazyWriteAlwaysWriteSizeMultiples != 0 && size != 0 && pending > size)
            block = pending - pending % size;
        if (!writeOut)
            writeOut.reset(new char[kLazyBufferSize]);
        lazyBuffer.swap(writeOut);
        writePieces.swap(pieces);
        const std::size_t taken = pending;
        dropPending();
        // What stays behind a whole multiple goes first into the fresh buffer.
        if (block < taken)
            keepBackBeyond(block);
        room.notify_all();
        lk.unlock();

        const int err = writePiecesAt(fd, writePieces, writeOffset);
        if (err == 0)
            writeOffset += static_cast<off_t>(block);
        writePieces.clear(); // callers' bytes released outside the lock

        lk.lock();
        if (err != 0) {
            failedWith = windowsError(err, path);
            debugOutput("Background write of %zu bytes to %s failed: %s\n", block, path.c_str(),
                        std::strerror(err));
            room.notify_all();
        }
        lastError = failedWith;
        // What gathered meanwhile goes next if it is enough already.
        if (failedWith == 0 && pending >= settings.LazyWriteSize) {
            requested = true;
            WriterPool::instance().request(this, false);
        }
    }

    // Closing caller: takes the file from the pool and writes out what is
    // still pending itself.
    void finishLazy()
    {
        if (!lazyOpen)
            return;
        WriterPool::instance().detach(this);
        lazyOpen = false;
        requested = false;
        if (failedWith != 0 || pending == 0)
            return;
        const int err = writePiecesAt(fd, pieces, writeOffset);
        if (err == 0)
            writeOffset += static_cast<off_t>(pending);
        else {
            failedWith = windowsError(err, path);
            debugOutput("Background write of %zu bytes to %s failed: %s\n", pending, path.c_str(),
                        std::strerror(err));
        }
        dropPending();
    }

    std::int32_t close()
    {
        if (fd < 0) {
            lastError = 0;
            return 0;
        }
        finishLazy();
        const std::int32_t backgroundError = failedWith;
        failedWith = 0;
        dropPending();
        shareLock.release();
        const int rc = ::close(fd);
        const int err = errno;
        fd = -1;
        if (backgroundError != 0) {
            lastError = backgroundError;
            return 0;
        }
        if (rc != 0 && err != EINTR) {
            lastError = windowsError(err, path);
            return 0;
        }
        lastError = 0;
        return 1;
    }

    std::int32_t fail(std::int32_t error)
    {
        lastError = error;
        return -1;
    }

    std::int32_t open(const std::string& name, std::uint32_t desiredAccess, std::uint32_t share,
                      std::uint32_t creation, std::uint32_t flagsAndAttributes)
    {
        close();
        if (name.empty())
            return fail(ERROR_PATH_NOT_FOUND);
        if (name.size() > kMaxPathBytes)
            return fail(ERROR_FILENAME_EXCED_RANGE);
        dropPending();
        path = name;
        access = desiredAccess;
        shareMode = share;
        disposition = creation;
        flags = flagsAndAttributes;
        const bool wantLazy = (flagsAndAttributes & FILE_FLAG_OVERLAPPED) != 0;
        // Lazy files get no flags at all: the writer threads do the waiting.
        const std::uint32_t platformFlags = wantLazy ? 0 : flagsAndAttributes;

        const bool canRead = desiredAccess & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA);
        const bool canWrite = desiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
        int oflags = O_CLOEXEC;
        oflags |= canWrite ? (canRead ? O_RDWR : O_WRONLY) : O_RDONLY;
        bool truncate = false;
        switch (creation) {
        case CREATE_NEW: oflags |= O_CREAT | O_EXCL; break;
        case CREATE_ALWAYS: oflags |= O_CREAT; truncate = true; break;
        case OPEN_EXISTING: break;
        case OPEN_ALWAYS: oflags |= O_CREAT; break;
        case TRUNCATE_EXISTING:
            if (!canWrite)
                return fail(ERROR_INVALID_PARAMETER);
            truncate = true;
            break;
        default:
            return fail(ERROR_INVALID_PARAMETER);
        }
        // Truncation waits until the share lock is held, so that an open
        // refused for sharing leaves the other holder's data alone; without
        // write access only open() itself can truncate.
        if (truncate && !canWrite)
            oflags |= O_TRUNC;
        if (!wantLazy && (platformFlags & FILE_FLAG_WRITE_THROUGH))
            oflags |= O_DSYNC;

        // A file made here is a site file (recordings and their sets):
        // the suite's mode and group whatever the umask.
        int newFd;
        do
            newFd = (oflags & O_CREAT) ? mrv::platform::openSiteFile(name, (oflags & ~O_CREAT) | O_NOFOLLOW,
                                                                           mrv::platform::kSiteFileMode, nullptr,
                                                                           mrv::platform::SiteFileOwners::Group)
                                       : ::open(name.c_str(), oflags | O_NOFOLLOW | O_NONBLOCK);
        while (newFd < 0 && errno == EINTR);
        // A pipe put under a recording's name in a folder every member may
        // change must not hold the reader for good: the open does not wait
        // for its other end (no reader: ENXIO), and a pipe is refused.
        if (newFd < 0)
            return fail(errno == ENXIO ? ERROR_ACCESS_DENIED : windowsError(errno, name));
        struct stat st {};
        if (::fstat(newFd, &st) == 0 && (S_ISDIR(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode))) {
            ::close(newFd);
            return fail(ERROR_ACCESS_DENIED); // folders and pipes are not opened as files
        }
        if (!(oflags & O_CREAT))
            ::fcntl(newFd, F_SETFL, ::fcntl(newFd, F_GETFL) & ~O_NONBLOCK);
        using Mode = mrv::platform::FileShareLock::Mode;
        if (!shareLock.acquire(newFd, share == 0 ? Mode::Exclusive : Mode::Shared)) {
            ::close(newFd);
            return fail(ERROR_SHARING_VIOLATION);
        }
        if (truncate && canWrite && ::ftruncate(newFd, 0) != 0 && S_ISREG(st.st_mode)) {
            const int err = errno;
            shareLock.release();
            ::close(newFd);
            return fail(windowsError(err, name));
        }
        fd = newFd;
        if (wantLazy) {
            knownSettings();
            writeOffset = 0;
            failedWith = 0;
            lazyOpen = true;
            timeout = std::chrono::milliseconds(std::max<std::uint32_t>(settings.LazyWriteTimeout, 1));
            WriterPool::instance().attach(this);
        }
        lastError = 0;
        return fd;
    }

    // Copies the bytes into the lazy buffer, or with a hold queues them as
    // they are. Either way at most 2 MiB wait at a time: a caller waits for
    // a writer thread to take what is pending.
    std::int32_t writeLazy(const void* buff, std::int32_t count, std::shared_ptr<const void> hold = {})
    {
        if (count > kLazyBufferSize) {
            debugOutput("Write buffer too big %d\n", count);
            return -1;
        }
        std::unique_lock lk(lock);
        if (!lazyBuffer)
            lazyBuffer.reset(new char[kLazyBufferSize]);
        while (failedWith == 0 && kLazyBufferSize - pending < static_cast<std::size_t>(count)) {
            requested = true;
            WriterPool::instance().request(this, true);
            room.wait_for(lk, kRoomWaitSlice);
        }
        if (failedWith != 0) {
            debugOutput("Error %d received during write\n", failedWith);
            lastError = failedWith;
            return 0;
        }
        if (count == 0)
            return 0;
        if (hold) {
            pieces.push_back(Piece{static_cast<const char*>(buff), static_cast<std::size_t>(count), std::move(hold)});
            pending += static_cast<std::size_t>(count);
        } else {
            appendCopy(static_cast<const char*>(buff), static_cast<std::size_t>(count));
        }
        if (pending >= settings.LazyWriteSize && !requested) {
            requested = true;
            WriterPool::instance().request(this, false);
        }
        return count;
    }

    std::int32_t writeEarly(std::uint32_t intervalMs)
    {
        std::lock_guard lk(lock);
        if (failedWith != 0) {
            lastError = failedWith;
            return 0;
        }
        if (lazyOpen)
            WriterPool::instance().writeEarly(this, std::chrono::milliseconds(intervalMs));
        return 1;
    }

    std::int32_t writeSoon()
    {
        std::lock_guard lk(lock);
        if (failedWith != 0) {
            lastError = failedWith;
            return 0;
        }
        if (lazyOpen && pending > 0 && !requested) {
            requested = true;
            WriterPool::instance().request(this, false);
        }
        return 1;
    }

    // Reads at the file pointer (offset -1, moving it) or at `offset`; non-zero
    // on success, fewer bytes than asked at the end of the file.
    std::int32_t read(void* buff, std::int32_t count, std::int64_t offset, std::int32_t& got)
    {
        if (fd < 0) {
            lastError = ERROR_INVALID_HANDLE;
            return 0;
        }
        if (count < 0 || (!buff && count > 0)) {
            lastError = ERROR_INVALID_PARAMETER;
            return 0;
        }
        auto* p = static_cast<char*>(buff);
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(count)) {
            const std::size_t want = static_cast<std::size_t>(count) - done;
            const ssize_t n = offset < 0 ? ::read(fd, p + done, want)
                                         : ::pread(fd, p + done, want, static_cast<off_t>(offset) + static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                lastError = windowsError(errno, path);
                got = static_cast<std::int32_t>(done);
                return 0;
            }
            if (n == 0)
                break; // end of file
            done += static_cast<std::size_t>(n);
        }
        got = static_cast<std::int32_t>(done);
        lastError = 0;
        return 1;
    }

    std::int32_t writeDirect(const void* buff, std::int32_t count, std::int32_t& written)
    {
        const auto* p = static_cast<const char*>(buff);
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(count)) {
            const ssize_t n = ::write(fd, p + done, static_cast<std::size_t>(count) - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                written = static_cast<std::int32_t>(done);
                lastError = windowsError(n < 0 ? errno : EIO, path);
                return 0;
            }
            done += static_cast<std::size_t>(n);
        }
        written = count;
        lastError = 0;
        return 1;
    }
};

CStennard::CStennard() : d(std::make_unique<Impl>()) {}

CStennard::CStennard(const StennardSettings& settings) : d(std::make_unique<Impl>(settings)) {}

CStennard::~CStennard()
{
    d->close();
}

const StennardSettings& CStennard::settings() const
{
    return d->knownSettings();
}

std::int32_t CStennard::MRVCreateFile(const std::string& FileName, std::uint32_t DesiredAccess,
                                      std::uint32_t ShareMode, std::uint32_t CreationDisposition,
                                      std::uint32_t FlagsAndAttributes)
{
    return d->open(FileName, DesiredAccess, ShareMode, CreationDisposition, FlagsAndAttributes);
}

std::int32_t CStennard::MRVCloseHandle()
{
    return d->close();
}

std::int32_t CStennard::MRVReadFile(void* Buff, std::int32_t NumberOfBytesToRead, std::int32_t& NumberOfBytesRead)
{
    return d->read(Buff, NumberOfBytesToRead, -1, NumberOfBytesRead);
}

std::int32_t CStennard::MRVReadFileAt(void* Buff, std::int32_t NumberOfBytesToRead, std::int64_t Offset,
                                     std::int32_t& NumberOfBytesRead)
{
    if (Offset < 0) {
        d->lastError = d->fd < 0 ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER;
        return 0;
    }
    return d->read(Buff, NumberOfBytesToRead, Offset, NumberOfBytesRead);
}

std::int32_t CStennard::MRVWriteFile(const void* Buff, std::int32_t NumberOfBytesToWrite,
                                     std::int32_t& NumberOfBytesWritten)
{
    if (d->fd < 0) {
        d->lastError = ERROR_INVALID_HANDLE;
        return 0;
    }
    if (NumberOfBytesToWrite < 0 || (!Buff && NumberOfBytesToWrite > 0)) {
        d->lastError = ERROR_INVALID_PARAMETER;
        return 0;
    }
    if (d->lazy())
        return d->writeLazy(Buff, NumberOfBytesToWrite);
    return d->writeDirect(Buff, NumberOfBytesToWrite, NumberOfBytesWritten);
}

std::int32_t CStennard::MRVWriteFileShared(std::shared_ptr<const void> KeepAlive, const void* Buff,
                                           std::int32_t NumberOfBytesToWrite, std::int32_t& NumberOfBytesWritten)
{
    if (!d->lazy() || !KeepAlive || d->fd < 0 || NumberOfBytesToWrite < 0 || !Buff)
        return MRVWriteFile(Buff, NumberOfBytesToWrite, NumberOfBytesWritten);
    return d->writeLazy(Buff, NumberOfBytesToWrite, std::move(KeepAlive));
}

std::int32_t CStennard::MRVWriteSoon()
{
    if (d->fd < 0) {
        d->lastError = ERROR_INVALID_HANDLE;
        return 0;
    }
    return d->writeSoon();
}

std::int32_t CStennard::MRVWriteEarly(std::uint32_t IntervalMs)
{
    if (d->fd < 0) {
        d->lastError = ERROR_INVALID_HANDLE;
        return 0;
    }
    return d->writeEarly(IntervalMs);
}

std::int32_t CStennard::MRVSetFilePointer(std::int32_t DistanceToMove, std::int32_t MoveMethod)
{
    if (d->fd < 0) {
        d->lastError = ERROR_INVALID_HANDLE;
        return -1;
    }
    int whence;
    switch (MoveMethod) {
    case FILE_BEGIN: whence = SEEK_SET; break;
    case FILE_CURRENT: whence = SEEK_CUR; break;
    case FILE_END: whence = SEEK_END; break;
    default: d->lastError = ERROR_INVALID_PARAMETER; return -1;
    }
    const off_t pos = ::lseek(d->fd, DistanceToMove, whence);
    if (pos < 0) {
        d->lastError = errno == EINVAL ? ERROR_NEGATIVE_SEEK : windowsError(errno, d->path);
        return -1;
    }
    d->lastError = 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(pos));
}

std::int32_t CStennard::MRVGetFileSize()
{
    if (d->fd < 0) {
        d->lastError = ERROR_INVALID_HANDLE;
        return -1;
    }
    struct stat st {};
    if (::fstat(d->fd, &st) != 0) {
        d->lastError = windowsError(errno, d->path);
        return -1;
    }
    d->lastError = 0;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(st.st_size));
}

std::int32_t CStennard::LastError() const
{
    return d->lastError;
}

} // namespace mrv::stennard
