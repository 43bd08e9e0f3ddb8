#pragma once
// The import of the alarm clips that cameras' alarm application keeps: per
// camera the clip list, the two files of every clip (index ".hhh" and frame
// data ".dat" of the older recording format) into the installation's
// "CamAlarms/<camera code>/" folder, one type-2 recs row per clip that points
// at its ".dat" file, and, once every clip was entered, the request that
// clears the camera's store. The class blocks on its requests: callers with
// a window run it on a thread of its own, with a database connection opened
// on that thread.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::player {

struct AlarmCamera {
    std::int32_t code = 0;
    QString name;
    QString address;
    std::int32_t port = 80;
    QString user;
    QString password;
    QString accessPassword; // guards the camera's recordings; empty: none
    QString brand;
    QString model;
    std::uint8_t channel = 0;
};

// What one clip's files say: the columns of its recs row.
struct AlarmClip {
    double start = 0;     // local OLE date of the first index entry
    double end = 0;       // of the last
    std::int32_t duration = 0; // hours * 65536 + minutes * 256 + seconds
    QString fr;
    std::int32_t frames = 0;
    std::int32_t wm = 1;  // 0 when the first frame ends with FF D9
};

class ClipImporter {
public:
    // What the import of one camera did.
    struct Outcome {
        bool listFetched = false;
        bool failed = false;   // a clip could not be fetched or had a bad name
        std::int32_t clips = 0;   // clip names worked through
        std::int32_t entered = 0; // rows written
        bool cleared = false;  // the clear request was sent
        bool bounded = false;  // a bound of the import left clips on the camera
        bool aborted = false;  // a database error ended the import
    };

    // What one import of a camera takes at most: the list's bytes, the
    // clips worked through, each clip file's bytes and all bytes fetched.
    static constexpr qint64 kMaxListBytes = 65536;
    static constexpr std::int32_t kMaxClips = 255;
    static constexpr qint64 kMaxClipFileBytes = 32 << 20;
    static constexpr qint64 kMaxImportBytes = qint64(1) << 30;

    explicit ClipImporter(mrv::brennix::C_DBConnection& db) : db_(db) {}

    // The cameras of the database (code above -1), in the database's order.
    static std::vector<AlarmCamera> LoadCameras(mrv::brennix::C_DBConnection& db);
    // The path of a camera's request below "/recordings/" (list, clip
    // files) or of its clear request, through the channel on a model with
    // several.
    // `what` is "recordings.txt" or a clip name with its extension.
    static QString RequestPath(const AlarmCamera& camera, int channels, const QString& what, bool clear = false);
    // The clip names of a list text: its lines up to the last line feed,
    // blank ones dropped; *closed tells whether nothing but blanks follows
    // the last line feed.
    static QStringList ClipNames(const QByteArray& list, bool* closed = nullptr);
    // The local name of a listed clip ("stored/" removed), or nothing when
    // what remains is not a plain name of [A-Za-z0-9._-].
    static std::optional<QString> LocalClipName(const QString& listed);
    // Reads a fetched clip; nothing when its files do not make one.
    static std::optional<AlarmClip> ReadClip(const QString& datPath);
    // What a clip's index and the start of its data (at least its first
    // frame) say; nothing when they make no clip.
    static std::optional<AlarmClip> ParseClip(const QByteArray& index, const QByteArray& data);
    // The length of the first frame an index gives; -1 for an index
    // without an entry.
    static qint32 FirstFrameLength(const QByteArray& index);
    // The folder the camera's clips go to.
    static QString ClipFolder(std::int32_t cameraCode);

    Outcome ImportCamera(const AlarmCamera& camera);

    // Called on the importing thread, with the number (from 1) of the clip
    // of the camera's list about to be fetched.
    std::function<void(int clip)> onClip;
    std::function<void()> onNewRecording;
    int timeoutMs = 20000;

private:
    // The answer's body; nothing when the request failed, the answer is no
    // success or it is longer than `maxBytes`.
    std::optional<QByteArray> fetch(const AlarmCamera& camera, const QString& path, qint64 maxBytes) const;
    bool enterClip(const AlarmCamera& camera, const QString& datPath, const AlarmClip& clip, bool* dbFailed);

    mrv::brennix::C_DBConnection& db_;
    int channels_ = 1;
};

} // namespace mrv::player
