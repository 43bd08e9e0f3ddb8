#include "CStennard.h"

#include "mrv/platform/Registry.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using namespace mrv::stennard;

namespace {

constexpr std::uint32_t kReadWrite = GENERIC_READ | GENERIC_WRITE;
constexpr std::uint32_t kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;

// Lazy settings that never wake the writer by time during a test.
StennardSettings slowTimer(std::uint32_t size = 524288, std::uint32_t multiples = 0)
{
    return StennardSettings{60000, size, multiples};
}

std::vector<char> pattern(std::size_t size, std::size_t seed = 0)
{
    std::vector<char> v(size);
    for (std::size_t i = 0; i < size; ++i)
        v[i] = static_cast<char>((i + seed) * 131 % 251);
    return v;
}

std::vector<char> fileBytes(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The writer thread works on its own schedule; wait (generously: 30 s) until the
// file on disk reaches the size we expect.
bool waitForSize(const fs::path& p, std::uintmax_t size)
{
    for (int i = 0; i < 3000; ++i) {
        std::error_code ec;
        if (fs::file_size(p, ec) == size)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

class Stennard : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = fs::temp_directory_path() /
               ("stennard-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

} // namespace

TEST_F(Stennard, OpenFailuresReportWindowsErrorCodes)
{
    std::ofstream(dir_ / "exists") << "x";
    fs::create_directories(dir_ / "folder");
    // A link put where a section file goes leads nowhere, not to its target.
    fs::create_symlink(dir_ / "exists", dir_ / "link");
    // A pipe a member put where a recording's file goes holds no reader.
    ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0660), 0);
    const struct {
        const char* name;
        std::string path;
        std::uint32_t access, disposition;
        std::int32_t error;
    } cases[] = {
        {"missing file", (dir_ / "none").string(), GENERIC_READ, OPEN_EXISTING, ERROR_FILE_NOT_FOUND},
        {"missing folder", (dir_ / "no" / "file").string(), GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"create new over existing", (dir_ / "exists").string(), GENERIC_WRITE, CREATE_NEW, ERROR_FILE_EXISTS},
        {"folder", (dir_ / "folder").string(), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"truncate without write access", (dir_ / "exists").string(), GENERIC_READ, TRUNCATE_EXISTING,
         ERROR_INVALID_PARAMETER},
        {"unknown disposition", (dir_ / "exists").string(), GENERIC_READ, 0, ERROR_INVALID_PARAMETER},
        {"empty name", "", GENERIC_READ, OPEN_EXISTING, ERROR_PATH_NOT_FOUND},
        {"link written", (dir_ / "link").string(), GENERIC_WRITE, CREATE_ALWAYS, ERROR_CANT_RESOLVE_FILENAME},
        {"link read", (dir_ / "link").string(), GENERIC_READ, OPEN_EXISTING, ERROR_CANT_RESOLVE_FILENAME},
        {"pipe read and written", (dir_ / "pipe").string(), kReadWrite, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"pipe read", (dir_ / "pipe").string(), GENERIC_READ, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"pipe written", (dir_ / "pipe").string(), GENERIC_WRITE, OPEN_EXISTING, ERROR_ACCESS_DENIED},
        {"name over 259 bytes", (dir_ / std::string(260, 'a')).string(), GENERIC_WRITE, CREATE_ALWAYS,
         ERROR_FILENAME_EXCED_RANGE},
    };
    for (const auto& c : cases) {
        CStennard f(slowTimer());
        EXPECT_EQ(f.MRVCreateFile(c.path, c.access, kShareAll, c.disposition, FILE_FLAG_OVERLAPPED), -1) << c.name;
        EXPECT_EQ(f.LastError(), c.error) << c.name;
        EXPECT_EQ(f.MRVCloseHandle(), 0) << c.name; // no writer thread was started, nothing is open
    }
    EXPECT_EQ(fileBytes(dir_ / "exists"), std::vector<char>{'x'});
}

TEST_F(Stennard, WithoutAFileEveryCallFailsQuietly)
{
    CStennard f(slowTimer());
    char buf[4];
    std::int32_t n = 77;
    EXPECT_EQ(f.MRVReadFile(buf, 4, n), 0);
    EXPECT_EQ(f.MRVWriteFile(buf, 4, n), 0);
    EXPECT_EQ(f.MRVSetFilePointer(0, FILE_BEGIN), -1);
    EXPECT_EQ(f.MRVGetFileSize(), -1);
    EXPECT_EQ(f.LastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(f.MRVCloseHandle(), 0);
    EXPECT_EQ(f.LastError(), 0);
}

TEST_F(Stennard, DirectReadWriteSeek)
{
    const fs::path p = dir_ / "direct.bin";
    CStennard f(slowTimer());
    ASSERT_GE(f.MRVCreateFile(p.string(), kReadWrite, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL), 0);
    const auto data = pattern(1000);
    std::int32_t written = 0;
    EXPECT_NE(f.MRVWriteFile(data.data(), 1000, written), 0);
    EXPECT_EQ(written, 1000);
    EXPECT_EQ(f.MRVGetFileSize(), 1000); // direct writes are on disk at once
    EXPECT_EQ(f.MRVSetFilePointer(-10, FILE_END), 990);
    EXPECT_EQ(f.MRVSetFilePointer(-1000, FILE_CURRENT), -1);
    EXPECT_EQ(f.LastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(f.MRVSetFilePointer(500, FILE_BEGIN), 500);
    std::vector<char> back(600);
    std::int32_t read = 0;
    EXPECT_NE(f.MRVReadFile(back.data(), 600, read), 0);
    EXPECT_EQ(read, 500); // end of file
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 500, data.begin() + 500));
    EXPECT_NE(f.MRVCloseHandle(), 0);

    // CREATE_ALWAYS empties an existing file, OPEN_ALWAYS keeps it.
    ASSERT_GE(f.MRVCreateFile(p.string(), kReadWrite, 0, OPEN_ALWAYS, 0), 0);
    EXPECT_EQ(f.MRVGetFileSize(), 1000);
    ASSERT_GE(f.MRVCreateFile(p.string(), kReadWrite, 0, CREATE_ALWAYS, 0), 0);
    EXPECT_EQ(f.MRVGetFileSize(), 0);
    EXPECT_NE(f.MRVCloseHandle(), 0);
}

// Recordings are the site's: whatever the writer's umask, a file made here
// is for the suite's user and group, and an existing one keeps its mode.
TEST_F(Stennard, AFileMadeTakesTheSuitesModeWhateverTheUmask)
{
    const struct {
        const char* name;
        std::uint32_t creation;
        mode_t mask;
    } cases[] = {{"new", CREATE_NEW, 022}, {"always", CREATE_ALWAYS, 077}, {"open always", OPEN_ALWAYS, 0}};
    for (const auto& c : cases) {
        const fs::path p = dir_ / c.name;
        CStennard f(slowTimer());
        const mode_t old = ::umask(c.mask);
        const bool made = f.MRVCreateFile(p.string(), GENERIC_WRITE, 0, c.creation, 0) >= 0;
        ::umask(old);
        ASSERT_TRUE(made) << c.name;
        f.MRVCloseHandle();
        struct stat st{};
        ASSERT_EQ(::stat(p.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0660u) << c.name;
    }
    ::chmod((dir_ / "new").c_str(), 0640);
    CStennard again(slowTimer());
    ASSERT_GE(again.MRVCreateFile((dir_ / "new").string(), GENERIC_WRITE, 0, OPEN_ALWAYS, 0), 0);
    again.MRVCloseHandle();
    struct stat st{};
    ASSERT_EQ(::stat((dir_ / "new").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(Stennard, ShareModeZeroOpensWithNoSharing)
{
    const fs::path p = dir_ / "shared.bin";
    std::ofstream(p) << "keep me";
    CStennard reader1(slowTimer()), reader2(slowTimer()), writer(slowTimer());
    ASSERT_GE(reader1.MRVCreateFile(p.string(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0), 0);
    ASSERT_GE(reader2.MRVCreateFile(p.string(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0), 0);
    EXPECT_EQ(writer.MRVCreateFile(p.string(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0), -1);
    EXPECT_EQ(writer.LastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(fileBytes(p).size(), 7u); // the refused open did not truncate
    reader1.MRVCloseHandle();
    reader2.MRVCloseHandle();
    EXPECT_GE(writer.MRVCreateFile(p.string(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0), 0);
    EXPECT_EQ(reader1.MRVCreateFile(p.string(), GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, 0), -1);
    EXPECT_EQ(reader1.LastError(), ERROR_SHARING_VIOLATION);
}

TEST_F(Stennard, LazyWritesGatherUntilTheSizeThenReachDiskInOrder)
{
    const fs::path p = dir_ / "lazy.bin";
    CStennard f(slowTimer());
    ASSERT_GE(f.MRVCreateFile(p.string(), kReadWrite, FILE_SHARE_READ, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED), 0);
    const auto data = pattern(1000000);
    std::int32_t unused = -5;
    for (int i = 0; i < 52; ++i) // 520,000 bytes: below the wake-up size
        ASSERT_EQ(f.MRVWriteFile(data.data() + i * 10000, 10000, unused), 10000);
    EXPECT_EQ(f.MRVGetFileSize(), 0);
    EXPECT_EQ(unused, -5); // not touched in lazy mode
    ASSERT_EQ(f.MRVWriteFile(data.data() + 520000, 10000, unused), 10000);
    ASSERT_TRUE(waitForSize(p, 530000));

    // Reading back what is on disk must not move where later writes go.
    EXPECT_EQ(f.MRVSetFilePointer(100, FILE_BEGIN), 100);
    std::vector<char> head(50);
    std::int32_t read = 0;
    EXPECT_NE(f.MRVReadFile(head.data(), 50, read), 0);
    EXPECT_TRUE(std::equal(head.begin(), head.end(), data.begin() + 100));

    for (int i = 53; i < 100; ++i)
        ASSERT_EQ(f.MRVWriteFile(data.data() + i * 10000, 10000, unused), 10000);
    EXPECT_NE(f.MRVCloseHandle(), 0);
    EXPECT_EQ(fileBytes(p), data);
}

TEST_F(Stennard, WholeMultiplesOfTheSizeUntilTheClose)
{
    const fs::path p = dir_ / "multiples.bin";
    CStennard f(slowTimer(65536, 1));
    ASSERT_GE(f.MRVCreateFile(p.string(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED), 0);
    const auto data = pattern(150000);
    std::int32_t unused = 0;
    ASSERT_EQ(f.MRVWriteFile(data.data(), 150000, unused), 150000);
    ASSERT_TRUE(waitForSize(p, 131072)); // 18,928 bytes kept back
    EXPECT_NE(f.MRVCloseHandle(), 0);
    EXPECT_EQ(fileBytes(p), data);
}

TEST_F(Stennard, BufferLimitAndWaitingForRoom)
{
    const fs::path p = dir_ / "big.bin";
    CStennard f(slowTimer(CStennard::kMaxLazyWriteSize));
    ASSERT_GE(f.MRVCreateFile(p.string(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED), 0);
    const auto data = pattern(3 * 2097152);
    std::int32_t unused = 0;
    EXPECT_EQ(f.MRVWriteFile(data.data(), 2097153, unused), -1);
    // Each full-buffer write has to wait until the writer has taken the last.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(f.MRVWriteFile(data.data() + i * 2097152, 2097152, unused), 2097152);
    EXPECT_NE(f.MRVCloseHandle(), 0);
    EXPECT_EQ(fileBytes(p), data);
}

// Held bytes (written from the caller's memory) and copied bytes interleave
// in file order, more pieces than one pwritev takes, and a block kept back
// for whole multiples may end inside a held piece.
TEST_F(Stennard, HeldAndCopiedBytesReachDiskInOrder)
{
    const struct {
        const char* name;
        std::uint32_t size, multiples;
    } cases[] = {{"everything at once", 524288, 0}, {"whole multiples of 65,536", 65536, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path p = dir_ / "held.bin";
        std::weak_ptr<const void> watch;
        std::vector<char> expected;
        {
            CStennard f(slowTimer(c.size, c.multiples));
            ASSERT_GE(f.MRVCreateFile(p.string(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED), 0);
            std::int32_t unused = 0;
            for (std::size_t i = 0; i < 1500; ++i) {
                // Alternately 7 copied bytes and a held piece of 13..1999 bytes.
                const auto small = pattern(7, i);
                ASSERT_EQ(f.MRVWriteFile(small.data(), 7, unused), 7);
                expected.insert(expected.end(), small.begin(), small.end());
                auto held = std::make_shared<std::vector<char>>(pattern(13 + i * 37 % 1987, i + 1));
                expected.insert(expected.end(), held->begin(), held->end());
                if (i == 0)
                    watch = held;
                ASSERT_EQ(f.MRVWriteFileShared(held, held->data(), static_cast<std::int32_t>(held->size()), unused),
                          static_cast<std::int32_t>(held->size()));
            }
            EXPECT_NE(f.MRVCloseHandle(), 0);
        }
        EXPECT_TRUE(watch.expired()); // the writer let go of the caller's bytes
        EXPECT_EQ(fileBytes(p), expected);
    }
}

namespace {
int threadCount()
{
    int n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}
} // namespace

// Files take turns on the process's writer threads: more files than there
// are threads, written in turn, each reach disk whole and in order; one that
// only its timeout writes out is not starved by the busy ones.
TEST_F(Stennard, ManyFilesShareTheWriterThreads)
{
    const unsigned processors = std::max(2u, std::thread::hardware_concurrency());
    const int busy = static_cast<int>(2 * processors + 3);
    const int before = threadCount();
    CStennard quiet(StennardSettings{20, 524288, 0});
    ASSERT_GE(quiet.MRVCreateFile((dir_ / "quiet").string(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED), 0);
    std::int32_t unused = 0;
    ASSERT_EQ(quiet.MRVWriteFile("quiet", 5, unused), 5);
    std::vector<std::unique_ptr<CStennard>> files;
    std::vector<std::vector<char>> data;
    for (int k = 0; k < busy; ++k) {
        files.push_back(std::make_unique<CStennard>(slowTimer(65536)));
        ASSERT_GE(files.back()->MRVCreateFile((dir_ / ("busy" + std::to_string(k))).string(), GENERIC_WRITE, 0,
                                              CREATE_ALWAYS, FILE_FLAG_OVERLAPPED),
                  0);
        data.push_back(pattern(600000, static_cast<std::size_t>(k)));
    }
    for (int at = 0; at < 600000; at += 10000)
        for (int k = 0; k < busy; ++k)
            ASSERT_EQ(files[static_cast<std::size_t>(k)]->MRVWriteFile(data[static_cast<std::size_t>(k)].data() + at,
                                                                       10000, unused),
                      10000);
    EXPECT_TRUE(waitForSize(dir_ / "quiet", 5));
    EXPECT_LE(threadCount(), before + static_cast<int>(processors)); // not a thread per file
    for (int k = 0; k < busy; ++k) {
        EXPECT_NE(files[static_cast<std::size_t>(k)]->MRVCloseHandle(), 0);
        EXPECT_EQ(fileBytes(dir_ / ("busy" + std::to_string(k))), data[static_cast<std::size_t>(k)]) << k;
    }
    EXPECT_NE(quiet.MRVCloseHandle(), 0);
}

// A child process forked while the writer threads run has none of them: its
// lazy files get threads of their own (a write that waits for room would
// otherwise wait for good).
TEST_F(Stennard, AForkedChildWritesLazilyToo)
{
    CStennard parent(slowTimer(65536));
    ASSERT_GE(parent.MRVCreateFile((dir_ / "parent").string(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED), 0);
    const auto data = pattern(3 * 2097152);
    std::int32_t unused = 0;
    ASSERT_EQ(parent.MRVWriteFile(data.data(), 2097152, unused), 2097152);
    ASSERT_TRUE(waitForSize(dir_ / "parent", 2097152)); // the pool's threads are running
    const fs::path p = dir_ / "child";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(60); // a child left waiting ends rather than hangs the test
        CStennard f(slowTimer(CStennard::kMaxLazyWriteSize));
        bool ok = f.MRVCreateFile(p.string(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED) >= 0;
        for (int i = 0; ok && i < 3; ++i) // each full-buffer write waits for a writer thread
            ok = f.MRVWriteFile(data.data() + i * 2097152, 2097152, unused) == 2097152;
        ok = ok && f.MRVCloseHandle() != 0;
        _exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(fileBytes(p), data);
    EXPECT_NE(parent.MRVCloseHandle(), 0);
}

TEST_F(Stennard, ReadingAtAnOffsetLeavesThePointer)
{
    const fs::path p = dir_ / "at.bin";
    const auto data = pattern(1000);
    std::ofstream(p, std::ios::binary).write(data.data(), 1000);
    CStennard f(slowTimer());
    ASSERT_GE(f.MRVCreateFile(p.string(), GENERIC_READ, kShareAll, OPEN_EXISTING, 0), 0);
    ASSERT_EQ(f.MRVSetFilePointer(10, FILE_BEGIN), 10);
    std::vector<char> got(100);
    std::int32_t read = 0;
    ASSERT_NE(f.MRVReadFileAt(got.data(), 100, 950, read), 0);
    EXPECT_EQ(read, 50); // end of file
    EXPECT_TRUE(std::equal(got.begin(), got.begin() + 50, data.begin() + 950));
    EXPECT_EQ(f.MRVSetFilePointer(0, FILE_CURRENT), 10);
    EXPECT_EQ(f.MRVReadFileAt(got.data(), 1, -1, read), 0);
    EXPECT_EQ(f.LastError(), ERROR_INVALID_PARAMETER);
}

TEST_F(Stennard, OpeningASecondFileWritesOutTheFirst)
{
    CStennard f(slowTimer());
    ASSERT_GE(f.MRVCreateFile((dir_ / "a").string(), GENERIC_WRITE, 0, CREATE_ALWAYS, FILE_FLAG_OVERLAPPED), 0);
    std::int32_t unused = 0;
    ASSERT_EQ(f.MRVWriteFile("first", 5, unused), 5);
    ASSERT_GE(f.MRVCreateFile((dir_ / "b").string(), GENERIC_WRITE, 0, CREATE_ALWAYS, 0), 0);
    EXPECT_EQ(fileBytes(dir_ / "a"), (std::vector<char>{'f', 'i', 'r', 's', 't'}));
}

// /dev/full refuses every write with "no space left".
TEST_F(Stennard, AFailedBackgroundWriteIsReportedNotLost)
{
    const struct {
        const char* name;
        bool waitForWriter; // the writer fails before the next write, or only at the close
    } cases[] = {{"next write reports it", true}, {"close reports it", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CStennard f(StennardSettings{c.waitForWriter ? 10u : 60000u, 524288, 0});
        ASSERT_GE(f.MRVCreateFile("/dev/full", GENERIC_WRITE, kShareAll, OPEN_EXISTING, FILE_FLAG_OVERLAPPED), 0);
        std::int32_t unused = 0;
        ASSERT_EQ(f.MRVWriteFile("frame", 5, unused), 5);
        if (c.waitForWriter) {
            for (int i = 0; i < 3000 && f.LastError() == 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            EXPECT_EQ(f.LastError(), ERROR_DISK_FULL);
            std::this_thread::sleep_for(std::chrono::milliseconds(50)); // idle passes must not clear it
            EXPECT_EQ(f.MRVWriteFile("more", 4, unused), 0);
            EXPECT_EQ(f.MRVWriteFile("more", 4, unused), 0); // it sticks
        }
        EXPECT_EQ(f.MRVCloseHandle(), 0);
        EXPECT_EQ(f.LastError(), ERROR_DISK_FULL);
    }
    CStennard direct(slowTimer());
    ASSERT_GE(direct.MRVCreateFile("/dev/full", GENERIC_WRITE, kShareAll, OPEN_EXISTING, 0), 0);
    std::int32_t written = -1;
    EXPECT_EQ(direct.MRVWriteFile("x", 1, written), 0);
    EXPECT_EQ(direct.LastError(), ERROR_DISK_FULL);
}

TEST_F(Stennard, SettingsComeFromTheMediaKey)
{
    const fs::path hive = dir_ / "HKLM.ini";
    mrv::platform::Registry registry(hive);
    EXPECT_EQ(StennardSettings::fromRegistry(registry).LazyWriteSize, 524288u); // missing key: defaults
    ASSERT_TRUE(registry.writeDword("software\\morvane\\MRVCamControl", "LazyWriteTimeout", 250));
    ASSERT_TRUE(registry.writeDword("SOFTWARE\\MORVANE\\MRVCamControl", "LazyWriteSize", 2000000));
    ASSERT_TRUE(registry.writeDword("software\\morvane\\MRVCamControl", "LazyWriteAlwaysWriteSizeMultiples", 1));
    const StennardSettings s = StennardSettings::fromRegistry(registry);
    EXPECT_EQ(s.LazyWriteTimeout, 250u);
    EXPECT_EQ(s.LazyWriteAlwaysWriteSizeMultiples, 1u);
    EXPECT_EQ(CStennard(s).settings().LazyWriteSize, 1048576u); // lowered to 1 MiB

    // A plain CStennard reads the installation's local-machine hive.
    ::setenv("MORVANE_HOME", dir_.c_str(), 1);
    mrv::platform::Registry machine(mrv::platform::Hive::LocalMachine);
    ASSERT_TRUE(machine.writeDword("software\\morvane\\MRVCamControl", "LazyWriteTimeout", 1234));
    EXPECT_EQ(CStennard().settings().LazyWriteTimeout, 1234u);
    ::unsetenv("MORVANE_HOME");
}
