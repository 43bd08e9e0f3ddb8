#include "mrv/platform/Mailslot.h"
#include "mrv/platform/MailslotClient.h"
#include "mrv/platform/MailslotServer.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/SiteFiles.h"

#include "ChildProcess.h"
#include "SuiteIds.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <cstring>

#include <map>

using namespace std::chrono_literals;
using mrv::platform::mailslotPath;
using mrv::platform::MailslotClient;
using mrv::platform::MailslotReaders;
using mrv::platform::MailslotServer;
using mrv::platform::test::becomeUser;
using mrv::platform::test::ChildProcess;
using mrv::platform::test::TempHome;

namespace {
std::string text(const std::optional<std::vector<std::uint8_t>>& message)
{
    return message ? std::string(message->begin(), message->end()) : std::string("<none>");
}

// In a child: the recording service's alarm to the operators' console,
// posted as the suite's user; 0 when it was taken.
int alarmFromTheService(uid_t service, gid_t suite)
{
    if (!becomeUser(service, suite))
        return 9;
    return MailslotClient("alm", MailslotReaders::Operators).write("alarm") ? 0 : 1;
}
} // namespace

TEST(Mailslot, MessagesKeepTheirBoundariesAcrossProcesses)
{
    TempHome home;
    std::string error;
    auto slot = MailslotServer::create("\\\\.\\mailslot\\supproc", 424, &error);
    ASSERT_TRUE(slot) << error;
    EXPECT_EQ(slot->path(), home.dir() / "run/mailslots/supproc");

    const std::vector<std::string> messages = {std::string("\x10\x00\x00\x00\x03\x00\x07", 7), "", std::string(424, 'x')};
    ChildProcess writer([&](ChildProcess&) {
        MailslotClient client("\\\\.\\mailslot\\supproc");
        for (const auto& m : messages)
            if (!client.write(m))
                return 1;
        std::string why;
        if (client.write(std::string(425, 'y'), &why) || why.find("424") == std::string::npos)
            return 2; // over the reader's maximum
        return 0;
    });
    ASSERT_EQ(writer.wait(), 0);

    pollfd p{slot->fd(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 10000), 1);
    EXPECT_EQ(slot->pendingCount(), 3u);
    EXPECT_EQ(slot->nextSize(), 7u);
    for (std::size_t i = 0; i < messages.size(); ++i) {
        EXPECT_EQ(slot->nextSize(), messages[i].size());
        // Every message names its writer as the kernel saw it.
        const auto message = slot->readMessage(0ms);
        ASSERT_TRUE(message) << i;
        EXPECT_EQ(std::string(message->bytes.begin(), message->bytes.end()), messages[i]) << i;
        EXPECT_EQ(message->pid, writer.pid()) << i;
        EXPECT_EQ(message->uid, ::getuid()) << i;
        EXPECT_EQ(message->gid, ::getgid()) << i;
        EXPECT_EQ(slot->pendingCount(), messages.size() - i - 1);
    }
    EXPECT_FALSE(slot->read(0ms));
    EXPECT_FALSE(slot->nextSize());
    EXPECT_EQ(::poll(&p, 1, 0), 0) << "nothing left to notify";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(slot->read(100ms));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 100ms);
}

TEST(Mailslot, ManyWritersBurstingPastTheSocketQueue)
{
    TempHome home;
    auto slot = MailslotServer::create("alm", 0);
    ASSERT_TRUE(slot);
    auto writer = [](char tag) {
        return [tag](ChildProcess&) {
            MailslotClient client("\\\\.\\MAILSLOT\\ALM");
            for (int i = 0; i < 300; ++i)
                if (!client.write(tag + std::to_string(i)))
                    return 1;
            return 0;
        };
    };
    ChildProcess a(writer('a')), b(writer('b'));
    std::map<char, int> next;
    for (int n = 0; n < 600; ++n) {
        const std::string m = text(slot->read(10s));
        ASSERT_NE(m, "<none>");
        EXPECT_EQ(m.substr(1), std::to_string(next[m[0]]++)) << "each writer's order stays";
    }
    EXPECT_EQ(a.wait(), 0);
    EXPECT_EQ(b.wait(), 0);
}

