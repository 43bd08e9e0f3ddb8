#pragma once
// Diagnostic trace lines of the query control. They go to the suite's one
// diagnostic log of the native libraries (mrv/log/mrvlog.h: written only
// when MORVANE_DIAGLOG names "stderr" or a file, passed through the
// redaction of credentials). Nothing depends on them.
#include <string_view>

namespace mrv::falloway {
void trace(std::string_view line);
} // namespace mrv::falloway
