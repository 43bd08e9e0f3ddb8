#pragma once
// The import of one recording that lies on disk into table recs, without
// windows (the main window's "add" key and "mrvtool import" share it): an
// optional copy of its files into another folder first; a recording that
// carries its .rec and .rcm goes to the orphan-recording importer, any
// other gets a new row from what the recording reader reports.
#include <QString>

#include <cstdint>
#include <functional>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::player {

struct ImportResult {
    enum class Outcome {
        Row,       // a new recs row from the recording reader
        RecImport, // restored with its camera from its .rec and .rcm
        Failed,    // copy, reading or database error: nothing imported
    };
    Outcome outcome = Outcome::Failed;
    std::int32_t id = -1;
    std::int32_t frames = 0;
    QString file;  // the recording's file as the row names it
    QString error; // what failed
};

class RecordingImporter {
public:
    explicit RecordingImporter(mrv::brennix::C_DBConnection& connection) : connection_(connection) {}

    // The recording a chosen path names: base + "arch", else "dsc", else
    // "dat" when it exists (cut after the last dot); empty when none does or
    // the path has no dot.
    static QString Resolve(const QString& chosen);

    // Imports one recording (fileName changes to its full path, and to the
    // copy when copied). cameraId: the new row's camera (-1 none); password:
    // the row's access password ("__none": the camera's). A set that a row
    // already names is refused. The user-log entry 5005 follows each
    // recording that reached the database.
    ImportResult ImportRec(QString& fileName, std::int32_t cameraId, const QString& password,
                           const QString& copyToFolder);

    // The user action log (mrvuserlog by default).
    std::function<void(std::int32_t id, const QString& text)> writeUserLog;

private:
    bool copyFiles(QString& fileName, QString folder, QString* error);

    mrv::brennix::C_DBConnection& connection_;
};

} // namespace mrv::player