TEST(Mailslot, OneLiveReaderAndAStaleSocketIsReplaced)
{
    TempHome home;
    // A deep installation folder: longer than a socket address can hold.
    const auto dir = home.dir() / std::string(60, 'd') / std::string(60, 'e');
    const auto path = dir / "corrimarctr";
    ChildProcess reader([&](ChildProcess& self) {
        auto slot = MailslotServer::create(path, 150);
        if (!slot)
            return 1;
        self.ready();
        return text(slot->read(10s)) == "first" ? 0 : 2;
    });
    ASSERT_TRUE(reader.waitReady());

    std::string error;
    EXPECT_FALSE(MailslotServer::create(path, 150, &error));
    EXPECT_NE(error.find("another process"), std::string::npos) << error;

    MailslotClient client(path);
    ASSERT_TRUE(client.write("first", &error)) << error;
    ASSERT_EQ(reader.wait(), 0);

    // The reader is gone without removing its socket (as after a crash).
    ChildProcess crashed([&](ChildProcess& self) {
        auto slot = MailslotServer::create(path, 150);
        self.ready();
        ::pause();
        return 0;
    });
    ASSERT_TRUE(crashed.waitReady());
    crashed.kill();
    crashed.wait();
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_FALSE(client.write("lost", &error));
    EXPECT_NE(error.find("no reader"), std::string::npos) << error;

    auto slot = MailslotServer::create(path, 150, &error);
    ASSERT_TRUE(slot) << error;
    EXPECT_TRUE(client.write("second", &error)) << error; // the same writer finds the new reader
    EXPECT_EQ(text(slot->read(10s)), "second");
}

TEST(Mailslot, NamesMapIntoTheRunFolder)
{
    TempHome home;
    struct Case {
        const char* name;
        const char* file;
    } cases[] = {
        {"\\\\.\\mailslot\\alm", "alm"},
        {"\\\\.\\MailSlot\\CorrimarCtr", "corrimarctr"},
        {"supproc", "supproc"},
        {"\\\\*\\mailslot\\alm", "alm"},
        {"\\\\.\\mailslot\\a\\b/c", "a%5Cb%2Fc"},
        {"\\\\.\\mailslot\\..", "%2E."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mailslotPath(c.name), home.dir() / "run/mailslots" / c.file) << c.name;
}

// The alarm console reads its mailslot as an operator (a member of the
// suite's group) while the recording service writes as the suite's user:
// the reader gives its folder and socket the suite's group, so the service
// reaches them and a user outside the group does not.
using MailslotOnSite = mrv::platform::test::SuiteUsersTest;

TEST_F(MailslotOnSite, AnOperatorsReaderIsReachedByTheSuitesUserAndByNobodyOutsideItsGroup)
{
    const uid_t operatorUser = 4242, stranger = 65534;
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(mrv::platform::makeSiteFolders(home.dir() / "run", &error)) << error;

    ChildProcess reader([&](ChildProcess& self) {
        ::umask(022);
        if (!becomeUser(operatorUser, operatorUser, {suite}))
            return 9;
        auto slot = MailslotServer::create("alm", 541);
        if (!slot)
            return 1;
        self.ready();
        const auto message = slot->readMessage(20s);
        if (!message)
            return 2;
        return std::string(message->bytes.begin(), message->bytes.end()) == "from the service" &&
                       message->uid == service
                   ? 0
                   : 3;
    });
    ASSERT_TRUE(reader.waitReady(20s));
    for (const auto& [path, mode] : {std::pair{mailslotPath("alm").parent_path(), 01770u}, {mailslotPath("alm"), 0660u}}) {
        struct stat st{};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0) << path;
        EXPECT_EQ(st.st_gid, suite) << path;
        EXPECT_EQ(st.st_mode & 07777, mode) << path;
    }
    ChildProcess outsider([&](ChildProcess&) {
        if (!becomeUser(stranger, stranger))
            return 9;
        return MailslotClient("alm", MailslotReaders::Operators).write("from outside") ? 1 : 0;
    });
    EXPECT_EQ(outsider.wait(20s), 0);
    ChildProcess writer([&](ChildProcess&) {
        if (!becomeUser(service, suite))
            return 9;
        std::string why;
        return MailslotClient("alm", MailslotReaders::Operators).write("from the service", &why) ? 0 : 1;
    });
    EXPECT_EQ(writer.wait(20s), 0);
    EXPECT_EQ(reader.wait(30s), 0);
}

