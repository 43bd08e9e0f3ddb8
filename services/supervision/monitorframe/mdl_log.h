#pragma once
// How a health monitor reports what it finds: Report appends a line to the
// monitors' shared daily log (SupprocLog), appends a supervision item to
// today's record files (C_Supfile) and, when asked, sends a 7-byte notice to
// the supervision service's mailslot "supproc" (MonitorNotice). The log
// mutex is held from before the line until after the notice; the record
// file lock is taken inside it.
//
// A report that cannot take the log lock or open the log is dropped whole
// (no line, no item, no notice); a record lock that is not obtained, or an
// item that is not written, leaves the line and sends no notice; without a
// supervision service (no reader of the mailslot) the item stays for it to
// find later. Report never throws.
#include "SupprocLog.h"

#include <QString>
#include <QtGlobal>

namespace mrv::monitor {

// Monitor numbers and the program names their log lines carry.
enum Monitor : quint8 {
    kDiskSpace = 0,     // Alcombe
    kCameraClocks = 1,  // Yarrowdel
    kReachability = 2,  // Ossland
    kVideoSignal = 3,   // Prewitt
    kRecordFiles = 4,   // Harnwick
    kServiceState = 5,  // Bellasis
};
inline constexpr int kMonitorCount = 6;
// "Alcombe" ... "Bellasis"; empty for any other number.
QString MonitorProgramName(int monitor);

// Severities of an item.
enum Severity : quint8 { kInformation = 0, kError = 1, kFailedCheck = 2, kSummary = 3 };

// The TAB-separated pieces of a text, each followed by one blank.
QString JoinPieces(const QString& text);
// A name inside a probe's summary or code text: the characters that
// separate its fields ("$", "@", "#") become blanks.
QString SummaryName(const QString& name);

class MonitorLog {
public:
    MonitorLog(QString programName, quint8 monitor);
    ~MonitorLog();
    MonitorLog(const MonitorLog&) = delete;
    MonitorLog& operator=(const MonitorLog&) = delete;

    const QString& programName() const { return program_; }
    quint8 monitor() const { return monitor_; }

    // Creates the installation's log folder when missing; 0, or -1 after
    // reporting "InitializeLog Error ...".
    int InitializeLog();

    // One report (see above). Returns the entry position of the item it
    // wrote (the notice's first field), 0 when no item was written.
    qint32 Report(const QString& text, quint8 severity, const QString& code, quint8 kind, quint8 notice,
                  const QString& argText = {});
    // Nothing for a text that is empty or blanks only; else Report.
    qint32 ReportNonBlank(const QString& text, quint8 severity, const QString& code, quint8 kind, quint8 notice,
                          const QString& argText = {});

    // The item text "monitor#severity#kind#text#code"; a "#" inside the
    // text or the code becomes a blank, so the item keeps its five fields,
    // and logins inside them are masked as in the log lines.
    QString BuildItem(const QString& itemText, quint8 severity, const QString& code, quint8 kind) const;

    int LockLog();
    void UnlockLog();
    int OpenLog();
    void CloseLog();
    // At the program's end: drops the log mutex handle.
    void CloseNotice();

    // The run's failure count: while above 0 every notice carries the
    // failure flag.
    int failureCount() const { return failures_; }
    void addFailure() { ++failures_; }
    void resetFailures() { failures_ = 0; }
    // While suspended, Report does nothing at all.
    void setSuspended(bool on) { suspended_ = on; }
    bool suspended() const { return suspended_; }

    SupprocLog& log() { return log_; }

private:
    QString program_;
    quint8 monitor_;
    int failures_ = 0;
    bool suspended_ = false;
    SupprocLog log_;
};

} // namespace mrv::monitor
