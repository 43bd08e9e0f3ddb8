#pragma once
// The one writer of the user action log (file format in UserLogFile.h).
// Each program holds one writer (gbl_funcs below is the process's own), made
// with the program's source text (the language text that names the program
// in the log) and told whether logins are on and who is logged in.
//
//   OpenUserLog once at start, WriteUserLog any number of times,
//   CloseUserLog at exit.
//
// WriteUserLog never reports: an entry is dropped while the writer is off
// or closed, when the month's file cannot be opened, when the mutex is not
// had within 2 s, or when a file operation fails. A text longer than 255
// bytes is cut to 255. Every change of a file is made holding the month's
// named mutex, and the append position is read from the file's length while
// it is held, so entries of several programs never overlap.
#include "mrvuserlog/UserLogFile.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace mrv::platform {
class NamedMutex;
}

namespace mrv::userlog {

class UserLogWriter {
public:
    explicit UserLogWriter(QString source = QString());
    ~UserLogWriter();
    UserLogWriter(const UserLogWriter&) = delete;
    UserLogWriter& operator=(const UserLogWriter&) = delete;

    void setSource(const QString& source) { source_ = source; }
    const QString& source() const { return source_; }
    void setUser(const QString& user) { user_ = user; }
    const QString& user() const { return user_; }
    // Logins on: entries are written. Off: WriteUserLog does nothing.
    void setEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }
    // Whether opening removes month files more than two months old (the
    // publishing service, which writes for others, does not).
    void setPruneOldMonths(bool prune) { prune_ = prune; }
    // The clock of time stamps and months (tests).
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }

    // Opens the current month's file (creating the log folder and the file,
    // mode 0660, with a zeroed day index), after removing old months. 0, or
    // -1 with *error.
    std::int16_t OpenUserLog(QString* error = nullptr);
    // Appends an entry: id (the event id, stored negated), the event's
    // arguments joined by TAB, the time stamp (0: now).
    void WriteUserLog(std::int32_t id, const QString& text, double time = 0);
    // Appends an entry whose whole text is given (source and user included),
    // under the stored id as it is (the publishing service for remote
    // programs). False when it was dropped.
    bool WriteRawEntry(std::int32_t storedId, const QByteArray& text, double time = 0);
    void CloseUserLog();
    bool isOpen() const { return fd_ >= 0; }
    // The month number (1-12) of the open file, 0 when closed.
    int month() const { return month_; }

    std::int16_t CreateUserLogMutex(const QString& monthFileName);
    void CloseUserLogMutex();
    // 0 when the mutex was had within 2 s (also when its holder died), else -1.
    std::int16_t LockUserLog();
    std::int16_t UnlockUserLog();

    // The stored text of an entry: source TAB user TAB text, in
    // Windows-1252, cut to 255 bytes.
    QByteArray storedText(const QString& text) const;

private:
    QDateTime now() const;
    bool ensureIndex(int days);
    // Under the mutex: the open file is the one under its name, opened
    // again when another took the name meanwhile. False when it cannot be.
    bool followName();
    bool append(std::int32_t storedId, const QByteArray& text, double time);

    QString source_;
    QString user_;
    bool enabled_ = true;
    bool prune_ = true;
    std::function<QDateTime()> clock_;
    int fd_ = -1;
    int month_ = 0;
    int year_ = 0;
    std::unique_ptr<mrv::platform::NamedMutex> mutex_;
};

// Makes the user log's file of `today`'s month and of the next, and the
// lock files of their mutexes, files of this process's user: the recording
// service (the suite's user, who owns the folders) does so at its start and
// each day change, so that no member of the group can take those names
// before the operators' programs open them. What another user put under a
// name is replaced and told on standard error; a member's month file (a
// program began the month first) has its entries copied into the new one
// under the month's mutex, and writers follow the name at their next entry.
// Month files more than two months old go too. What could not be made,
// each as a text.
QStringList PrepareUserLogMonths(const QDate& today);

// A time as every entry writes it (a recording's start and end, a frame's,
// an interval's ends): the general date form of the locale, the short date
// and the time to the second, the date alone at midnight, as the recordings
// list shows it. Empty for an invalid time.
QString TimeText(const QDateTime& local);
// A recording's start and end (UTC FILETIMEs) as an entry writes them: local
// time in TimeText's form; the start cut to its second and the end rounded up
// to the next whole second, as the recording's row keeps them, so that an
// entry and the recordings list give one end. Empty for no time.
QString RecordingStartText(std::int64_t utcFileTime);
QString RecordingEndText(std::int64_t utcFileTime);

// The process's own writer and its routines.
namespace gbl_funcs {
UserLogWriter& UserLog();
std::int16_t OpenUserLog(QString* error = nullptr);
void WriteUserLog(std::int32_t id, const QString& text, double time = 0);
void CloseUserLog();
int DaysInMonth(int year, int month);
} // namespace gbl_funcs

} // namespace mrv::userlog
