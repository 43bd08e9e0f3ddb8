#pragma once
// The files of the viewer's local recordings and snapshots: their names and
// how a snapshot reaches the disk. Kept apart from the window so that the
// rules (names a camera's name cannot steer, files never written through a
// link or over another file) are tested on their own.
#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <cstdint>

namespace mrv::client::ViewerRecordingFiles {

// The base name of a recording: the camera code followed by the digits of
// the date's day number (days since 30 December 1899, the fraction the time
// of day, whole seconds), separators left out.
QString RecordingBaseName(std::int32_t cameraCode, double date);

// The duration of a recording as its row keeps it: hours × 65536 + minutes
// × 256 + seconds of the whole seconds from `start` to `end` (day numbers);
// 0 when the end is not after the start.
std::int32_t PackedDuration(double start, double end);

// A camera name made safe as a part of a file name: path separators, ".."
// and control characters become "_"; an empty name becomes "camera".
QString SafeNamePart(const QString& name);

// "<camera> yyyyMMdd HHmmss<ext>" (WriteNewFile makes it unique).
QString SnapshotName(const QString& cameraName, const QDateTime& when, const QString& extension);

// The bitmap file of a decoded picture as the camera control delivers it
// (a 40-byte header, 4 bytes more, then rows of 24-bit pixels without
// padding, top row first): rows padded to 4 bytes, the height negative
// (top-down). Empty when the picture is not such a block.
QByteArray SnapshotBitmap(const QByteArray& picture);

// Writes `bytes` to a new file: created exclusively, never through a
// symbolic link. Taken names are tried again with "_2", "_3" ... (at most
// 100). The path written, or empty with the reason in *error.
QString WriteNewFile(const QString& folder, const QString& name, const QByteArray& bytes, QString* error);

} // namespace mrv::client::ViewerRecordingFiles
