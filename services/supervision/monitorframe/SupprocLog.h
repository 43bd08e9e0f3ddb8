#pragma once
// The daily log that the health monitors and the supervision service share:
// "log/supproc<yyyymmdd>.log" in the installation folder, one line
// "yyyy/mm/dd hh:mm:ss<TAB>text<CR><LF>" per entry in Windows-1252 bytes,
// files 0660. Every writer takes the day's named mutex
// "supproc<yyyymmdd>.logMutex" (10 s at most), opens the file, appends and
// closes it again inside the lock, so every process sees the others' lines;
// a writer that also appends a supervision item takes the day's record lock
// only while it holds this one, never the other way round.
//
// A line that would take the file past 2147483647 bytes moves the file to
// "<name>.1" (replacing an older one) and starts it afresh, so the newest
// lines never overwrite older ones in place. The text of a line passes the
// redaction helper, line breaks inside it become blanks and other control
// characters escapes, so a line is always one line; a text longer than
// kMaxLineText bytes (a camera's whole answer, say) is cut there.
#include "mrv/platform/LogFiles.h"

#include <QDate>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <functional>
#include <memory>

namespace mrv::platform {
class NamedMutex;
}

namespace mrv::monitor {

class SupprocLog {
public:
    using Clock = std::function<QDateTime()>;
    static constexpr qint64 kMaxBytes = mrv::platform::kLogFileBytes;
    static constexpr int kLockWaitMs = 10000;
    static constexpr std::size_t kMaxLineText = 4096;
    // The first character of an error line's text (the supervision
    // service's), kept as it is.
    static constexpr char16_t kErrorMark = 0x01;

    SupprocLog();
    ~SupprocLog();
    SupprocLog(const SupprocLog&) = delete;
    SupprocLog& operator=(const SupprocLog&) = delete;

    void setClock(Clock clock) { clock_ = std::move(clock); }
    QDateTime now() const;
    // Bytes a file may hold (tests).
    void setLimit(qint64 bytes) { limit_ = bytes; }

    // "supproc<yyyymmdd>.log" of a day.
    static QString fileName(const QDate& day);
    // The installation's log folder, with a trailing '/'.
    static QString folder();
    // The file of the current day (the day of the last lock()).
    QString currentPath() const;

    // Takes the current day's mutex, switching from the mutex of an earlier
    // day first; *dayChanged tells whether the day changed since the last
    // call (true at the first). False when it was not obtained in time.
    bool lock(bool* dayChanged = nullptr);
    void unlock();
    // Drops the day's mutex handle (at the program's end).
    void release();

    // Opens the current day's file for appending (the caller holds the
    // lock); false when it cannot be opened.
    bool open();
    // Appends one line stamped with now(); false when it was not written.
    bool writeLine(const QString& text);
    void close();
    bool isOpen() const { return fd_ >= 0; }

    // The bytes of a line as written.
    static QByteArray lineBytes(const QDateTime& when, const QString& text);

private:
    Clock clock_;
    qint64 limit_ = kMaxBytes;
    // Removes the oldest of the logs beyond their bound (boundLogFiles).
    void bound() const;
    QString name_; // current day's file name
    std::unique_ptr<mrv::platform::NamedMutex> mutex_;
    bool locked_ = false;
    int fd_ = -1;
    qint64 size_ = 0;
};

} // namespace mrv::monitor
