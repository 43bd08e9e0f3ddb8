#pragma once
// The recording units in use. Every recording process registers the unit of
// its recording folder when it starts and releases it when it stops, so the
// free-space job knows which units to watch and which retention run belongs
// to which unit.
//
// A unit is either a local file system, named by its mount point (the mount
// point of /proc/self/mountinfo that holds the folder), or a network share,
// named by its root "\\server\share"; a share is reached through the mount
// point the [Shares] table of config.ini gives it. A share's user and
// password are kept in memory only: they are never logged and never passed
// on a command line (other programs get the unit, which carries no login).
//
// Everything runs on the service's thread; nothing here is locked.
#include <QString>

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace mrv::recording {

struct RecPathEntry {
    // Mount point of a local unit, or "\\server\share" of a share.
    QString unit;
    // The unit's key: the unit for a local one; for a share the root, a TAB,
    // the user, "@" and the password. In memory only.
    QString pathText;
    // Running recording processes on this unit; 0 marks a free slot.
    std::int16_t useCount = 0;
    QString user;
    QString password;
    // The retention run started for this unit by the free-space job (0: none).
    pid_t retentionRun = 0;

    bool isShare() const { return unit.startsWith(QStringLiteral("\\\\")); }
};

class RecPaths {
public:
    // Log sink: message number, text, error flag (0/1), tag.
    using LogSink = std::function<void(std::int32_t msgId, const QString& text, std::uint8_t flag, const QString& tag)>;

    // The service's own table, used by the recording controls and the
    // free-space job.
    static RecPaths& instance();

    RecPaths();

    // Where debug lines and share connection errors go; debug lines are
    // written only with `debug` on.
    void setLog(LogSink sink, bool debug);

    // One more use of the unit of `path` (a local folder or a share path,
    // which may carry "user:password@" before the server; `user` and
    // `password` win when given). Empty and relative paths name no unit and
    // are ignored. Throws std::invalid_argument for a share path that names
    // no share ("\\server" alone).
    void AddRecPath(const QString& path, const QString& user = {}, const QString& password = {});
    // One use less; the entry goes when its last use is released.
    void RemoveRecPath(const QString& path);
    // Back to one free slot (service start and close).
    void Clear();

    // Entries in use (the count the table keeps).
    int count() const { return count_; }
    // The table: at least one element, possibly a free slot.
    std::vector<RecPathEntry>& entries() { return entries_; }
    const std::vector<RecPathEntry>& entries() const { return entries_; }
    // The entry of a unit, or null.
    RecPathEntry* find(const QString& unit);

    // Unit of a path: false when the path names none (empty or relative).
    // Throws std::invalid_argument for a share path without a share.
    static bool UnitOf(const QString& path, QString* unit, bool* share, QString* user = nullptr,
                       QString* password = nullptr);
    // The mount point holding a local path (deepest of /proc/self/mountinfo).
    static QString MountPointOf(const QString& path);

private:
    void debugLine(const QString& text) const;

    std::vector<RecPathEntry> entries_;
    int count_ = 0;
    LogSink log_;
    bool debug_ = false;
};

// The ini reader the recording controls share with the operator client: the
// value of `key` in `section` of `file`, NUL characters removed, blanks
// trimmed, cut to `size` - 1 characters; `def` when the key is missing.
// Returns the length of the value.
std::int32_t GetIniString(const QString& section, const QString& key, const QString& def, QString* value,
                          std::int32_t size, const QString& file);

// Share connections and space figures (what the platform offers: shares are
// mounted by the administrator, so connecting checks the mount point).
//
// Connects `remote` ("\\server\share") unless connected; a share without a
// mount point writes one error line (message 1049) naming the share and what
// to do, never the login. Returns whether the share is reachable.
bool ConnectNetShare(const QString& remote, const QString& user, const QString& password,
                     const RecPaths::LogSink& log = {});
// True when the share has a mount point that is a folder.
bool IsShareConnected(const QString& remote);
// The system's text of an error number.
QString GetSystemErrorText(std::int32_t code);
// Free bytes and total bytes of the unit of a unit key (a mount point, or a
// share key of root, TAB and login); the free bytes are those this process
// may write (with the file system's reserved blocks for root, or a process
// with CAP_SYS_RESOURCE, without them for any other). Returns
// false, leaving the figures unset, when the figures cannot be read; *error
// then says why.
bool GetPathSpace(const QString& pathText, double* freeBytes, double* totalBytes, QString* error = nullptr,
                  const RecPaths::LogSink& log = {});
// Free share of a unit from 0 to 1; 0.99 when its total reads 0. No value
// when the figures cannot be read: the caller must not take that for a full
// unit (nor for an empty one).
std::optional<double> GetFreeShare(const QString& pathText, QString* error = nullptr,
                                   const RecPaths::LogSink& log = {});

// The free-space threshold of a unit in per cent, as its setting holds it
// ("10" when it has none; "" when the settings cannot be read). Settings
// rows of table prms on the database connection `connectionName`: a local
// unit (a mount point) has the row "F<mount point>"; a share's rows are
// named "F\\..." with the value "<percent>#<share key>", and the first whose
// key is the unit's key (`pathText`) or names the same share root counts.
// Keys go to the database as values.
QString GetUnitThreshold(const QString& connectionName, const QString& unit, const QString& pathText);

// Splits a share key "\\server\share<TAB>user@password" (the password after
// the last "@", the user after the last TAB).
void SplitShareKey(const QString& pathText, QString* root, QString* user, QString* password);

// The recording control's calls (the service's table).
inline void AddRecPath(const QString& path, const QString& user = {}, const QString& password = {})
{
    RecPaths::instance().AddRecPath(path, user, password);
}
inline void RemoveRecPath(const QString& path) { RecPaths::instance().RemoveRecPath(path); }

} // namespace mrv::recording
