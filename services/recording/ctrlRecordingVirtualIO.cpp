// Virtual inputs switched by a motion-detection task.
#include "ctrlRecording.h"

namespace mrv::recording {

bool ctrlRecording::switchVirtualInput(bool on)
{
    (void)on;
    return false;
}

} // namespace mrv::recording
