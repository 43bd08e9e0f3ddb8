#include "mrv/platform/SiteFiles.h"

#include "mrv/platform/DatabaseUseLock.h"
#include "mrv/platform/IniFile.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LocalChannel.h"
#include "mrv/platform/LogText.h"
#include "mrv/platform/Mailslot.h"
#include "mrv/platform/MailslotClient.h"
#include "mrv/platform/Registry.h"
#include "mrv/platform/SuiteUser.h"

#include "ChildProcess.h"
#include "SuiteIds.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using mrv::platform::test::TempHome;
namespace platform = mrv::platform;

namespace {

struct stat siteEntry(const std::filesystem::path& path)
{
    struct stat st{};
    ::lstat(path.c_str(), &st);
    return st;
}

// Every account lookup of this test program, counted on its way to the C
// library.
std::atomic<int> g_accountLookups{0};

template <typename Fn>
Fn next(const char* name)
{
    return reinterpret_cast<Fn>(::dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" int getgrnam_r(const char* name, struct group* entry, char* buffer, size_t size,
                          struct group** result) noexcept
{
    ++g_accountLookups;
    static const auto real = next<int (*)(const char*, struct group*, char*, size_t, struct group**)>("getgrnam_r");
    return real(name, entry, buffer, size, result);
}

extern "C" int getpwnam_r(const char* name, struct passwd* entry, char* buffer, size_t size,
                          struct passwd** result) noexcept
{
    ++g_accountLookups;
    static const auto real = next<int (*)(const char*, struct passwd*, char*, size_t, struct passwd**)>("getpwnam_r");
    return real(name, entry, buffer, size, result);
}

// The suite's user and group are looked up once per process, not at every
// open of a shared file (made or found, from several threads at once).
TEST(SiteFiles, TheSuitesUserAndGroupAreLookedUpOnceAndNotAtEachOpen)
{
    TempHome home;
    const auto shared = home.dir() / "shared";
    ::close(platform::openSiteFile(shared, O_WRONLY | O_CLOEXEC));
    g_accountLookups = 0;
    std::vector<std::thread> threads;
    std::atomic<int> failed{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                const auto made = home.dir() / ("made-" + std::to_string(t) + "-" + std::to_string(i));
                for (const int fd : {platform::openSiteFile(shared, O_RDWR | O_CLOEXEC),
                                     platform::openExistingSiteFile(shared, O_RDONLY | O_CLOEXEC),
                                     platform::openSiteFile(made, O_WRONLY | O_CLOEXEC)}) {
                    failed += fd < 0;
                    ::close(fd);
                }
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(g_accountLookups, 0);
}

// Whatever umask the program was started with, what it writes for the site
// has the suite's modes and, as root, the suite's group.
TEST(SiteFiles, TheSuitesModesAndGroupWhateverTheUmask)
{
    std::string error;
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_TRUE(platform::ensureSuiteUser(&error)) << error;
    }
    const auto group = platform::suiteGroup();
    for (const mode_t mask : {0000, 0022, 0077}) {
        SCOPED_TRACE(mask);
        TempHome home;
        const mode_t old = ::umask(mask);
        const auto folder = home.dir() / "a" / "b";
        const bool made = platform::makeSiteFolders(folder, &error);
        const int file = platform::openSiteFile(folder / "record", O_WRONLY | O_CLOEXEC);
        const int secret = platform::openSiteFile(folder / "secret", O_WRONLY | O_CLOEXEC, platform::kSecretFileMode);
        ::umask(old);
        ASSERT_TRUE(made) << error;
        ASSERT_GE(file, 0);
        ASSERT_GE(secret, 0);
        ::close(file);
        ::close(secret);
        const struct {
            std::filesystem::path path;
            mode_t mode;
        } cases[] = {{home.dir() / "a", 0770}, {folder, 0770}, {folder / "record", 0660}, {folder / "secret", 0600}};
        for (const auto& c : cases) {
            const struct stat st = siteEntry(c.path);
            EXPECT_EQ(st.st_mode & 07777, c.mode) << c.path;
            if (root) {
                EXPECT_EQ(st.st_gid, *group) << c.path;
            }
        }
        // An existing file is opened as it is; O_EXCL refuses it.
        ::chmod((folder / "record").c_str(), 0640);
        const int again = platform::openSiteFile(folder / "record", O_WRONLY | O_APPEND | O_CLOEXEC);
        EXPECT_GE(again, 0);
        ::close(again);
        EXPECT_EQ(siteEntry(folder / "record").st_mode & 07777, 0640u);
        EXPECT_EQ(platform::openSiteFile(folder / "record", O_WRONLY | O_EXCL | O_CLOEXEC), -1);
    }
}

TEST(SiteFiles, ALinkIsNeverGivenTheModes)
{
    TempHome home;
    const auto target = home.dir() / "target";
    ::close(::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    std::filesystem::create_symlink(target, home.dir() / "link");
    EXPECT_FALSE(platform::setSiteMode(home.dir() / "link", platform::kSiteFileMode));
    EXPECT_EQ(siteEntry(target).st_mode & 07777, 0600u);
}

// A link swapped in while the mode is being given (as the database's side
// files come and go under another process) is never followed either.
TEST(SiteFiles, ALinkSwappedInMeanwhileIsNeverFollowed)
{
    TempHome home;
    const auto target = home.dir() / "target";
    const auto entry = home.dir() / "vureda.ddd-wal";
    ::close(::open(target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    std::atomic<bool> done{false};
    std::thread swapper([&] {
        const auto link = home.dir() / "link", file = home.dir() / "file";
        while (!done) {
            std::error_code ec;
            std::filesystem::create_symlink(target, link, ec);
            ::rename(link.c_str(), entry.c_str());
            ::close(::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
            ::rename(file.c_str(), entry.c_str());
        }
    });
    for (int i = 0; i < 20000 && (siteEntry(target).st_mode & 07777) == 0600; ++i)
        platform::setSiteMode(entry, platform::kSiteFileMode);
    done = true;
    swapper.join();
    EXPECT_EQ(siteEntry(target).st_mode & 07777, 0600u) << "the mode went through a link";
}

// One member of the suite's group may not move aside or delete what another
// keeps in the installation's folders (a socket, a lock, a pid file, a log,
// a database side file), nor change the catalogues or the machine hive
// (which names the services' database): with either, they could take the
// other's messages, locks or signals, or change what every program shows.
using SiteFolders = mrv::platform::test::SuiteUsersTest;

TEST_F(SiteFolders, AMemberOfTheGroupCannotMoveAnothersFilesNorTheAdministrators)
{
    TempHome home;
    // As the set-up made it: the suite group's.
    ASSERT_EQ(::chown(home.dir().c_str(), static_cast<uid_t>(-1), suite), 0);
    ::chmod(home.dir().c_str(), platform::kSiteFolderMode);
    std::string error;
    ASSERT_TRUE(platform::InstallationFolder::ensureLayout(&error)) << error;
    platform::Registry hklm;
    ASSERT_TRUE(hklm.writeString(platform::kSuiteKey, "FILE", (home.dir() / "vureda.ddd").string()))
        << hklm.lastError();
    const uid_t owner = 4242, attacker = 4243;
    const std::filesystem::path kept[] = {
        home.dir() / "vureda.ddd-wal", home.dir() / "log/varneth.log",  home.dir() / "tmp/export.part",
        home.dir() / "run/corrimar.pid", home.dir() / "run/locks/x.lock", home.dir() / "run/mailslots/alm",
        home.dir() / "run/channels/alm_pipe", home.dir() / "run/apps/4242",  home.dir() / "registry/HKCU.4242.ini",
        home.dir() / "run/alarms/varneth.4242",
    };
    ChildProcess keeper([&](ChildProcess&) {
        if (!platform::test::becomeUser(owner, owner, {suite}))
            return 9;
        for (const auto& file : kept)
            if (!platform::makeSiteFolders(file.parent_path()) || platform::openSiteFile(file, O_WRONLY | O_CLOEXEC) < 0)
                return 1;
        return 0;
    });
    ASSERT_EQ(keeper.wait(), 0);
    ChildProcess intruder([&](ChildProcess&) {
        if (!platform::test::becomeUser(attacker, attacker, {suite}))
            return 9;
        int moved = 0;
        for (const auto& file : kept) {
            const auto aside = file.string() + ".mine";
            moved += ::rename(file.c_str(), aside.c_str()) == 0 || ::unlink(file.c_str()) == 0;
        }
        const auto hive = home.dir() / "registry/HKLM.ini";
        const auto forged = home.dir() / "registry/forged";
        moved += ::open(hive.c_str(), O_WRONLY | O_CLOEXEC) >= 0;
        moved += platform::openSiteFile(forged, O_WRONLY | O_CLOEXEC) >= 0 && ::rename(forged.c_str(), hive.c_str()) == 0;
        const auto catalogue = home.dir() / "lang/def.txt";
        moved += ::open(catalogue.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644) >= 0;
        return moved;
    });
    EXPECT_EQ(intruder.wait(), 0) << "files the intruder moved, replaced or wrote";
    for (const auto& file : kept)
        EXPECT_EQ(siteEntry(file).st_uid, owner) << file;
}

// A console's day log past its bound is moved aside, or copied aside where
// another member began it; a member's link under the day's name is no log:
// the operator's own file it points at is neither copied nor cut back.
TEST_F(SiteFolders, ADayLogLinkedToAnOperatorsFileIsNeitherCopiedNorCutBack)
{
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(platform::InstallationFolder::ensureLayout(&error)) << error;
    const uid_t operatorUid = 4242, member = 4243;
    const auto own = home.dir() / "operators-own";
    const std::string secret(4096, 's');
    {
        const int fd = ::open(own.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, secret.data(), secret.size()), static_cast<ssize_t>(secret.size()));
        ASSERT_EQ(::fchown(fd, operatorUid, operatorUid), 0);
        ::close(fd);
    }
    const auto log = home.dir() / "log/console20261231.log";
    ChildProcess planter([&](ChildProcess&) {
        if (!platform::test::becomeUser(member, member, {suite}))
            return 9;
        return ::symlink(own.c_str(), log.c_str()) == 0 ? 0 : 1;
    });
    ASSERT_EQ(planter.wait(), 0);
    ChildProcess console([&](ChildProcess&) {
        if (!platform::test::becomeUser(operatorUid, operatorUid, {suite}))
            return 9;
        return platform::appendLogLine(log, "a line\r\n", 1024) ? 1 : 0;
    });
    EXPECT_EQ(console.wait(), 0) << "the line went to the link";
    std::string kept(secret.size() + 1, '\0');
    const int fd = ::open(own.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    kept.resize(static_cast<std::size_t>(std::max<ssize_t>(::read(fd, kept.data(), kept.size()), 0)));
    ::close(fd);
    EXPECT_TRUE(kept == secret) << "the operator's file was cut back through the link: " << kept.size() << " bytes";
    for (const auto& entry : std::filesystem::directory_iterator(home.dir() / "log"))
        EXPECT_TRUE(entry.is_symlink() || entry.file_size() < secret.size())
            << entry.path() << " holds a copy of the operator's file";

    // The day's log another member began, past its bound: its lines go
    // aside as a copy, and the log starts again with the operator's line.
    std::filesystem::remove(log);
    const std::string begun(2000, 'm');
    ChildProcess beginner([&](ChildProcess&) {
        if (!platform::test::becomeUser(member, member, {suite}))
            return 9;
        return platform::appendLogLine(log, begun) ? 0 : 1;
    });
    ASSERT_EQ(beginner.wait(), 0);
    ChildProcess next([&](ChildProcess&) {
        if (!platform::test::becomeUser(operatorUid, operatorUid, {suite}))
            return 9;
        return platform::appendLogLine(log, "a line\r\n", 1024) ? 0 : 1;
    });
    EXPECT_EQ(next.wait(), 0);
    const auto content = [](const std::filesystem::path& file) {
        std::string text(8192, '\0');
        const int in = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        text.resize(in < 0 ? 0 : static_cast<std::size_t>(std::max<ssize_t>(::read(in, text.data(), text.size()), 0)));
        if (in >= 0)
            ::close(in);
        return text;
    };
    EXPECT_EQ(siteEntry(log).st_uid, member);
    EXPECT_EQ(content(log), "a line\r\n");
    const auto aside = home.dir() / "log/console20261231.log.1";
    EXPECT_TRUE(content(aside) == begun) << content(aside).size() << " bytes aside";
}

// A settings file every member writes stays writable by each of them in the
// sticky folder, where only its owner may replace the file.
TEST_F(SiteFolders, ASharedSettingsFileAnotherMemberBeganIsStillWritten)
{
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(platform::InstallationFolder::ensureLayout(&error)) << error;
    const auto shared = home.dir() / "registry/shared.ini";
    for (const uid_t user : {4242u, 4243u}) {
        ChildProcess writer([&](ChildProcess&) {
            if (!platform::test::becomeUser(user, user, {suite}))
                return 9;
            platform::Registry hive(shared);
            return hive.writeDword(std::to_string(user), "Port", 1) ? 0 : 1;
        });
        EXPECT_EQ(writer.wait(), 0) << user;
    }
    const platform::Registry hive(shared);
    EXPECT_EQ(hive.readDword("4242", "Port"), 1u);
    EXPECT_EQ(hive.readDword("4243", "Port"), 1u);
    // A pipe another member put under the name is not written over: its
    // open would wait for a reader for good.
    const auto piped = home.dir() / "registry/piped.ini";
    const auto as = [&](uid_t user, const std::function<int()>& run) {
        ChildProcess child([&](ChildProcess&) { return platform::test::becomeUser(user, user, {suite}) ? run() : 9; });
        return child.wait();
    };
    ASSERT_EQ(as(4243,
                 [&] {
                     return ::mkfifo(piped.c_str(), 0660) + ::chown(piped.c_str(), static_cast<uid_t>(-1), suite) +
                            ::chmod(piped.c_str(), 0660);
                 }),
              0);
    EXPECT_EQ(as(4242, [&] {
                  platform::IniFile ini(piped);
                  return ini.setValue("Section", "Key", "1") && !ini.save() ? 0 : 1;
              }),
              0);
}

// Each user's hive (where the kiosk flag is kept) is that user's own: another
// member of the group neither writes it nor makes one that counts for
// someone who has none yet.
TEST_F(SiteFolders, AUserHiveIsItsUsersAlone)
{
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(platform::InstallationFolder::ensureLayout(&error)) << error;
    const std::string key = "Software\\Policies\\System";
    const auto as = [&](uid_t user, const std::function<int()>& run) {
        ChildProcess child([&](ChildProcess&) { return platform::test::becomeUser(user, user, {suite}) ? run() : 9; });
        return child.wait();
    };
    EXPECT_EQ(as(4242, [&] { return platform::Registry(platform::Hive::CurrentUser).writeDword(key, "DisableTaskMgr", 1) ? 0 : 1; }), 0);
    const int intruder = as(4243, [&] {
        // A hive, as the programs write one, for a user who has none yet.
        const auto forged = platform::Registry::userHive(4244).file();
        if (!platform::Registry(forged).writeDword(key, "DisableTaskMgr", 1) || ::chmod(forged.c_str(), 0644) != 0)
            return 8;
        return platform::Registry::userHive(4242).writeDword(key, "DisableTaskMgr", 0) ? 1 : 0;
    });
    EXPECT_EQ(intruder, 0) << "the intruder wrote another's hive";
    EXPECT_EQ(platform::Registry::userHive(4242).readDword(key, "DisableTaskMgr"), 1u);
    EXPECT_FALSE(platform::Registry::userHive(4244).readDword(key, "DisableTaskMgr").has_value());
    EXPECT_EQ(as(4244, [&] { return platform::Registry(platform::Hive::CurrentUser).writeDword(key, "DisableTaskMgr", 0) ? 1 : 0; }), 0)
        << "the forged hive is not taken for the user's own";
}

// config.ini (the folders the services delete in and serve, the shares'
// logins) of an older set-up, group-writable, is left the administrator's.
TEST_F(SiteFolders, AnOlderConfigIniIsLeftTheAdministrators)
{
    TempHome home;
    const auto config = home.dir() / "config.ini";
    ::close(::open(config.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_EQ(::chmod(config.c_str(), 0660), 0);
    std::string error;
    ASSERT_TRUE(platform::InstallationFolder::ensureLayout(&error)) << error;
    EXPECT_EQ(siteEntry(config).st_mode & 07777, platform::kAdminFileMode);
}

// A member of the group who holds a hive's lock keeps nobody from writing
// it for long: the machine hive's and a user's hive's locks are not the
// group's to open, and a shared file's lock, which every member must open,
// fails a writer within the lock wait, saying why, instead of hanging it.
TEST_F(SiteFolders, AMemberHoldingAHivesLockNeverHangsItsWriters)
{
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(platform::InstallationFolder::ensureLayout(&error)) << error;
    const uid_t user = 4242, intruder = 4243;
    const std::string key = "Software\\Policies\\System";
    const struct {
        const char* what;
        std::filesystem::path hive;
        uid_t writer;
        bool written; // false: refused, with the reason
    } cases[] = {
        {"the machine hive", home.dir() / "registry/HKLM.ini", 0, true},
        {"a user's hive", platform::Registry::userHive(user).file(), user, true},
        {"a shared settings file", home.dir() / "registry/shared.ini", user, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto write = [&](std::uint32_t value) {
            ChildProcess writer([&](ChildProcess&) {
                if (c.writer != 0 && !platform::test::becomeUser(c.writer, c.writer, {suite}))
                    return 9;
                platform::Registry hive = c.hive.filename() == "HKLM.ini"                      ? platform::Registry()
                                          : c.hive == platform::Registry::userHive(user).file() ? platform::Registry::userHive(user)
                                                                                                 : platform::Registry(c.hive);
                if (hive.writeDword(key, "Value", value))
                    return 0;
                return hive.lastError().find("held it") != std::string::npos ? 1 : 2;
            });
            return writer.wait(std::chrono::seconds(60));
        };
        ASSERT_EQ(write(1), 0) << "the first write";
        ChildProcess holder([&](ChildProcess& self) {
            if (!platform::test::becomeUser(intruder, intruder, {suite}))
                return 9;
            const auto lock = std::filesystem::path(c.hive) += ".lock";
            const int fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0)
                ::flock(fd, LOCK_EX);
            self.ready();
            for (;;)
                ::pause();
            return 0;
        });
        ASSERT_TRUE(holder.waitReady());
        EXPECT_EQ(write(2), c.written ? 0 : 1) << "-1: the write hung on the member's lock";
    }
}

// A hive another member made under a user's name counts for nobody, and
// the administrator's write puts that user's own hive in its place, which
// the user then writes.
TEST_F(SiteFolders, TheAdministratorReplacesAHiveAnotherMemberForged)
{
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(platform::InstallationFolder::ensureLayout(&error)) << error;
    const uid_t user = 4244, intruder = 4243;
    const std::string key = "Software\\Policies\\System";
    const auto as = [&](uid_t who, const std::function<int()>& run) {
        ChildProcess child([&](ChildProcess&) { return platform::test::becomeUser(who, who, {suite}) ? run() : 9; });
        return child.wait(std::chrono::seconds(60));
    };
    ASSERT_EQ(as(intruder, [&] {
                  const auto forged = platform::Registry::userHive(user).file();
                  return platform::Registry(forged).writeDword(key, "DisableTaskMgr", 0) &&
                                 ::chmod(forged.c_str(), 0644) == 0
                             ? 0
                             : 1;
              }),
              0);
    platform::Registry hive = platform::Registry::userHive(user);
    ASSERT_TRUE(hive.writeDword(key, "DisableTaskMgr", 1)) << hive.lastError();
    EXPECT_EQ(siteEntry(hive.file()).st_uid, user);
    EXPECT_EQ(hive.readDword(key, "DisableTaskMgr"), 1u);
    EXPECT_EQ(as(user, [&] { return platform::Registry(platform::Hive::CurrentUser).writeDword(key, "Other", 1) ? 0 : 1; }),
              0)
        << "the user's own hive is the user's to write";
}

// What the administrator's set-up makes, a member of the group cannot make
// first or take over: the settings files the services obey are root's, the
// map pictures' folder keeps each operator's pictures, and the alarm clips'
// folder is the group's alone, not whatever mode a member gave it.
TEST_F(SiteFolders, TheSetUpMakesTheSettingsFilesAndTheDataFoldersBeforeAnyMember)
{
    TempHome home;
    ASSERT_EQ(::chown(home.dir().c_str(), static_cast<uid_t>(-1), suite), 0);
    std::string error;
    ASSERT_TRUE(platform::InstallationFolder::ensureLayout(&error)) << error;
    const struct {
        const char* name;
        mode_t mode;
    } made[] = {{"config.ini", 0644}, {"thornvale.ini", 0644}, {"Maps", 01770}, {"CamAlarms", 0770}};
    for (const auto& m : made) {
        const struct stat st = siteEntry(home.dir() / m.name);
        EXPECT_EQ(st.st_uid, 0u) << m.name;
        EXPECT_EQ(st.st_mode & 07777, m.mode) << m.name;
    }
    ChildProcess intruder([&](ChildProcess&) {
        if (!platform::test::becomeUser(4243, 4243, {suite}))
            return 9;
        int taken = 0;
        for (const char* settings : {"config.ini", "thornvale.ini"}) {
            const auto file = home.dir() / settings;
            const auto forged = home.dir() / (std::string(settings) + ".mine");
            taken += ::open(file.c_str(), O_WRONLY | O_CLOEXEC) >= 0;
            taken += platform::openSiteFile(forged, O_WRONLY | O_CLOEXEC) >= 0 && ::rename(forged.c_str(), file.c_str()) == 0;
        }
        return taken;
    });
    EXPECT_EQ(intruder.wait(), 0) << "settings files the intruder wrote or replaced";
}

// Whatever a member of the group puts under a name a program opens in a
// shared folder (a link to a file only the suite writes, a second name of
// such a file, a pipe, a file of the member's own) is never written through:
// a service that owns the folder and is asked to replace it removes it and
// makes the file anew; otherwise (not asked, or an operator who may not
// remove it) it is refused; each says why.
TEST_F(SiteFolders, WhatAMemberPutsUnderANameIsNeverWrittenThrough)
{
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(platform::InstallationFolder::ensureLayout(&error)) << error;
    const auto folder = home.dir() / "run/mailslots";
    ASSERT_EQ(::chown(folder.c_str(), service, suite), 0);
    const auto hive = home.dir() / "registry/victim.ini", shared = folder / "shared.log";
    const uid_t member = 4243, operatorUser = 4242;
    const auto as = [&](uid_t uid, const std::function<int()>& body) {
        ChildProcess child([&](ChildProcess&) { return platform::test::becomeUser(uid, uid, {suite}) ? body() : 9; });
        return child.wait();
    };
    ASSERT_EQ(as(service, [&] {
                  return platform::writeSiteFileAtomically(hive, "kept", platform::kAdminFileMode) &&
                                 platform::writeSiteFileAtomically(shared, "kept")
                             ? 0
                             : 1;
              }),
              0);
    const auto content = [](const std::filesystem::path& file) {
        std::string text(64, '\0');
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        text.resize(fd < 0 ? 0 : std::max<ssize_t>(0, ::read(fd, text.data(), text.size())));
        ::close(fd);
        return text;
    };
    const struct {
        const char* what;
        std::function<int(const std::filesystem::path&)> plant;
        const char* why;
    } plants[] = {
        {"a link", [&](const auto& name) { return ::symlink(hive.c_str(), name.c_str()); }, "is a link"},
        {"a second name", [&](const auto& name) { return ::link(shared.c_str(), name.c_str()); }, "more than one name"},
        {"a pipe", [](const auto& name) { return ::mkfifo(name.c_str(), 0666); }, "no regular file"},
        {"a member's file",
         [](const auto& name) {
             const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
             return fd < 0 ? -1 : ::fchmod(fd, 0660) + ::close(fd);
         },
         "belongs to"},
    };
    int n = 0;
    for (const auto& p : plants) {
        const std::pair<bool, bool> openers[] = {{true, true}, {true, false}, {false, true}};
        for (const auto& opener : openers) {
            const bool owner = opener.first, replace = opener.second;
            SCOPED_TRACE(std::string(p.what) + (owner ? ", opened by the folder's owner" : ", opened by an operator") +
                         (replace ? ", replacing" : ""));
            const auto name = folder / ("name" + std::to_string(++n));
            ASSERT_EQ(as(member, [&] { return p.plant(name) == 0 ? 0 : 1; }), 0);
            // The reason travels back through the exit code's file.
            const auto report = home.dir() / ("why" + std::to_string(n));
            const int opened = as(owner ? service : operatorUser, [&] {
                std::string why;
                const int fd = platform::openSiteFile(name, O_WRONLY | O_APPEND | O_CLOEXEC, platform::kSiteFileMode, &why,
                                                       platform::SiteFileOwners::Suite, replace);
                const int out = ::open(report.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                [[maybe_unused]] auto w = ::write(out, why.data(), why.size());
                ::close(out);
                return fd < 0 ? 1 : ::write(fd, "line", 4) == 4 ? 0 : 2;
            });
            EXPECT_EQ(opened, owner && replace ? 0 : 1);
            EXPECT_NE(content(report).find(p.why), std::string::npos) << content(report);
            EXPECT_EQ(content(hive), "kept");
            EXPECT_EQ(content(shared), "kept");
            if (owner && replace) {
                const struct stat st = siteEntry(name);
                EXPECT_TRUE(S_ISREG(st.st_mode));
                EXPECT_EQ(st.st_uid, service);
                EXPECT_EQ(st.st_nlink, 1u);
                EXPECT_EQ(content(name), "line");
            }
        }
    }
}

// A file every operator writes (a console's daily log) is used whoever of
// the group began it, as long as nobody outside the group may write it; a
// file the suite keeps for itself is not writable by the group through a
// member's 0660 file nor through its own mode.
TEST_F(SiteFolders, AFileTheGroupSharesIsUsedByEachMemberOnlyWhenMeantSo)
{
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(platform::InstallationFolder::ensureLayout(&error)) << error;
    const auto log = home.dir() / "log/console.log";
    const uid_t first = 4242, second = 4243;
    const auto as = [&](uid_t uid, const std::function<int()>& body) {
        ChildProcess child([&](ChildProcess&) { return platform::test::becomeUser(uid, uid, {suite}) ? body() : 9; });
        return child.wait();
    };
    const auto open = [&](mode_t mode, platform::SiteFileOwners owners) {
        const int fd = platform::openSiteFile(log, O_WRONLY | O_APPEND | O_CLOEXEC, mode, nullptr, owners);
        return fd < 0 ? 1 : ::close(fd);
    };
    ASSERT_EQ(as(first, [&] { return open(platform::kSiteFileMode, platform::SiteFileOwners::Group); }), 0);
    const struct {
        mode_t fileMode;
        mode_t asked;
        platform::SiteFileOwners owners;
        int result;
    } cases[] = {
        {0660, 0660, platform::SiteFileOwners::Group, 0},
        {0660, 0660, platform::SiteFileOwners::Suite, 1},
        {0666, 0660, platform::SiteFileOwners::Group, 1},
        {0660, 0600, platform::SiteFileOwners::Group, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::oct << c.fileMode << " asked " << c.asked << " "
                                        << (c.owners == platform::SiteFileOwners::Group ? "group" : "suite"));
        ASSERT_EQ(::chmod(log.c_str(), c.fileMode), 0);
        EXPECT_EQ(as(second, [&] { return open(c.asked, c.owners); }), c.result);
        EXPECT_EQ(siteEntry(log).st_uid, first) << "an operator removed another's file";
    }
}

// Whatever a member puts under the database's use lock before the others
// open the database (a link, a pipe, a file of the member's own), the
// services and every operator hold their lock on it all the same, never
// through the link, and a replacement is refused while they do.
TEST_F(SiteFolders, AUseLockAMemberPlantedKeepsNobodyOffTheDatabaseNorUnlocked)
{
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(platform::InstallationFolder::ensureLayout(&error)) << error;
    ASSERT_EQ(::chown((home.dir() / "run/locks").c_str(), service, suite), 0);
    const auto db = home.dir() / "vureda.ddd", victim = home.dir() / "victim";
    for (const auto& file : {db, victim}) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        ASSERT_TRUE(fd >= 0 && ::write(fd, "kept", 4) == 4 && ::fchown(fd, service, suite) == 0 && ::fchmod(fd, 0660) == 0);
        ::close(fd);
    }
    const auto lock = platform::DatabaseUseLock::lockFileFor(db);
    const uid_t member = 4243, operatorUser = 4242;
    const auto as = [&](uid_t uid, const std::function<int()>& body) {
        ChildProcess child([&](ChildProcess&) { return platform::test::becomeUser(uid, uid, {suite}) ? body() : 9; });
        return child.wait();
    };
    const struct {
        const char* what;
        std::function<int()> plant;
    } plants[] = {
        {"a link", [&] { return ::symlink(victim.c_str(), lock.c_str()); }},
        {"a pipe", [&] { return ::mkfifo(lock.c_str(), 0666); }},
        {"a member's file closed to the others",
         [&] { return ::close(::open(lock.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0600)) + ::chown(lock.c_str(), -1, suite); }},
        {"a member's file", [&] { return ::close(::open(lock.c_str(), O_RDONLY | O_CREAT | O_EXCL, 0666)); }},
    };
    for (const auto& p : plants)
        for (const uid_t user : {service, operatorUser}) {
            SCOPED_TRACE(std::string(p.what) + (user == service ? ", the services" : ", an operator"));
            ::unlink(lock.c_str());
            ASSERT_EQ(as(member, [&] { return p.plant() == 0 ? 0 : 1; }), 0);
            EXPECT_EQ(as(user,
                         [&] {
                             platform::DatabaseUseLock use, replacer;
                             if (!use.acquire(db, platform::FileShareLock::Mode::Shared) || !use.held())
                                 return 1;
                             return replacer.acquire(db, platform::FileShareLock::Mode::Exclusive) ? 2 : 0;
                         }),
                      0);
            EXPECT_EQ(siteEntry(victim).st_mode & 07777, 0660u);
            EXPECT_EQ(siteEntry(victim).st_size, 4);
        }
}

// A whole file replaces the name only when complete, and never through what
// the name held: a link there is replaced, its target untouched; nothing is
// left behind by a write that is given up; another member's file under the
// name in a sticky folder stays, and the writer is told why.
TEST_F(SiteFolders, AWholeFileIsPutUnderItsNameNeverThroughIt)
{
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(platform::InstallationFolder::ensureLayout(&error)) << error;
    const auto folder = home.dir() / "tmp";
    const auto victim = home.dir() / "victim", name = folder / "copy";
    ::close(::open(victim.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    std::filesystem::create_symlink(victim, name);
    const mode_t old = ::umask(0077);
    {
        platform::AtomicSiteFile out(name, 0640);
        ASSERT_GE(out.fd(), 0) << out.error();
        EXPECT_EQ(siteEntry(name).st_mode & S_IFMT, static_cast<mode_t>(S_IFLNK)) << "the name changed before the commit";
        ASSERT_EQ(::write(out.fd(), "whole", 5), 5);
        ASSERT_TRUE(out.commit()) << out.error();
    }
    ::umask(old);
    EXPECT_EQ(siteEntry(victim).st_size, 0);
    EXPECT_EQ(siteEntry(name).st_mode & 07777, 0640u);
    EXPECT_EQ(siteEntry(name).st_size, 5);
    {
        platform::AtomicSiteFile given(folder / "given");
        ASSERT_GE(given.fd(), 0) << given.error();
    }
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"copy"});

    const auto theirs = folder / "theirs";
    ChildProcess member([&](ChildProcess&) {
        if (!platform::test::becomeUser(4243, 4243, {suite}))
            return 9;
        return platform::openSiteFile(theirs, O_WRONLY | O_CLOEXEC) >= 0 ? 0 : 1;
    });
    ASSERT_EQ(member.wait(), 0);
    ChildProcess writer([&](ChildProcess&) {
        if (!platform::test::becomeUser(4242, 4242, {suite}))
            return 9;
        std::string why;
        const bool written = platform::writeSiteFileAtomically(theirs, "mine", platform::kSiteFileMode, &why);
        return written ? 1 : why.find("another user's file") != std::string::npos ? 0 : 2;
    });
    EXPECT_EQ(writer.wait(), 0);
    EXPECT_EQ(siteEntry(theirs).st_uid, 4243u);
}

// A program that only writes into what the service made (the alarm
// console's acknowledgements in the day's records) makes nothing, and writes
// neither through a link nor into a member's file under the name.
TEST_F(SiteFolders, AnExistingFileIsOnlyTheSuitesAndNothingIsMade)
{
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    std::string error;
    ASSERT_TRUE(platform::InstallationFolder::ensureLayout(&error)) << error;
    const auto log = home.dir() / "log";
    const auto records = log / "records.alm", theirs = log / "theirs.alm", link = log / "link.alm";
    ::close(platform::openSiteFile(records, O_WRONLY | O_CLOEXEC));
    std::filesystem::create_symlink(records, link);
    ChildProcess member([&](ChildProcess&) {
        if (!platform::test::becomeUser(4243, 4243, {suite}))
            return 9;
        return platform::openSiteFile(theirs, O_WRONLY | O_CLOEXEC) >= 0 ? 0 : 1;
    });
    ASSERT_EQ(member.wait(), 0);
    ChildProcess console([&](ChildProcess&) {
        if (!platform::test::becomeUser(4242, 4242, {suite}))
            return 9;
        const auto opens = [](const std::filesystem::path& file) {
            const int fd = platform::openExistingSiteFile(file, O_WRONLY | O_CLOEXEC);
            return fd >= 0 && ::close(fd) == 0;
        };
        if (!opens(records))
            return 1;
        if (opens(log / "missing.alm") || errno != ENOENT || std::filesystem::exists(log / "missing.alm"))
            return 2;
        // A missing folder holds no file either, and is nothing to tell.
        std::string why;
        if (platform::openExistingSiteFile(log / "missing" / "records.alm", O_RDONLY | O_CLOEXEC,
                                           platform::kSiteFileMode, &why) >= 0 ||
            errno != ENOENT || !why.empty())
            return 4;
        return opens(theirs) || opens(link) ? 3 : 0;
    });
    EXPECT_EQ(console.wait(), 0);
}

// In a folder every member may change (a recording folder: 0770, not
// sticky), a member who swaps a folder on the way for a link to a folder
// only the suite writes makes no program write there; a link a trusted user
// keeps in a sticky folder (an installation named through /tmp) is followed.
TEST_F(SiteFolders, AFolderOnTheWaySwappedForALinkIsNeverFollowed)
{
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    const auto recordings = home.dir() / "recordings", guarded = home.dir() / "guarded";
    ASSERT_TRUE(platform::makeSiteFolders(recordings));
    ASSERT_EQ(::mkdir(guarded.c_str(), 0755), 0);
    ChildProcess member([&](ChildProcess&) {
        if (!platform::test::becomeUser(4243, 4243, {suite}))
            return 9;
        return ::symlink(guarded.c_str(), (recordings / "Gate").c_str());
    });
    ASSERT_EQ(member.wait(), 0);
    std::string why;
    EXPECT_LT(platform::openSiteFile(recordings / "Gate" / "clip.dsc", O_WRONLY | O_CLOEXEC, platform::kSiteFileMode,
                                     &why),
              0);
    EXPECT_NE(why.find("link"), std::string::npos) << why;
    EXPECT_FALSE(std::filesystem::exists(guarded / "clip.dsc"));

    const auto named = std::filesystem::path("/tmp") / ("mrv-site-link-" + std::to_string(::getpid()));
    std::filesystem::create_symlink(home.dir(), named);
    const int fd = platform::openSiteFile(named / "recordings" / "kept.dsc", O_WRONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    ::close(fd);
    std::filesystem::remove(named);
    EXPECT_TRUE(std::filesystem::exists(recordings / "kept.dsc"));
}

namespace {

std::string fileText(const std::filesystem::path& file)
{
    std::string text;
    if (FILE* f = std::fopen(file.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            text.append(buffer, n);
        std::fclose(f);
    }
    return text;
}

// A file of user `uid` with `mode`, made by root.
void plant(const std::filesystem::path& file, uid_t uid, mode_t mode)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    ASSERT_GE(fd, 0) << file;
    ASSERT_EQ(::fchown(fd, uid, uid), 0);
    ASSERT_EQ(::fchmod(fd, mode), 0);
    ::close(fd);
}

} // namespace

// What is said about another user's entry under a name names what is there
// and what became of it: a lock file another user keeps is said to be
// replaced only once a fresh one took its name; a plain file where a server
// binds its socket is no socket left by a server; a link under a mailslot's
// name is no reader of another user.
TEST_F(SiteFolders, MessagesNameTheEntryFoundAndWhatBecameOfIt)
{
    TempHome home;
    ::chmod(home.dir().c_str(), 0755);
    const uid_t self = 4242, other = 4243;
    const auto sticky = home.dir() / "sticky", own = home.dir() / "own";
    ASSERT_EQ(::mkdir(sticky.c_str(), 01777), 0);
    ASSERT_EQ(::chmod(sticky.c_str(), 01777), 0);
    ASSERT_EQ(::mkdir(own.c_str(), 0755), 0);
    ASSERT_EQ(::chown(own.c_str(), self, self), 0);
    ASSERT_NO_FATAL_FAILURE(plant(sticky / "held.lock", other, 0600));
    ASSERT_NO_FATAL_FAILURE(plant(own / "held.lock", other, 0600));
    ASSERT_NO_FATAL_FAILURE(plant(sticky / "channel", other, 0644));
    // Each line the user's process writes on its standard error or returns.
    const auto said = home.dir() / "said";
    ASSERT_NO_FATAL_FAILURE(plant(said, self, 0600));
    ChildProcess user([&](ChildProcess&) {
        if (!platform::test::becomeUser(self, self, {suite}))
            return 9;
        const int out = ::open(said.c_str(), O_WRONLY | O_CLOEXEC);
        if (out < 0 || ::dup2(out, 2) < 0)
            return 8;
        std::string error;
        const int refused = platform::openPrivateLock(sticky / "held.lock", &error);
        std::fprintf(stderr, "returned: %s\n", error.c_str());
        const int replaced = platform::openPrivateLock(own / "held.lock");
        error.clear();
        const bool served = platform::LocalChannelServer::create(sticky / "channel", &error) != nullptr;
        std::fprintf(stderr, "returned: %s\n", error.c_str());
        std::fflush(stderr);
        return refused < 0 && replaced >= 0 && !served ? 0 : 1;
    });
    ASSERT_EQ(user.wait(), 0) << fileText(said);
    const std::string text = fileText(said);
    const std::string held = (sticky / "held.lock").string() + " is a plain file of user 4243 with mode 600";
    EXPECT_NE(text.find(held + ", and only its owner, the folder's owner or root may replace it"), std::string::npos)
        << text;
    EXPECT_EQ(text.find(held + "; a fresh one"), std::string::npos) << text;
    EXPECT_NE(text.find((own / "held.lock").string() + " is a plain file of user 4243 with mode 600; a fresh one took "
                                                        "its name"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find((sticky / "channel").string() + " holds a plain file of user 4243, which may be removed only"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("socket left there"), std::string::npos) << text;

    // A link to a socket under a mailslot's name.
    const auto reader = home.dir() / "reader.sock";
    const int sock = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::snprintf(addr.sun_path, sizeof addr.sun_path, "%s", reader.c_str());
    ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    const auto slot = platform::mailslotPath("alm");
    std::filesystem::create_directories(slot.parent_path());
    std::filesystem::create_symlink(reader, slot);
    std::string error;
    EXPECT_FALSE(platform::MailslotClient("alm").write("x", &error));
    EXPECT_NE(error.find("has no reader: its name holds a link of root (0)"), std::string::npos) << error;
    ::close(sock);
}

// A writer killed midway leaves its hidden part: its user's next sweep of
// the folder removes it, and nothing else of a like name: not a live
// writer's part, not another user's, not a name of another form. A whole
// file of a name sweeps the leftovers of that name as it is made.
TEST_F(SiteFolders, ThePartsOfKilledWritersGoAndNoOtherFileOfALikeName)
{
    TempHome home;
    const auto folder = home.dir() / "shared";
    std::filesystem::create_directories(folder / "below");
    ::chmod(home.dir().c_str(), 0755);
    ::chmod(folder.c_str(), 0777);
    ::chmod((folder / "below").c_str(), 0777);
    const auto names = [&] {
        std::vector<std::string> all;
        for (const auto& e : std::filesystem::recursive_directory_iterator(folder))
            if (e.is_regular_file())
                all.push_back(std::filesystem::relative(e.path(), folder).string());
        std::sort(all.begin(), all.end());
        return all;
    };
    // A writer as `uid` of `file`, held after its first bytes until killed.
    const auto writer = [&](uid_t uid, const std::filesystem::path& file) {
        auto child = std::make_unique<ChildProcess>([&, uid, file](ChildProcess& self) {
            if (!platform::test::becomeUser(uid, uid, {suite}))
                return 9;
            platform::AtomicSiteFile out(file, 0640);
            if (out.fd() < 0 || ::write(out.fd(), "part", 4) != 4)
                return 1;
            self.ready();
            ::pause();
            return 0;
        });
        EXPECT_TRUE(child->waitReady());
        return child;
    };
    const auto killedWriter = [&](uid_t uid, const std::filesystem::path& file) {
        const auto before = names();
        writer(uid, file)->kill();
        std::vector<std::string> made;
        for (const auto& n : names())
            if (std::find(before.begin(), before.end(), n) == before.end())
                made.push_back(n);
        EXPECT_EQ(made.size(), 1u);
        return made.empty() ? std::string() : made.front();
    };
    const auto asService = [&](const std::function<int()>& body) {
        ChildProcess child([&](ChildProcess&) { return platform::test::becomeUser(service, service, {suite}) ? body() : 99; });
        return child.wait();
    };
    const std::string killed = killedWriter(service, folder / "rec.dat");
    const std::string killedBelow = killedWriter(service, folder / "below" / "rec.dat");
    const std::string ofTheIni = killedWriter(service, folder / "site.ini");
    const std::string members = killedWriter(4243, folder / "rec.dat");
    const auto live = writer(service, folder / "live.dat");
    for (const char* other : {".rec.dat.0123", "rec.dat.0123456789abcdef", ".rec.dat.0123456789ABCDEF"}) {
        const int fd = ::open((folder / other).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0640);
        ASSERT_EQ(::fchown(fd, service, suite), 0);
        ::close(fd);
    }
    const auto all = names();

    // The ini's own next write sweeps its name only.
    ASSERT_EQ(asService([&] { return platform::writeSiteFileAtomically(folder / "site.ini", "x", 0640) ? 0 : 1; }), 0);
    std::vector<std::string> expected = all;
    std::erase(expected, ofTheIni);
    expected.push_back("site.ini");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names(), expected);

    EXPECT_EQ(asService([&] { return static_cast<int>(platform::removeLeftoverParts(folder, {}, {}, true)); }), 2);
    std::erase(expected, killed);
    std::erase(expected, killedBelow);
    EXPECT_EQ(names(), expected);
    EXPECT_NE(std::find(expected.begin(), expected.end(), members), expected.end());
}
