#pragma once
// The retention tool's work on the shared database and the recording store.
//
// Expired run (no "oldest " in the arguments): every recording whose expiry
// has passed and that its owner has not locked (recs.lock) is deleted with
// all its files and its rows; one whose expiry action names an archive
// location is first archived there (header file "<name>.arch" and a copy of
// every file of its set, each put in place only when whole) and stays when
// that fails. A location where the archive would land on the recording (its
// own folder, a recording folder, a folder holding its very files) is
// refused.
//
// Oldest-first run ("oldest <unit>##<fraction>"): while the unit's free share
// is below the fraction, the oldest recording on the unit (by its start as
// an instant: local starts converted with the zone) among those that are not
// locked and whose expiry has not passed gives up its oldest section; its row
// then starts at the next section, and its last section takes the whole
// recording with it. A recording still being written is skipped for the rest
// of the run. The unit is a mount point, or a share root "\\server\share"
// reached through its mount point ([Shares] of config.ini); it never carries
// a login. A unit whose free space cannot be read loses nothing.
//
// Either run ends by purging the text events older than the oldest
// recording, less the zone's largest offset.
//
// Files are deleted only in the recording folders of config.ini ([Recording],
// Folder* keys, read at start), never in folders read from the database,
// which remote clients may change; a recording elsewhere is kept and logged.
#include "CRecManager.h"
#include "RetentionLog.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace mrv::ketterly {

struct CommandLine {
    // Wrong: "oldest " without "##" (logged; the event purge still runs).
    // Refused: a unit with a login or a share that is no number (the run
    // ends at once).
    enum Kind { Expired, Oldest, Wrong, Refused };
    Kind kind = Wrong;
    QString unit;
    double fraction = 0;
    // Why a command line is wrong (never repeats a login).
    QString why;
};

// The tool's arguments as one text ("$$$" standing for a TAB).
CommandLine ParseCommandLine(const QStringList& args);

class Retention {
public:
    // Works on the open database connection `connection`.
    Retention(QString connection, RetentionLog& log);

    // Free share of the unit (0 to 1); no value when it cannot be read.
    // Default: the statvfs figures of the unit's folder.
    using FreeShare = std::function<std::optional<double>(const QString& unit)>;
    void setFreeShare(FreeShare f) { freeShare_ = std::move(f); }

    // The expired-recording job; returns how many recordings went.
    int DeleteExpiredRecordings();
    // What the jobs could not do so far: an expired recording not archived
    // or not deleted, a query or an event purge that failed.
    int failures() const { return failures_; }
    // The oldest-first job: 0 when the share was reached, 1 when it could
    // not be (nothing more to delete, or the unit cannot be measured).
    int DeleteOldestRecordings(const QString& unit, double fraction);
    // Deletes the events older than the oldest recording, less the margin.
    void DeleteExpiredTextEvents();
    // Removes from every archive location the hidden copies that an earlier
    // run, killed midway, left unfinished (this user's, held by no run).
    void RemoveArchiveLeftovers();
    // Deletes a recording's rows (recs, its privileges, and the camera row
    // of an imported camera with its last recording) in one transaction.
    bool DeleteFromDB(int id);
    // Writes "<name>.arch" and copies the set into the archive location;
    // 0 when archived, -1 when not (partial copies stay).
    int ArchiveRecording(int id, const QString& file, int location);
    // Checks that a share folder is reachable (its mount point); logs
    // "<code>:<text>" when not.
    void ConnectNetDrive(const QString& folder);

    // The local folder of a unit (a share root through its mount point);
    // empty when the share has no mount point.
    static QString UnitFolder(const QString& unit);
    // A recording path without the login of a share path.
    static QString GetPlainPath(const QString& path);
    // The 110-byte archive header of a recs row (columns camid, rectype,
    // nmx, inittime, endtime, duration, fr, frames, wm, alarmid); empty when
    // a required value is missing or out of range.
    static QByteArray ArchiveHeader(const QVariantList& row);

private:
    struct Rec {
        int id = 0;
        QString file;
        double instant = 0; // start as a UTC day number
        std::optional<int> whenexpired;
    };
    bool onUnit(const QString& file, const QString& unit, const QString& folder, const QString& unitMount,
                QHash<QString, bool>& folders) const;
    bool deleteRecording(int id, const QString& file);
    // Why the set of `base` may not be archived into `folder` as `copies`
    // (from, to) and the header file `arch`: the folder is missing, is the
    // recording's own or a recording folder, or a destination is a source
    // file itself (device and inode). Empty when it may.
    QString archiveRefusal(const QString& base, const QString& folder, const QList<QPair<QString, QString>>& copies,
                           const QString& arch);
    const brennix::RecordingRoots& roots();

    QString connection_;
    RetentionLog& log_;
    FreeShare freeShare_;
    std::optional<brennix::RecordingRoots> roots_;
    int failures_ = 0;
};

// The whole tool: opens its log, reads the arguments, opens the
// installation's database, runs and returns the exit code (0 done, 1 failed,
// 2 wrong command line).
int RunTool(const QStringList& args);

} // namespace mrv::ketterly
