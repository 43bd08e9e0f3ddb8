#pragma once
// The recording service's daily log for a range of days: one row per line,
// its time stamp and message, error lines (their text begins with byte 1)
// marked with the error picture. It reads the log of the machine the
// scheduler works on: this one, or the remote server's. A line that cannot
// be read is left out; the lines and days after it still load.
#include <QDate>
#include <QWidget>

class QDateEdit;
class QGroupBox;
class QToolButton;
class QTreeWidget;

namespace mrv::scheduler {

class frmlog : public QWidget {
    Q_OBJECT
public:
    explicit frmlog(QWidget* parent = nullptr);

    QGroupBox* Frame1 = nullptr;
    QDateEdit* cmb0 = nullptr; // first day
    QDateEdit* cmb1 = nullptr; // last day
    QToolButton* imgRefresh = nullptr;
    QTreeWidget* lvw = nullptr;

    // Reloads the list from the day files of the range.
    void LoadLogDays();
    // Sets the range as the date boxes do and reloads.
    void setRange(const QDate& first, const QDate& last);

    // The folder of the day files (the installation's log folder of the
    // machine worked on) and the file of a day.
    static QString LogFile(const QString& installation, bool slashPaths, const QDate& day);

private:
    void addLine(const QString& line, bool dateTest);

    QDate first_;
    QDate last_;
    bool loading_ = false;
};

} // namespace mrv::scheduler
