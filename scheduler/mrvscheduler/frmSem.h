#pragma once
// The weekly periods page: per weekday (tab 1 Monday ... 7 Sunday) the
// times of day the program records, each period within its day. Periods go
// into the program at once; a period that ends before it starts or touches
// another one (the bounds count) is ignored without a message.
#include "mrvscheduler/ProgPage.h"

class QTabBar;
class QToolButton;
class QTreeWidget;

namespace mrv::player {
class TimePicker;
}

namespace mrv::scheduler {

class frmSem : public ProgPage {
    Q_OBJECT
public:
    explicit frmSem(QWidget* parent = nullptr);
    void setDbProg(C_Prog* prog) override;

    QTabBar* TabS = nullptr;
    QTreeWidget* Lvwperiods = nullptr;
    mrv::player::TimePicker* tmps = nullptr;
    mrv::player::TimePicker* tmpe = nullptr;
    QToolButton* imgAdd = nullptr;
    QToolButton* imgSave = nullptr;
    QToolButton* imgDel = nullptr;

    int selectedDay() const { return day_; }
    void selectDay(int d);
    // The keys: true when the program's periods changed.
    bool Add();
    bool Del();
    bool Save();

private:
    void ShowPeriods();
    QString logText(const QString& start, const QString& end) const;
    void writeLog(bool added, const QString& start, const QString& end) const;

    C_Prog* prog_ = nullptr;
    int day_ = 1;
};

} // namespace mrv::scheduler
