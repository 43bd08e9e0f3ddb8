#pragma once
// The dated periods page: periods between two full date-times, over any
// number of days, recorded besides the weekly periods. The dates come from
// the calendar pop-up (frmCal) of the two date fields, the times from the
// time pickers. A period whose end is not later than its start, or one of
// whose ends falls inside a listed period, is ignored without a message.
#include "mrvscheduler/DateField.h"
#include "mrvscheduler/DatePopup.h"
#include "mrvscheduler/ProgPage.h"
#include "mrvscheduler/frmCal.h"

#include <QDate>
#include <QDateTime>

#include <functional>

class QToolButton;
class QTreeWidget;

namespace mrv::player {
class TimePicker;
}

namespace mrv::scheduler {

class FrmAnual : public ProgPage {
    Q_OBJECT
public:
    explicit FrmAnual(QWidget* parent = nullptr);
    void setDbProg(C_Prog* prog) override;

    QTreeWidget* Lvwperiods = nullptr;
    DateField* cboDate1 = nullptr;
    DateField* cboDate2 = nullptr;
    mrv::player::TimePicker* tmps = nullptr;
    mrv::player::TimePicker* tmpe = nullptr;
    QToolButton* imgAdd = nullptr;
    QToolButton* imgSave = nullptr;
    QToolButton* imgDel = nullptr;

    bool Add();
    bool Del();
    bool Save();
    // A date field's drop-down: opens the calendar, or closes it when the
    // same field opened it.
    void DropDown(int field) { cal_.DropDown(field); }
    frmCal* calendar() const { return cal_.calendar(); }

    // Today's date (tests set another clock).
    static std::function<QDate()>& today();
    // A period's text in the list: weekday, short date, hh:mm.
    static QString PeriodText(const QDateTime& t);

private:
    void list();
    void pending(QDateTime* s, QDateTime* e) const;
    QString logText(const QString& start, const QString& end) const;
    void writeLog(bool added, const QString& start, const QString& end) const;

    C_Prog* prog_ = nullptr;
    DatePopup cal_;
};

} // namespace mrv::scheduler
