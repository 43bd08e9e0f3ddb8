/*
 * Builds the lazy-write settings from three DWORDs under the media key; each read passes the
 * struct's own default as its fallback, so a missing value leaves that default in place.
 */
#include "CStennard.h"

#include "mrv/platform/Registry.h"

namespace mrv::stennard {

StennardSettings StennardSettings::fromRegistry(const mrv::platform::Registry& registry)
{
    using mrv::platform::kMediaKey;
    StennardSettings s;
    s.LazyWriteTimeout = registry.readDword(kMediaKey, "LazyWriteTimeout", s.LazyWriteTimeout);
    s.LazyWriteSize = registry.readDword(kMediaKey, "LazyWriteSize", s.LazyWriteSize);
    s.LazyWriteAlwaysWriteSizeMultiples =
        registry.readDword(kMediaKey, "LazyWriteAlwaysWriteSizeMultiples", s.LazyWriteAlwaysWriteSizeMultiples);
    return s;
}

} // namespace mrv::stennard
