#pragma once
// A user outside the suite (nobody, 65534) making one of the suite's named
// events before the services start, as one who squats its name would.
#include "mrv/platform/NamedEvent.h"

#include <sys/wait.h>
#include <unistd.h>

namespace mrv::corrimar::test {

// True when the event was made so. Root only.
inline bool squatEvent(const char* name, mrv::platform::NamedEvent::Reset reset)
{
    const pid_t squatter = ::fork();
    if (squatter == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        ::_exit(mrv::platform::NamedEvent::create(name, reset) ? 0 : 1);
    }
    int status = -1;
    return squatter > 0 && ::waitpid(squatter, &status, 0) == squatter && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

} // namespace mrv::corrimar::test
