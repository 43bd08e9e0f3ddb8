#pragma once
// The disk-space probe's check: every unit the recordings may use is
// measured and compared with its free-space threshold.
// Units, in this order and without repeats: the machine's drives
// (MonitorDrives), the units of the recording programs' folders
// (progcam.pth of rows with cpr >= 0, placeholders of config.ini expanded:
// a local folder gives its mount point, a share "\\server\share" with its
// login) and the units of the threshold rows of prms ("F/mount/point" with
// the percentage; "F\\n" with "<percentage>#<share key>").
// A unit below its threshold is reported (602) and counts as a failure; so
// does a unit whose figures cannot be read, a threshold that is no number
// and a threshold row that cannot be read (20107): each gives an "ERROR" line
// and the check goes on, so the summary never looks healthier than the
// disks are. Units whose total reads 0 (no storage behind them) are left
// out. Reports and lines name a share by its root alone, never its login.
#include "MonitorFrame.h"

#include <QString>
#include <QStringList>

namespace mrv::alcombe {

inline constexpr int kTextBelowThreshold = 602;
inline constexpr int kTextNotMeasured = 20107;
inline constexpr quint8 kUnitKind = 8;

class DiskCheck {
public:
    explicit DiskCheck(mrv::monitor::MonitorFrame& frame) : frame_(frame) {}

    // The whole check; the summary text after it.
    void Run();
    // "<failures>$<line>$<line>$..." with each line
    // "<unit>@<threshold>@<free %>@OK|ERROR"; empty when no unit was looked at.
    QString Summary() const;
    int failures() const { return frame_.log().failureCount(); }

private:
    struct Unit {
        QString name;  // as reported: a mount point, or a share's root
        QString key;   // what is measured: the mount point, or root TAB user@password
        bool share = false;
        bool unreadableRow = false; // a threshold row that could not be read
    };
    void addUnit(const Unit& unit);
    void addRecordingFolder(const QString& stored);
    void addThresholdRow(const QString& nm, const QString& val);
    void check(const Unit& unit);
    void failed(const Unit& unit, const QString& threshold, const QString& freePercent);

    mrv::monitor::MonitorFrame& frame_;
    QList<Unit> units_;
    QStringList lines_;
};

} // namespace mrv::alcombe
