#pragma once
// The alarm log viewer: the alarms of the daily alarm logs
// (log/yyyymmdd.alm) over a range of days, one line each with its
// description, sensor and short text, when it came, when it was attended
// and by whom; the list can be saved as a tab-separated text file. The
// viewer only reads the logs (shared with the service that appends to
// today's and the console that writes acknowledgements).
#include "varneth/DateField.h"

#include <QDate>
#include <QMainWindow>

#include <functional>

class QAction;
class QCalendarWidget;
class QGroupBox;
class QLabel;
class QTableWidget;

namespace mrv::varneth {

class frmLog : public QMainWindow {
    Q_OBJECT
public:
    explicit frmLog(QWidget* parent = nullptr);
    ~frmLog() override;

    // Fills the list from the range of days.
    void LoadLog();
    // Picks `day` in the calendar for field k (0 first day, 1 last day).
    void PickDay(int k, const QDate& day);
    // Saves the list as text (the save dialog first).
    void mnu_saveas_Click();
    // Writes the list into `file`, replacing what it held; false with
    // *error when it cannot.
    bool SaveList(const QString& file, QString* error = nullptr) const;

    QDate firstDay() const { return firstDay_; }
    QDate lastDay() const { return lastDay_; }
    DateField* cmb(int k) const { return cmb_[k]; }
    QCalendarWidget* mvw() const { return mvw_; }
    QTableWidget* Lvw() const { return lvw_; }
    QAction* mnu_saveas() const { return saveAs_; }
    QAction* mnu_exit() const { return exit_; }
    QGroupBox* Frame1() const { return frame1_; }

    // The date and time texts of the list: the locale's short date, and
    // the time when there is one; empty for 0.
    static QString GeneralDate(double oleDate);
    // The save dialog; tests answer it. Empty: cancelled.
    static std::function<QString(QWidget* parent, const QString& title, const QString& name)>& saveDialog();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void dropDown(int k);
    void leaveField(int k);
    void addRecord(const QByteArray& record);

    QGroupBox* frame1_ = nullptr;
    QWidget* picture1_ = nullptr;
    QLabel* label_[2] = {};
    DateField* cmb_[2] = {};
    QCalendarWidget* mvw_ = nullptr;
    QTableWidget* lvw_ = nullptr;
    QAction* saveAs_ = nullptr;
    QAction* exit_ = nullptr;
    QDate firstDay_, lastDay_;
    int calendarField_ = 0;
};

} // namespace mrv::varneth
