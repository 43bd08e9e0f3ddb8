#pragma once
// The files of one recording's set: its base path (folder and name without
// extension) followed by a dot and any extension (".dsc", ".dat", ".ads" ...).
// Names are matched literally: characters such as '*', '?' or '[' in a base
// name stand for themselves and never widen the set.
#include <string>
#include <vector>

namespace mrv::brennix {

// True when `base` can name a recording: an absolute path with a file name,
// no "." or ".." component and not directly in "/". Anything else (a
// relative path, one that climbs out of its folder) is refused before a file
// is touched.
bool IsRecordingBase(const std::string& base);

// The files of the set, found in the base's folder only: regular files, and
// links as themselves (never followed); never sub-folders.
std::vector<std::string> RecordingSetFiles(const std::string& base);

// The same by name in an open folder (a descriptor, O_PATH will do): the
// entries whose name is `name`, a dot and any extension.
std::vector<std::string> RecordingSetNames(int folder, const std::string& name);

// Whether a writer or a reader holds a file of a set that `name` belongs to:
// `name` is a file's name in `folder`, or a set's base name. A file belongs
// to the set of every base its name begins with followed by a dot
// ("rec.000.mds" to "rec" and to "rec.000"), and all of them lie within the
// set of its shortest base (the name up to its first dot), so that set is
// probed whole, with the file itself: a writer keeps only its current
// section's files open, and a descriptor deleted beside them loses the whole
// recording. Each holds a shared flock on every recording file it has open,
// so an exclusive probe fails while any of them remains. A file that cannot
// be opened (a link, a file gone meanwhile) holds nobody. Under the
// recording's lock (RecordingLock) nobody can open the set between this
// probe and what the caller does next. Every deletion of a recording's file
// asks this one check.
bool RecordingSetInUse(int folder, const std::string& name);
// The same for a file's or a base's path.
bool RecordingSetInUse(const std::string& path);

// Deletes the files of the set `name` names in `folder` (RecordingSetNames)
// unless a writer or a reader holds a file of it (RecordingSetInUse): 0,
// kSetInUse with nothing deleted, or -1 when no file matched or one could
// not be deleted.
constexpr int kSetInUse = -2;
int RemoveRecordingSet(int folder, const std::string& name);
// The same for a base's path.
int RemoveRecordingSet(const std::string& base);

// The base's file name as a pattern of the file commands ("*" and "?"
// wildcards) that matches only that name.
std::string LiteralPattern(const std::string& base);

} // namespace mrv::brennix
