#include "Falloway/Trace.h"

#include <cstdio>
#include <cstdlib>

namespace mrv::falloway {

void trace(std::string_view line)
{
    static const bool enabled = std::getenv("MRV_CAMQUERY_TRACE") != nullptr;
    if (enabled)
        std::fprintf(stderr, "%.*s\n", static_cast<int>(line.size()), line.data());
}

} // namespace mrv::falloway
