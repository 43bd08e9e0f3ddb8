#pragma once
// The calendar pop-up (frmCal) that serves the two date fields of a page.
#include "mrvscheduler/frmCal.h"

#include <QDate>
#include <QPointer>

#include <functional>

class QWidget;

namespace mrv::scheduler {

class DateField;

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

} // namespace mrv::scheduler