// Another operator cannot take the alarm console's mailslot: moving its
// socket aside to bind one of their own under the name is refused, and the
// service's alarm still reaches the console.
TEST_F(MailslotOnSite, AnotherOperatorCannotTakeAReadersSocket)
{
    const uid_t console = 4242, intruder = 4243;
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(mrv::platform::InstallationFolder::ensureLayout(&error)) << error;
    ChildProcess reader([&](ChildProcess& self) {
        if (!becomeUser(console, console, {suite}))
            return 9;
        auto slot = MailslotServer::create("alm", 541);
        if (!slot)
            return 1;
        self.ready();
        const auto message = slot->readMessage(20s);
        return message && std::string(message->bytes.begin(), message->bytes.end()) == "alarm" ? 0 : 2;
    });
    ASSERT_TRUE(reader.waitReady(20s));
    ChildProcess thief([&](ChildProcess&) {
        if (!becomeUser(intruder, intruder, {suite}))
            return 9;
        const auto path = mailslotPath("alm");
        if (::rename(path.c_str(), (path.string() + ".moved").c_str()) != 0)
            return 0;
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::chmod(path.c_str(), 0660);
        return 1;
    });
    EXPECT_EQ(thief.wait(20s), 0) << "the intruder moved the console's socket aside";
    ChildProcess recording([&](ChildProcess&) { return alarmFromTheService(service, suite); });
    EXPECT_EQ(recording.wait(20s), 0);
    EXPECT_EQ(reader.wait(30s), 0) << "the console did not get the alarm";
}

