#pragma once
// The import of one orphan recording: its archive header ".arch" when there
// is one, else its descriptor ".dsc", else its older ".dat". A recording
// with its ".rec" and ".rcm" beside it goes through CRecImport (its own
// camera and expiry); any other is read through the recording reader and
// gets a row of camera -1 (an archived copy: its archived camera when that
// camera exists) with the given protection password ("__none": the one of
// camera -1). The id and the row go in one write transaction. The row names
// the set by its full path; a set that a row already names, by any path to
// the same files, is refused, as two rows of one set would delete each
// other's files.
#include <QString>

#include <cstdint>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::recovery {

struct ImportResult {
    std::int16_t result = 0; // 0 imported (or nothing to import), -1 failed
    std::int32_t id = -1;    // the recs id written, -1 when none
    QString error;           // what failed
};

// Whether table ref has a row for `camera`, and the error of an import
// given one it has not (nothing is imported for it).
bool CameraExists(brennix::C_DBConnection& conn, std::int32_t camera);
QString noCamera(std::int32_t camera);
// A recording's path as its row names it: a share path ("\\server\share\...")
// as it stands, any other made absolute against the current folder.
QString RowPath(const QString& path);
// `path`: any file of the recording's set (its extension chooses nothing).
ImportResult ImportFile(brennix::C_DBConnection& conn, const QString& path, const QString& password);
// One file: ".arch", ".dsc" or ".dat".
ImportResult ImportRecording(brennix::C_DBConnection& conn, const QString& file, std::int32_t camera,
                             const QString& password);

} // namespace mrv::recovery

namespace mrv::recovery {

// Whether `extension` (without its dot) is one of a recording file set's:
// descriptors, section files, track files, ".rec", ".rcm", ".arch".
bool IsRecordingSetExtension(const QString& extension);
// Deletes the files "<name>.<extension>" of `folder` whose extension is one
// of the set's (never "<name>.txt" or another file that shares the name),
// under the recording's lock; 0, or -1 when the lock stays held elsewhere
// for a second (nothing deleted) or at the first file that cannot be
// deleted (its reason in *error; files deleted before stay deleted).
std::int16_t DeleteRecordingFiles(const QString& folder, const QString& name, QString* error = nullptr);

} // namespace mrv::recovery
