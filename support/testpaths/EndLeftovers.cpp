// The test run's last test: ends every process whose marking test program
// no longer runs, names each, and fails when there was one, since a test
// that leaves a process behind ends what it started too late. With the
// run's start stamp (the file the run's first test touched) it also removes
// the suite's named events and shared blocks (/dev/shm/mrv.*, sem.mrv.*)
// that the run made and no process holds any more and whose installation
// is gone from the temporary folder: every test installation names its
// own. A second mode checks that no test stamped a disk of the machine; a
// third that the run left nothing in the temporary folder (the run's first
// test lists what was there before it, "--note-start").
#include "mrv/test/Leftovers.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

bool newer(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
}

// Every /dev/shm object a process maps or holds open.
std::set<std::string> heldShm()
{
    std::set<std::string> held;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return held;
    while (const dirent* e = ::readdir(proc)) {
        if (e->d_name[0] < '0' || e->d_name[0] > '9')
            continue;
        const std::string base = std::string("/proc/") + e->d_name;
        if (FILE* maps = std::fopen((base + "/maps").c_str(), "r")) {
            char line[4096];
            while (std::fgets(line, sizeof line, maps))
                if (const char* at = std::strstr(line, "/dev/shm/")) {
                    std::string name(at + 9);
                    name = name.substr(0, name.find_first_of(" \n"));
                    held.insert(name);
                }
            std::fclose(maps);
        }
        if (DIR* fds = ::opendir((base + "/fd").c_str())) {
            while (const dirent* f = ::readdir(fds)) {
                char target[PATH_MAX];
                const ssize_t n = ::readlink((base + "/fd/" + f->d_name).c_str(), target, sizeof target - 1);
                if (n > 9 && std::strncmp(target, "/dev/shm/", 9) == 0)
                    held.insert(std::string(target + 9, static_cast<std::size_t>(n) - 9));
            }
            ::closedir(fds);
        }
    }
    ::closedir(proc);
    return held;
}

// The keys of the installations that still exist in the temporary folder,
// where the tests make theirs (a folder, or a site's folder in one): their
// objects are theirs, also those no process holds for the moment (a killed
// service's event that its next start takes up), and a run beside this one
// may still be using them.
std::set<std::string> liveInstallations()
{
    std::set<std::string> keys;
    const char* tmp = std::getenv("TMPDIR");
    std::string root = tmp && *tmp ? tmp : "/tmp";
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    const auto addFolders = [&keys](const std::string& folder, int depth, const auto& self) -> void {
        DIR* dir = ::opendir(folder.c_str());
        if (!dir)
            return;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name == "." || name == ".." || (e->d_type != DT_DIR && e->d_type != DT_UNKNOWN))
                continue;
            const std::string path = folder + "/" + name;
            struct stat st{};
            if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
            keys.insert(mrv::test::installationKey(path));
            if (depth > 1)
                self(path, depth - 1, self);
        }
        ::closedir(dir);
    };
    addFolders(root, 2, addFolders);
    return keys;
}

int removeRunsShm(const char* stamp)
{
    struct stat since{};
    if (::stat(stamp, &since) != 0)
        return 0;
    const std::set<std::string> held = heldShm();
    const std::set<std::string> live = liveInstallations();
    int removed = 0;
    DIR* shm = ::opendir("/dev/shm");
    if (!shm)
        return 0;
    while (const dirent* e = ::readdir(shm)) {
        const std::string name = e->d_name;
        if (name.rfind("mrv.", 0) != 0 && name.rfind("sem.mrv.", 0) != 0)
            continue;
        const std::size_t keyAt = name.find("mrv.") + 4;
        if (live.count(name.substr(keyAt, 12)))
            continue;
        const std::string path = "/dev/shm/" + name;
        struct stat st{};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || !newer(st.st_mtim, since.st_mtim) ||
            held.count(name))
            continue;
        if (::unlink(path.c_str()) == 0)
            ++removed;
    }
    ::closedir(shm);
    return removed;
}

std::string temporaryFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

} // namespace

int main(int argc, char** argv)
{
    // With "--note-start STAMP": the run begins; STAMP lists what the
    // temporary folder holds now.
    if (argc == 3 && std::strcmp(argv[1], "--note-start") == 0) {
        FILE* stamp = std::fopen(argv[2], "w");
        if (!stamp)
            return 1;
        const std::string listing = mrv::test::listFolder(temporaryFolder());
        const bool written = std::fwrite(listing.data(), 1, listing.size(), stamp) == listing.size();
        return std::fclose(stamp) == 0 && written ? 0 : 1;
    }
    // With "--temporary-files STAMP": fails when the run left an entry in
    // the temporary folder that was not there at its start.
    if (argc == 3 && std::strcmp(argv[1], "--temporary-files") == 0) {
        std::string before;
        if (FILE* stamp = std::fopen(argv[2], "r")) {
            char chunk[4096];
            for (std::size_t n; (n = std::fread(chunk, 1, sizeof chunk, stamp)) > 0;)
                before.append(chunk, n);
            std::fclose(stamp);
        } else {
            std::printf("the run's start stamp %s is missing\n", argv[2]);
            return 1;
        }
        const auto left = mrv::test::entriesSince(temporaryFolder(), before);
        for (const auto& path : left)
            std::printf("left in the temporary folder: %s\n", path.c_str());
        std::printf("%zu entries left in the temporary folder\n", left.size());
        // MRV_SITE_KEEP asks the site scenarios to keep their folders there.
        return left.empty() || std::getenv("MRV_SITE_KEEP") ? 0 : 1;
    }
    // With "--drive-identities STAMP": fails when a test stamped a disk of
    // the machine (an identity file at a mount point's root since STAMP).
    if (argc == 3 && std::strcmp(argv[1], "--drive-identities") == 0) {
        const char* tmp = std::getenv("TMPDIR");
        const auto found =
            mrv::test::driveIdentitiesSince("/proc/self/mountinfo", argv[2], tmp && *tmp ? tmp : "/tmp");
        for (const auto& path : found)
            std::printf("written outside the tests' own folders: %s\n", path.c_str());
        std::printf("%zu identity files written at the machine's mount points\n", found.size());
        return found.empty() ? 0 : 1;
    }
    const auto ended = mrv::test::endMarkedProcesses(false, true);
    for (const auto& line : ended)
        std::printf("left behind by a test program that ended: %s\n", line.c_str());
    std::printf("%zu processes left behind\n", ended.size());
    if (argc > 1)
        std::printf("%d named events and shared blocks of the run's installations removed\n", removeRunsShm(argv[1]));
    return ended.empty() ? 0 : 1;
}
