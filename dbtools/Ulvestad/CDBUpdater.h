#pragma once
// The schema updater: finds the schema version (0 to 9) of a database file
// of the suite and brings a copy of it up to a target version, one step per
// version (SchemaSteps.h).
//
// Update copies the source into a working file beside DestFileName (a
// consistent copy, also of a database in use), runs each step in a
// transaction of its own and then puts the working file in DestFileName's
// place with one rename: the destination is never missing nor half written.
// When a step fails, the destination holds the version the last successful
// step reached. One upgrade runs at a time per installation (the named
// mutex "dbupd"); a second one waits for it.
//
// Errors go to the error handler (programs show them, the diagnostic tool
// prints them) and stay readable in lastError().
#include <QString>

#include <cstdint>
#include <functional>

namespace mrv::ulvestad {

// The current schema version, the one a new database has.
constexpr int kLastSchemaVersion = 9;

class CDBUpdater {
public:
    CDBUpdater() = default;
    CDBUpdater(const CDBUpdater&) = delete;
    CDBUpdater& operator=(const CDBUpdater&) = delete;

    QString SrcFileName() const { return src_; }
    void setSrcFileName(const QString& file) { src_ = file; }
    QString DestFileName() const { return dest_; }
    void setDestFileName(const QString& file) { dest_ = file; }
    // The database password. The embedded files are protected by their
    // permissions; it is kept for the callers that set it.
    QString Password() const { return password_; }
    void setPassword(const QString& password) { password_ = password; }

    // For a caller that holds the source's database-use lock exclusively
    // (it replaces the source with the upgraded copy): the source is read
    // without a shared hold, which that lock would refuse.
    void setSourceLockHeld(bool held) { sourceLockHeld_ = held; }

    // Sets Version from SrcFileName, opened for reading only: 0 to 9, or -1
    // for a file that is missing, unreadable or not a database of the suite.
    void DetectVersion();
    // The version DetectVersion finds in `file`.
    static std::int32_t VersionOf(const QString& file);
    // The version found by the last DetectVersion.
    std::int32_t Version() const { return version_; }

    // Detects the source's version and writes DestFileName at the target
    // version (a plain copy when the source is there already). 0 on
    // success; -1 when the source is not a database of the suite (nothing is
    // written), when DestFileName is empty, or when a copy or step failed.
    std::int32_t Update(std::int16_t TargetVersion = 5);

    // Runs step n (1 to 9) on DestFileName in place: 0 when it now has
    // version n, -1 when the step failed and the file is unchanged. Other
    // numbers do nothing and give 0.
    std::int16_t RunStep(std::int32_t n);
    std::int16_t UpgradeToVersion8() { return RunStep(8); }

    // "''" becomes NULL, then ",," becomes ",NULL,". Kept for callers that
    // clean a value list written as text; the steps never build statements
    // from values, so they do not use it.
    static QString EmptyValuesToNull(const QString& text);

    void setErrorHandler(std::function<void(const QString&)> handler) { onError_ = std::move(handler); }
    const QString& lastError() const { return lastError_; }

    // Puts a consistent, compacted copy of `source` (which others may be
    // writing) at `target` by one rename: a file already there stays whole
    // until the copy is complete. It keeps the target's permissions, or the
    // source's for a new file.
    static bool CompactDatabase(const QString& source, const QString& target, QString* error = nullptr);

    // Makes a new database file of the given version (0 to 9) from the base
    // database and the steps; refuses an existing file.
    static bool createDatabase(const QString& file, int version, QString* error = nullptr);

private:
    std::int32_t fail(const QString& message);

    QString src_;
    QString dest_;
    QString password_;
    std::int32_t version_ = 0;
    bool sourceLockHeld_ = false;
    QString lastError_;
    std::function<void(const QString&)> onError_;
};

} // namespace mrv::ulvestad