// A member of the group who takes a service's mailslot name while the
// service is down (its reader gone) is sent nothing: the service's reports
// are not theirs to read.
TEST_F(MailslotOnSite, AMemberWhoTookAServicesMailslotIsSentNothing)
{
    const uid_t intruder = 4243;
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(mrv::platform::InstallationFolder::ensureLayout(&error)) << error;
    ChildProcess thief([&](ChildProcess& self) {
        if (!becomeUser(intruder, intruder, {suite}))
            return 9;
        auto slot = MailslotServer::create("CorrimarCtr", 0);
        if (!slot)
            return 1;
        self.ready();
        return slot->readMessage(20s) ? 2 : 0;
    });
    ASSERT_TRUE(thief.waitReady(20s));
    ChildProcess recording([&](ChildProcess&) {
        if (!becomeUser(service, suite))
            return 9;
        std::string why;
        if (MailslotClient("CorrimarCtr").write("the service's report", &why))
            return 1;
        return why.find("another user's process") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(recording.wait(20s), 0) << "the service wrote to the member's socket";
    thief.kill(SIGTERM);
}

// A member of the group who holds the lock of a service's name (its
// single-instance lock, its mailslot reader's lock) while the service is
// down never keeps the service from starting: those locks are the service's
// user's alone, and one another user left is replaced.
TEST_F(MailslotOnSite, AMembersLockOnAServicesNameNeverKeepsItOut)
{
    const uid_t intruder = 4243;
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(mrv::platform::InstallationFolder::ensureLayout(&error)) << error;
    // As on a site: the services' user owns the run folder's sub-folders.
    for (const char* folder : {"run/locks", "run/mailslots"})
        ASSERT_EQ(::chown((home.dir() / folder).c_str(), service, suite), 0);
    const std::filesystem::path locks[] = {home.dir() / "run/locks/service.brastel.lock",
                                           home.dir() / "run/mailslots/.supproc.reader"};
    ChildProcess squatter([&](ChildProcess& self) {
        if (!becomeUser(intruder, intruder, {suite}))
            return 9;
        for (const auto& lock : locks) {
            const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0660);
            if (fd < 0 || ::fchmod(fd, 0660) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
                return 1;
        }
        self.ready();
        ::pause();
        return 0;
    });
    ASSERT_TRUE(squatter.waitReady(20s));
    ChildProcess services([&](ChildProcess&) {
        if (!becomeUser(service, suite, {suite}))
            return 9;
        mrv::platform::NamedMutex instance("service.brastel", mrv::platform::NamedMutex::Holders::Owner);
        if (!instance.tryLock())
            return 1;
        std::string why;
        auto slot = MailslotServer::create("supproc", 64, &why);
        if (!slot)
            return 2;
        struct stat st{};
        for (const auto& lock : locks)
            if (::lstat(lock.c_str(), &st) != 0 || st.st_uid != service || (st.st_mode & 07777) != 0600)
                return 3;
        return 0;
    });
    EXPECT_EQ(services.wait(20s), 0);
    squatter.kill(SIGTERM);
}

// After a member's squat of the alarm console's mailslot ends, leaving its
// socket and lock file the console may not remove, another operator's
// console takes the mailslot (at a name of its own) and the service's
// alarms reach it; while the squat lasts the console is told who holds it.
TEST_F(MailslotOnSite, AnOperatorsConsoleTakesTheMailslotOnceASquatEnds)
{
    const uid_t console = 4242, intruder = 4243;
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(mrv::platform::InstallationFolder::ensureLayout(&error)) << error;
    ASSERT_EQ(::chown((home.dir() / "run/mailslots").c_str(), service, suite), 0);
    const auto path = mailslotPath("alm");
    ChildProcess squatter([&](ChildProcess& self) {
        if (!becomeUser(intruder, intruder, {suite}))
            return 9;
        const auto lock = path.parent_path() / ".alm.reader";
        const int lockFd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
        const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
        if (lockFd < 0 || ::flock(lockFd, LOCK_EX) != 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::chmod(path.c_str(), 0666) != 0)
            return 1;
        self.ready();
        ::pause();
        return 0;
    });
    ASSERT_TRUE(squatter.waitReady(20s));
    const auto consoleRun = [&](bool expectSquat) {
        return ChildProcess([&, expectSquat](ChildProcess& self) {
            if (!becomeUser(console, console, {suite}))
                return 9;
            std::string why;
            auto slot = MailslotServer::create("alm", 541, &why);
            if (expectSquat)
                return !slot && why.find("user 4243") != std::string::npos ? 0 : 1;
            if (!slot)
                return 2;
            self.ready();
            const auto message = slot->readMessage(20s);
            return message && std::string(message->bytes.begin(), message->bytes.end()) == "alarm" ? 0 : 3;
        });
    };
    {
        ChildProcess during = consoleRun(true);
        EXPECT_EQ(during.wait(20s), 0) << "the console was not told who holds the mailslot";
    }
    squatter.kill(SIGKILL);
    EXPECT_EQ(squatter.wait(20s), -1);
    ChildProcess after = consoleRun(false);
    ASSERT_TRUE(after.waitReady(20s)) << "the console did not take the mailslot once the squat ended";
    ChildProcess recording([&](ChildProcess&) { return alarmFromTheService(service, suite); });
    EXPECT_EQ(recording.wait(20s), 0);
    EXPECT_EQ(after.wait(30s), 0) << "the console did not get the alarm";
}

// A member's link at the alarm console's reader lock, pointing at the
// console user's own private file, never makes the console write into that
// file; the console reads its mailslot all the same.
TEST_F(MailslotOnSite, AMembersLinkAtTheConsolesLockNeverReachesTheConsolesFiles)
{
    const uid_t console = 4242, intruder = 4243;
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(mrv::platform::InstallationFolder::ensureLayout(&error)) << error;
    ASSERT_EQ(::chown((home.dir() / "run/mailslots").c_str(), service, suite), 0);
    const auto secret = home.dir() / "secret";
    {
        const int fd = ::open(secret.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_EQ(::write(fd, "my secret", 9), 9);
        ::close(fd);
        ASSERT_EQ(::chown(secret.c_str(), console, console), 0);
    }
    const auto folder = mailslotPath("alm").parent_path();
    ChildProcess planter([&](ChildProcess&) {
        if (!becomeUser(intruder, intruder, {suite}))
            return 9;
        for (const char* name : {".alm.reader", ".alm.size"})
            if (::symlink(secret.c_str(), (folder / name).c_str()) != 0)
                return 1;
        return 0;
    });
    ASSERT_EQ(planter.wait(20s), 0);
    ChildProcess reader([&](ChildProcess&) {
        if (!becomeUser(console, console, {suite}))
            return 9;
        std::string why;
        auto slot = MailslotServer::create("alm", 541, &why);
        return slot ? 0 : 1;
    });
    EXPECT_EQ(reader.wait(20s), 0) << "the console did not read its mailslot";
    struct stat st{};
    ASSERT_EQ(::stat(secret.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 9) << "the console wrote into its own file through the member's link";
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

// A member who binds a reader of the alarm console's mailslot while an
// operator's console runs is sent nothing: neither at the name, once its
// squat has ended and the console reads at a name of its own, nor at a name
// of the member's own while the console holds the name.
TEST_F(MailslotOnSite, AMemberWhoBindsAReaderWhileAConsoleRunsIsSentNoAlarm)
{
    const uid_t console = 4242, intruder = 4243;
    struct Case {
        const char* what;
        bool squatFirst;             // the console reads at a name of its own
        std::string memberSocket;    // where the member binds once it runs
    } cases[] = {
        {"the name again after a squat", true, "alm"},
        {"a name of the member's own", false, "alm." + std::to_string(intruder)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempHome home;
        ::chmod(home.dir().c_str(), 0755);
        std::string error;
        ASSERT_TRUE(mrv::platform::InstallationFolder::ensureLayout(&error)) << error;
        ASSERT_EQ(::chown((home.dir() / "run/mailslots").c_str(), service, suite), 0);
        const auto folder = mailslotPath("alm").parent_path();
        const auto bindAsMember = [&](const std::filesystem::path& path) {
            const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::strncpy(addr.sun_path, path.c_str(), sizeof addr.sun_path - 1);
            ::unlink(path.c_str()); // its own leftovers, if any
            return ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 && ::chmod(path.c_str(), 0666) == 0
                       ? fd
                       : -1;
        };
        if (c.squatFirst) {
            ChildProcess squat([&](ChildProcess&) {
                if (!becomeUser(intruder, intruder, {suite}))
                    return 9;
                const int lock = ::open((folder / ".alm.reader").c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0640);
                return lock >= 0 && ::flock(lock, LOCK_EX) == 0 && bindAsMember(folder / "alm") >= 0 ? 0 : 1;
            });
            ASSERT_EQ(squat.wait(20s), 0) << "the squat could not be made";
        }
        ChildProcess reader([&](ChildProcess& self) {
            if (!becomeUser(console, console, {suite}))
                return 9;
            std::string why;
            auto slot = MailslotServer::create("alm", 541, &why);
            if (!slot || slot->readsElsewhere().empty() != !c.squatFirst)
                return 1;
            self.ready();
            const auto message = slot->readMessage(20s);
            return message && std::string(message->bytes.begin(), message->bytes.end()) == "alarm" ? 0 : 2;
        });
        ASSERT_TRUE(reader.waitReady(20s)) << "the console did not read its mailslot";
        const auto memberPath = folder / c.memberSocket;
        ChildProcess member([&](ChildProcess& self) {
            if (!becomeUser(intruder, intruder, {suite}))
                return 9;
            const int fd = bindAsMember(memberPath);
            if (fd < 0)
                return 1;
            self.ready();
            char first[16] = {};
            const ssize_t n = ::recv(fd, first, sizeof first, 0);
            return n == 4 && std::memcmp(first, "ping", 4) == 0 ? 0 : 2;
        });
        ASSERT_TRUE(member.waitReady(20s)) << "the member could not bind its reader";
        ChildProcess recording([&](ChildProcess&) { return alarmFromTheService(service, suite); });
        EXPECT_EQ(recording.wait(20s), 0);
        EXPECT_EQ(reader.wait(30s), 0) << "the running console did not get the alarm";
        // The member's first datagram is the test's own: no alarm came before.
        EXPECT_TRUE(MailslotClient(memberPath, MailslotReaders::Operators).write("ping"));
        EXPECT_EQ(member.wait(20s), 0) << "the member's reader was sent the alarm";
    }
}
