#include "Falloway/Trace.h"

#include "mrv/platform/LogText.h"

#include <cstdio>
#include <cstdlib>

namespace mrv::falloway {

void trace(std::string_view line)
{
    static const bool enabled = std::getenv("MRV_CAMQUERY_TRACE") != nullptr;
    if (!enabled)
        return;
    const std::string safe = mrv::platform::logText(line);
    std::fprintf(stderr, "%.*s\n", static_cast<int>(safe.size()), safe.data());
}

} // namespace mrv::falloway
