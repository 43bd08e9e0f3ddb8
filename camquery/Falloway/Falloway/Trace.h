#pragma once
// Diagnostic trace lines of the query control: written to stderr when the
// environment variable MRV_CAMQUERY_TRACE is set, else dropped. Nothing
// depends on them. Every line passes the redaction helper and has its
// control characters escaped (mrv::platform::logText).
#include <string_view>

namespace mrv::falloway {
void trace(std::string_view line);
} // namespace mrv::falloway
