#pragma once
// The "drives" of this machine: the mount points of file systems on a block
// device (fixed or removable disks), each ending in "/", in the order the
// system lists them (/proc/self/mountinfo), without repeats.
#include <QStringList>

namespace mrv::brennix {

QStringList LocalDiskMounts();

} // namespace mrv::brennix
