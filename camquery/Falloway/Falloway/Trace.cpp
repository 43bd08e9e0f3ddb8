#include "Falloway/Trace.h"

#include "mrv/log/mrvlog.h"

namespace mrv::falloway {

void trace(std::string_view line)
{
    mrv::log::ilog_info("%.*s", static_cast<int>(line.size()), line.data());
}

} // namespace mrv::falloway
