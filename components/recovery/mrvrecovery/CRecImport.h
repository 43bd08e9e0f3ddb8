#pragma once
// Puts one recording found on disk back into the shared database: its camera
// from the camera definition beside it (".rcm"; a camera the database no
// longer knows is made again as a camera of imported recordings, code below
// -1), its recs row from its files (CRecDSC) and one events row per entry of
// its text track. The id, a camera made for the import, the recs row, its
// events rows and the removal of privileges an earlier recording of that id
// left behind go in one write transaction (so the id read as max + 1 cannot
// be taken meanwhile): all of them are written, or none.
//
// Times are stored as the recording keeps them: a UTC recording's times
// negative, a local one's positive.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::recovery {

class CRecImport {
public:
    explicit CRecImport(brennix::C_DBConnection& connection);

    // The recording's path; an extension of 3, 4 or 6 characters (".dsc",
    // ".arch", ".h00012" ...) is dropped, any other is kept.
    void setFileName(const QString& path);
    const QString& FileName() const { return base_; }
    // The drive (mount point, trimmed) the recording was found on. A camera
    // of imported recordings lists the drives its recordings were found on
    // in `pth`, joined by "|" ("/media/a/|/media/b/"); the import puts the
    // drive in front when the list lacks it.
    void setDrive(const QString& drive);
    // The drives of such a list, and the list of drives.
    static QStringList DriveList(const QString& pth);
    static QString JoinDrives(const QStringList& drives);
    const QString& Drive() const { return drive_; }
    bool HasText() const { return hasText_; }
    // Where notes go ("Recording already in DB" ...).
    void setLog(std::function<void(const QString&)> log) { log_ = std::move(log); }

    // 0 imported (or, with the test on, already listed in recs), -1 not.
    std::int16_t ImportRec(bool IgnoreIfAlreadyInDB);
    // After a successful import: the recs id written (-1 when none) and the
    // camera code.
    std::int32_t NewId() const { return newId_; }
    std::int32_t CameraCode() const { return camera_; }
    // Why the last import failed (for a message box or a log line).
    const QString& lastError() const { return error_; }

    // The cod of the ref row with that hardware id and channel count (the
    // row of defaults never matches); -1 when none.
    std::int32_t FindCamByRefId(double id, std::uint8_t num);
    std::int32_t FindCamByAddress(const QString& name, const QString& address, std::int32_t port,
                                  const QString& model, std::uint8_t num);

    // Packed duration (hours << 16 | minutes << 8 | seconds) of a span of
    // day numbers; -1 when it does not fit (32768 hours on).
    static std::int64_t PackedDuration(double start, double end);

private:
    std::int16_t fail(const QString& why);
    void note(const QString& text) const;

    brennix::C_DBConnection& conn_;
    QString base_;
    QString drive_;
    bool hasText_ = false;
    std::int32_t newId_ = -1;
    std::int32_t camera_ = -1;
    QString error_;
    std::function<void(const QString&)> log_;
};

} // namespace mrv::recovery
