#include "database/CGlobal.h"

#include <atomic>

namespace mrv::brennix {
namespace {
std::atomic<std::int16_t> g_version{0};
std::atomic<std::int16_t> g_revision{0};
std::atomic<std::int16_t> g_userTZIndex{-1};
} // namespace

std::int16_t CGlobal::version() { return g_version.load(std::memory_order_relaxed); }
std::int16_t CGlobal::revision() { return g_revision.load(std::memory_order_relaxed); }
std::int16_t CGlobal::userTZIndex() { return g_userTZIndex.load(std::memory_order_relaxed); }
void CGlobal::setGlobalVersion(std::int16_t value) { g_version.store(value, std::memory_order_relaxed); }
void CGlobal::setGlobalRevision(std::int16_t value) { g_revision.store(value, std::memory_order_relaxed); }
void CGlobal::setGlobalUserTZIndex(std::int16_t value) { g_userTZIndex.store(value, std::memory_order_relaxed); }

} // namespace mrv::brennix
