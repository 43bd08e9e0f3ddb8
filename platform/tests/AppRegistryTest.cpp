// The registry of running desktop programs and the database-use lock, with
// real child processes.
#include "ChildProcess.h"

#include "mrv/platform/FileShareLock.h"
#include "mrv/platform/AppRegistry.h"
#include "mrv/platform/DatabaseUseLock.h"
#include "mrv/platform/ProcessIdentity.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <fstream>

using namespace mrv::platform;
using namespace std::chrono_literals;

TEST(AppRegistry, ListsRunningProgramsAndClosesThemWaitingForTheEnd)
{
    test::TempHome home;
    test::ChildProcess program([](test::ChildProcess& self) {
        if (!AppRegistry::registerSelf(4))
            return 1;
        self.ready();
        for (;;)
            ::pause(); // SIGTERM ends it, as it closes a program's window
    });
    ASSERT_TRUE(program.waitReady(60s));
    // A program that died without unregistering is not listed.
    std::ofstream(AppRegistry::folder() / "999999") << "1\n";
    const auto apps = AppRegistry::list();
    ASSERT_EQ(apps.size(), 1u);
    EXPECT_EQ(apps[0].pid, program.pid());
    EXPECT_EQ(apps[0].appId, 4);
    EXPECT_FALSE(std::filesystem::exists(AppRegistry::folder() / "999999"));

    EXPECT_TRUE(AppRegistry::close(program.pid(), 60s));
    EXPECT_TRUE(AppRegistry::list().empty());
}

// A program that crashed leaves its entry; the next program to start takes
// it away.
TEST(AppRegistry, TheEntryACrashLeftIsGoneAfterTheNextStart)
{
    test::TempHome home;
    // The child ends through _exit: no exit handler runs, as in a crash.
    test::ChildProcess crashed([](test::ChildProcess&) { return AppRegistry::registerSelf(4) ? 0 : 1; });
    EXPECT_EQ(crashed.wait(60s), 0);
    const auto left = AppRegistry::folder() / std::to_string(crashed.pid());
    ASSERT_TRUE(std::filesystem::exists(left));
    ASSERT_TRUE(AppRegistry::registerSelf(4));
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_TRUE(std::filesystem::exists(AppRegistry::folder() / std::to_string(::getpid())));
    AppRegistry::unregisterSelf();
}

// A link planted at every name a registration could be written under before
// it is renamed (the folder is the group's) is never written through: the
// file it points to keeps its bytes and its mode.
TEST(AppRegistry, ALinkAtTheNameBeingWrittenIsNeverFollowed)
{
    test::TempHome home;
    const auto victim = home.dir() / "private";
    { std::ofstream(victim) << "mine\n"; }
    ::chmod(victim.c_str(), 0600);
    std::filesystem::create_directories(AppRegistry::folder());
    const std::string pid = std::to_string(::getpid());
    for (const auto& name : {"." + pid + ".part", "." + pid + ".tmp", pid + ".part"})
        std::filesystem::create_symlink(victim, AppRegistry::folder() / name);
    std::string error;
    ASSERT_TRUE(AppRegistry::registerSelf(4, &error)) << error;
    struct stat st{};
    ASSERT_EQ(::stat(victim.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_size, 5);
    ASSERT_EQ(::lstat((AppRegistry::folder() / pid).c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    AppRegistry::unregisterSelf();
}

// An entry of run/apps names a pid to signal: only the process that wrote it
// gets one, never a process that merely holds the pid now or one a forged
// entry names.
TEST(AppRegistry, SignalsOnlyTheProcessThatRegistered)
{
    test::TempHome home;
    ASSERT_TRUE(AppRegistry::registerSelf(1));
    struct stat folder{};
    ASSERT_EQ(::stat(AppRegistry::folder().c_str(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0770u);
    AppRegistry::unregisterSelf();

    test::ChildProcess victim([](test::ChildProcess& self) -> int {
        self.ready();
        for (;;)
            ::pause();
    });
    ASSERT_TRUE(victim.waitReady(60s));
    const auto start = processStartTime(victim.pid());
    ASSERT_TRUE(start);
    const std::string exe = processExecutable(victim.pid());
    const struct {
        const char* what;
        std::string text;
        std::filesystem::perms mode;
    } forged[] = {
        {"the program id alone", "1\n", std::filesystem::perms(0640)},
        {"a pid reused by another process", "1\n" + std::to_string(*start + 1) + "\n" + exe + "\n",
         std::filesystem::perms(0640)},
        {"another program", "1\n" + std::to_string(*start) + "\n/usr/bin/true\n", std::filesystem::perms(0640)},
        {"an entry others could write", "1\n" + std::to_string(*start) + "\n" + exe + "\n",
         std::filesystem::perms(0666)},
    };
    const auto entry = AppRegistry::folder() / std::to_string(victim.pid());
    for (const auto& f : forged) {
        std::ofstream(entry) << f.text;
        std::filesystem::permissions(entry, f.mode);
        EXPECT_TRUE(AppRegistry::list().empty()) << f.what;
        std::ofstream(entry) << f.text;
        std::filesystem::permissions(entry, f.mode);
        EXPECT_TRUE(AppRegistry::close(victim.pid(), 1s)) << f.what;
        EXPECT_TRUE(processStartTime(victim.pid())) << f.what << ": the process was signalled";
    }
}

TEST(DatabaseUseLock, UsersShareTheFileAndAReplacementWaitsForAllOfThem)
{
    test::TempHome home;
    const auto db = home.dir() / "vureda.ddd";
    DatabaseUseLock user;
    ASSERT_TRUE(user.acquire(db, FileShareLock::Mode::Shared));
    test::ChildProcess other([&](test::ChildProcess&) {
        DatabaseUseLock mine, replacer;
        // Another user is welcome; a replacement is not while anyone uses it.
        return mine.acquire(db, FileShareLock::Mode::Shared) &&
                       !replacer.acquire(home.dir() / "." / "vureda.ddd", FileShareLock::Mode::Exclusive)
                   ? 0
                   : 1;
    });
    EXPECT_EQ(other.wait(60s), 0);
    DatabaseUseLock replacer;
    EXPECT_FALSE(replacer.acquire(db, FileShareLock::Mode::Exclusive));
    user.release();
    EXPECT_TRUE(replacer.acquire(db, FileShareLock::Mode::Exclusive));
    // Another file of the same name elsewhere is another database.
    std::filesystem::create_directories(home.dir() / "old");
    DatabaseUseLock elsewhere;
    EXPECT_TRUE(elsewhere.acquire(home.dir() / "old" / "vureda.ddd", FileShareLock::Mode::Shared));
}
