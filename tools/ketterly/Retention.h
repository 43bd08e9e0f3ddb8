#pragma once
// The retention tool's work on the shared database and the recording store.
//
// Expired run (no arguments): every recording whose expiry has passed and
// that is neither locked by its owner (recs.lock) nor in use is deleted with
// all its files and its rows. A recording whose expiry action names an
// archive location is deleted as well: no archive writer exists yet, and the
// log says so for each one.
//
// Oldest-first run ("oldest", "<unit>##<fraction>"): while the unit's free
// share is below the fraction, the oldest recording on the unit among those
// that are not locked and whose expiry has not passed (or that have none)
// gives up its oldest section; its descriptor and row then start at the next
// section, and its last section takes the whole recording with it. The unit
// is a mount point, or a share root "\\server\share" reached through its
// mount point ([Shares] of config.ini); it never carries a login. The
// fraction is written with "." whatever the locale.
//
// Files are deleted only in the recording folders the database configures
// for the cameras and programs (ref.pth, progcam.pth); a recording elsewhere
// is kept and logged.
//
// A recording is in use while any process has one of its files open (a
// writer or a player): the platform's "open with no sharing" test fails
// then, and such a recording is left alone.
#include "RetentionLog.h"

#include "recording/RecordingRoots.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace mrv::ketterly {

struct CommandLine {
    enum Kind { Expired, Oldest, Wrong };
    Kind kind = Wrong;
    QString unit;
    double fraction = 0;
    // Why a command line is wrong (never repeats a login).
    QString why;
};

// The tool's arguments: none, or "oldest" and "<unit>##<fraction>" (also as
// one argument "oldest <unit>##<fraction>").
CommandLine ParseCommandLine(const QStringList& args);

class Retention {
public:
    // Works on the open database connection `connection`.
    Retention(QString connection, RetentionLog log);

    // Free share of the unit (0 to 1); no value when it cannot be read.
    // Default: the statvfs figures of the unit's folder.
    using FreeShare = std::function<std::optional<double>(const QString& unit)>;
    void setFreeShare(FreeShare f) { freeShare_ = std::move(f); }

    // Deletes the expired recordings; returns how many were deleted.
    int DeleteExpired();
    // Deletes sections of the unit's oldest recordings until its free share
    // reaches `fraction`. Returns 0 when the share was reached, 1 when it
    // could not be (no more recordings to delete, or the free space cannot
    // be read; both are logged).
    int DeleteOldest(const QString& unit, double fraction);

    // The local folder of a unit (a share root through its mount point);
    // empty when the share has no mount point.
    static QString UnitFolder(const QString& unit);

private:
    struct Rec {
        int id = 0;
        QString base;      // local path of the file set without extension
        double inittime = 0;
        double endtime = 0;
        bool hasEnd = false;
        int frames = 0;
        bool hasFrames = false;
        int whenexpired = -1;
    };
    enum class Step { SectionDeleted, RecordingDeleted, Skipped };

    QList<Rec> select(const QString& where, const QVariantList& values) const;
    bool onUnit(const Rec& r, const QString& unit, const QString& folder) const;
    // Deletes the whole recording (files, recs row, its privileges).
    bool deleteRecording(const Rec& r);
    // Deletes the oldest section of a recording (the whole recording when it
    // has no other, or when its set has tracks that are kept per section).
    Step deleteOldestSection(Rec& r);
    static bool inUse(const QString& base);
    bool execute(const QString& sql, const QVariantList& values) const;

    QString connection_;
    RetentionLog log_;
    FreeShare freeShare_;
    // The recording folders of the cameras and programs (read once, when
    // the first recording is deleted).
    std::optional<brennix::RecordingRoots> roots_;
};

// The whole tool: parses the arguments, opens the installation's database,
// runs and returns the exit code (0 done, 1 failed, 2 wrong command line).
int RunTool(const QStringList& args);

} // namespace mrv::ketterly
