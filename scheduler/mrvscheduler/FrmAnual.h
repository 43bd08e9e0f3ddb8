#pragma once
// The dated periods page: periods between two full date-times, over any
// number of days, recorded besides the weekly periods. The dates come from
// the calendar pop-up (frmCal) of the two date fields, the times from the
// time pickers. A period whose end is not later than its start, or one of
// whose ends falls inside a listed period, is ignored without a message.
#include "mrvscheduler/ProgPage.h"
#include "mrvscheduler/frmCal.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QPointer>

#include <functional>

class QToolButton;
class QTreeWidget;

namespace mrv::player {
class TimePicker;
}

namespace mrv::scheduler {


// A date field: its text is a date; dropping it down asks for the calendar.
class DateField : public QComboBox {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);
    QDate date() const { return date_; }
    void setDate(const QDate& date);
    void showPopup() override { emit DropDown(); }

signals:
    void DropDown();

private:
    QDate date_;
};

// The calendar pop-up of a pair of date fields: a drop-down opens it under
// its field, a second drop-down of the same field closes it, the other
// field's replaces it; a clicked day goes into the field that opened it and
// is handed to `picked` (1 or 2 and the day), a click elsewhere closes it.
class DatePopup {
public:
    DatePopup() = default;
    ~DatePopup() { Close(); }
    // Serves the two fields of `owner` from now on.
    void Attach(QWidget* owner, DateField* first, DateField* second,
                std::function<void(int field, const QDate& day)> picked = {});
    DatePopup(const DatePopup&) = delete;
    DatePopup& operator=(const DatePopup&) = delete;

    void DropDown(int field);
    void Close();
    frmCal* calendar() const { return cal_; }

private:
    void take(const QDate& day);

    QWidget* owner_ = nullptr;
    DateField* fields_[2] = {nullptr, nullptr};
    std::function<void(int, const QDate&)> picked_;
    QPointer<frmCal> cal_;
};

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
