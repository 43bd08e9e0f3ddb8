#pragma once
// Paths of the tree's files for tests and benchmarks: source files (test
// peers, data, golden files) and what the build made (programs in bin/,
// libraries in lib/, folders a test writes). Resolved at run time from the
// running program's own place, the build folder's bin/, so that nothing of
// the clone's folder is compiled in. The returned strings live as long as
// the process.
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifndef MRV_SOURCE_FROM_BUILD
#error "link mrvtestpaths: it says where the source root lies from the build folder"
#endif

namespace mrv::test {

namespace detail {
inline const char* keep(std::string path)
{
    static std::mutex lock;
    static std::set<std::string> kept;
    const std::lock_guard<std::mutex> hold(lock);
    return kept.insert(std::move(path)).first->c_str();
}

// A folder's own path ends without "/"; "dir/" keeps its slash, so that a
// name can be appended to it.
inline std::string under(const std::filesystem::path& root, std::string_view rel)
{
    std::string out = (root / std::filesystem::path(rel)).lexically_normal().string();
    if (rel.empty() && out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}
} // namespace detail

// The build folder: the parent of bin/, where this program lies.
inline const std::filesystem::path& buildRoot()
{
    static const std::filesystem::path root = [] {
        std::error_code ec;
        const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
        return ec ? std::filesystem::current_path() : self.parent_path().parent_path();
    }();
    return root;
}

// The root of the source tree.
inline const std::filesystem::path& sourceRoot()
{
    static const std::filesystem::path root = (buildRoot() / MRV_SOURCE_FROM_BUILD).lexically_normal();
    return root;
}

// "<source root>/<rel>": source("media/testpeers/rtsp_peer.py").
inline const char* source(std::string_view rel = {}) { return detail::keep(detail::under(sourceRoot(), rel)); }

// "<build folder>/<rel>": built("lib/fakecv/libfakecv_ok.so").
inline const char* built(std::string_view rel = {}) { return detail::keep(detail::under(buildRoot(), rel)); }

// A program of the tree: program("mrvtool") is "<build folder>/bin/mrvtool".
inline const char* program(std::string_view name) { return built("bin/" + std::string(name)); }

// A program of the tree as another user runs it: the build folder may lie
// where that user cannot go (a clone in root's home, 0700), so the program
// and the build's libraries are linked (copied where a link cannot be made)
// into "<folder>/programs", which every user may enter; `folder` is the
// test's own and goes with it. `environment` is what the run needs besides:
// the libraries' folder, and the leak suppressions where every user reads
// them. `path` is empty when the copy failed.
struct ReachableProgram {
    std::string path;
    std::vector<std::string> environment;
};

inline ReachableProgram reachableProgram(std::string_view name, const std::filesystem::path& folder)
{
    namespace fs = std::filesystem;
    const fs::path programs = folder / "programs";
    std::error_code ec;
    fs::create_directories(programs / "bin", ec);
    const auto linkOrCopy = [](const fs::path& from, const fs::path& to, fs::copy_options how) {
        std::error_code e;
        fs::copy(from, to, how | fs::copy_options::create_hard_links | fs::copy_options::skip_existing, e);
        if (e) {
            e.clear();
            fs::copy(from, to, how | fs::copy_options::skip_existing, e);
        }
        return !e;
    };
    ReachableProgram run;
    const fs::path bin = programs / "bin" / std::string(name);
    if (!linkOrCopy(buildRoot() / "bin" / std::string(name), bin, fs::copy_options::none) ||
        !linkOrCopy(buildRoot() / "lib", programs / "lib", fs::copy_options::recursive))
        return run;
    for (const fs::path& p : {programs, programs / "bin", programs / "lib"})
        fs::permissions(p, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec, ec);
    run.path = bin.string();
    run.environment.push_back("LD_LIBRARY_PATH=" + (programs / "lib").string());
    const char* lsan = std::getenv("LSAN_OPTIONS");
    std::string options = lsan ? lsan : "";
    if (const auto at = options.find("suppressions="); at != std::string::npos) {
        const auto end = options.find(':', at);
        const fs::path from = options.substr(at + 13, end == std::string::npos ? std::string::npos : end - at - 13);
        const fs::path to = programs / "lsan.supp";
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
        fs::permissions(to, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read, ec);
        options.replace(at + 13, from.string().size(), to.string());
        run.environment.push_back("LSAN_OPTIONS=" + options);
    }
    return run;
}

} // namespace mrv::test
