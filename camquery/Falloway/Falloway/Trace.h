#pragma once
// Diagnostic trace lines of the query control: written to stderr when the
// environment variable MRV_CAMQUERY_TRACE is set, else dropped. Nothing
// depends on them. Texts holding URLs must be redacted by the caller.
#include <string_view>

namespace mrv::falloway {
void trace(std::string_view line);
} // namespace mrv::falloway
