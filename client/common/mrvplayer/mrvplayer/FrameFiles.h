#pragma once
// Files made from the picture a camera control shows (GetCurrentImage in
// format 1: a 40-byte bitmap information header, 4 bytes more, then rows of
// 24-bit pixels, blue first, without padding, top row first): the bitmap
// and JPEG files of snapshots and printed pages, and how such a file
// replaces one the user chose to overwrite.
#include <QByteArray>
#include <QString>

namespace mrv::player::FrameFiles {

// The quality snapshots are encoded at.
inline constexpr int kJpegQuality = 90;

// The bitmap file of the picture: rows padded to 4 bytes, the height
// negative (top-down), the size field the file's true length. Empty when the
// bytes are no such picture.
QByteArray BitmapFile(const QByteArray& picture);

// The picture encoded as a JPEG file, the same way up as BitmapFile shows
// it. Empty when the bytes are no such picture or the encoder fails.
QByteArray JpegFile(const QByteArray& picture, int quality = kJpegQuality);

// Whether a chosen path asks for a bitmap: its last three characters are
// "bmp" in any letter case; anything else gets JPEG.
bool IsBitmapPath(const QString& path);

// Writes the bytes to a temporary file beside `path` and renames it over
// the path, so that an existing file stays whole until the new one is
// complete. False, with the reason in *error, when it could not be written.
bool ReplaceFile(const QString& path, const QByteArray& bytes, QString* error);

// What a snapshot of the shown frame is made from.
struct SnapshotSource {
    // A recording of JPEG frames gives its stored bytes unchanged.
    bool jpegRecording = false;
    QByteArray storedJpeg;
    // Any other: the control's picture, once the window knows its width.
    QByteArray picture;
    int knownWidth = 0;
};

// Writes the snapshot to `path` (a bitmap or a JPEG file by IsBitmapPath;
// a JPEG recording's bytes whatever the name). *written says whether a file
// was made: nothing is written without a picture. False, with the reason in
// *error, when the picture could not be encoded or the file not written;
// a file the path named before stays as it was then.
bool WriteSnapshot(const QString& path, const SnapshotSource& source, bool* written, QString* error);

} // namespace mrv::player::FrameFiles
