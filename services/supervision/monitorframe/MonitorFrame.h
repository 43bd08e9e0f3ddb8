#pragma once
// What every health monitor program shares around its own work: the shared
// database (the path the suite's key names), settings of table prms, the
// language texts, the version step, one running instance per program, and
// the order of start and end:
//   1. OpenDB  2. InitializeLog  3. the version step  4. SetLanguage
//   (a failed step is reported and the program ends),
//   5. another instance running: text 601, 6. text 599, 7. the program's
//   own work, 8. text 600, 9. End (language, database, notice channel).
// Each program says how its 601 and 600 reports differ.
#include "mdl_log.h"

#include "database/C_DBConnection.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace mrv::platform {
class NamedMutex;
}

namespace mrv::monitor {

// Texts every monitor reports: start of a run, end of a run, another
// instance running.
inline constexpr int kTextRunStart = 599;
inline constexpr int kTextRunEnd = 600;
inline constexpr int kTextAlreadyRunning = 601;

// The "drives" the monitors look at: the machine's block-device mount
// points (Brennix LocalDiskMounts), each ending in "/". The environment
// variable MORVANE_MONITOR_DRIVES, when set, names them instead (joined by
// "|"; empty: none), so that a test installation's probes look at its own
// folders rather than at the whole machine.
QStringList MonitorDrives();

class MonitorFrame {
public:
    // The error number of a database that cannot be opened (the system's
    // generic failure code, as the reports have always shown it).
    static constexpr qint32 kOpenError = -2147467259;

    MonitorFrame(const QString& programName, quint8 monitor);
    ~MonitorFrame();
    MonitorFrame(const MonitorFrame&) = delete;
    MonitorFrame& operator=(const MonitorFrame&) = delete;

    MonitorLog& log() { return log_; }
    mrv::brennix::C_DBConnection& db() { return db_; }

    // Opens the database the suite's key names (FILE; "vureda.ddd" in the
    // installation folder when the key cannot be read or written); 0, or
    // -1 after reporting "OpenDB Error ...".
    int OpenDB();
    void CloseDB();
    // Setting `name` of prms: `def` without a row, "" for a NULL value or a
    // failed query.
    QString GetParam(const QString& name, const QString& def);
    // Applies a pending language choice (tmp/def.lng) and loads the active
    // language's texts; 0, or -1 after reporting "SetLanguage Error ...".
    int SetLanguage();
    static QString GetText(int number);
    void FreeLanguage();
    // The version step: the process's version and revision are this
    // program's own; the database is not asked.
    static void SetAppVersion();
    // True when no other instance of this program runs; the first instance
    // keeps its claim until the frame ends.
    bool FirstInstance();
    // Why FirstInstance() said no other than another copy running: its lock
    // file could not be used (another user's, a link ...); empty otherwise.
    QString InstanceRefusal() const;

    // Steps 1 to 4; false when one failed (its report made).
    bool Start();
    // Step 9, every part even when an earlier one fails.
    void End();

    // A probe's whole run: Start (false: End, exit code 1); another instance
    // running: text 601 (its notice as `noticeWhenRunning` says); else text
    // 599, `check` (which gives the summary) and text 600 of severity 3 with
    // the summary; an exception of the check is reported as "Main Error";
    // then End. The program's exit code.
    int RunProbe(const std::function<QString()>& check, quint8 noticeWhenRunning = 1);

    // Reports of a language text with the program's monitor number.
    qint32 ReportText(int number, quint8 severity, const QString& code, quint8 kind, quint8 notice = 1,
                      const QString& argText = {});
    qint32 ReportTextNonBlank(int number, quint8 severity, const QString& code, quint8 kind, quint8 notice = 1,
                              const QString& argText = {});

private:
    QString program_;
    MonitorLog log_;
    mrv::brennix::C_DBConnection db_;
    std::unique_ptr<mrv::platform::NamedMutex> instance_;
    bool first_ = false;
};

} // namespace mrv::monitor
