#pragma once
// Paths of the tree's files for tests and benchmarks: source files (test
// peers, data, golden files) and what the build made (programs in bin/,
// libraries in lib/, folders a test writes). Resolved at run time from the
// running program's own place, the build folder's bin/, so that nothing of
// the clone's folder is compiled in. The returned strings live as long as
// the process.
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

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

} // namespace mrv::test
