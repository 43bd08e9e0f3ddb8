#include "WriteError.h"

#include "recording/CStennard.h"

#include <mrv/platform/ComError.h>

namespace mrv::recording {

WriteError WriteError::of(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const mrv::platform::ComError& e) {
        return {QString::fromStdString(e.description()), static_cast<int>(e.number()), brennix::IsNoSpace(e)};
    } catch (const std::exception& e) {
        return {QString::fromUtf8(e.what()), 5, false}; // a run-time error without a number of its own
    }
}

bool WriteError::endsRecording() const
{
    return noSpace || (number >= brennix::kErrClose && number <= brennix::kErrWrite);
}

} // namespace mrv::recording
