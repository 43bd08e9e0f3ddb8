#pragma once
// A QFile on a file of a folder others may write (log/, tmp/, run/, the
// recording folders): opened through mrv::platform::openSiteFile, so never
// through a link, and an existing file only when its owner and mode are
// ones the suite trusts; a file it makes has the suite's modes.
#include "mrv/platform/SiteFiles.h"

#include <QFile>
#include <QString>

namespace mrv::brennix {

struct SiteFileUse {
    mrv::platform::SiteFileOwners owners = mrv::platform::SiteFileOwners::Suite;
    // A service's own log or record: what a member put under the name is
    // removed and the file made anew (where the folder lets it).
    bool replace = false;
    mode_t mode = mrv::platform::kSiteFileMode;
};

// A service's own log or record, in a folder the suite's user owns.
inline constexpr SiteFileUse kServiceFile{mrv::platform::SiteFileOwners::Suite, true, mrv::platform::kSiteFileMode};
// A file every operator's programs write (the user log, the day's records).
inline constexpr SiteFileUse kGroupFile{mrv::platform::SiteFileOwners::Group, false, mrv::platform::kSiteFileMode};

// Opens `file` (its name set) with `openMode` (ReadOnly, WriteOnly or
// ReadWrite, with Append or Truncate). False when it cannot be used; *why
// then, or when something else under the name was replaced, says what
// was found. ReadOnly makes nothing (a missing file is false with an empty
// *why) and reads the very file checked, so that a pipe put under the name
// meanwhile is never waited on: the QFile then has no name (set it again
// after close() to open it once more).
bool OpenSiteFile(QFile& file, QIODevice::OpenMode openMode, const SiteFileUse& use = {}, QString* why = nullptr);

} // namespace mrv::brennix
