/*
 * Shows at most one calendar for two date fields and sends the clicked day back to the field that
 * asked for it. The field number, 1 or 2, travels as the calendar's tag text, so take() can
 * recover it later. Attach must come before a drop-down, because owner and fields are null until
 * then.
 */
#include "mrvscheduler/DatePopup.h"

#include "mrvscheduler/DateField.h"

#include <QPoint>
#include <QWidget>

namespace mrv::scheduler {

void DatePopup::Attach(QWidget* owner, DateField* first, DateField* second,
                       std::function<void(int, const QDate&)> picked)
{
    owner_ = owner;
    fields_[0] = first;
    fields_[1] = second;
    picked_ = std::move(picked);
    QObject::connect(first, &DateField::DropDown, owner, [this] { DropDown(1); });
    QObject::connect(second, &DateField::DropDown, owner, [this] { DropDown(2); });
}

void DatePopup::Close()
{
    if (cal_) {
        // Disconnected first, so nothing that hide() emits can re-enter here; deleteLater lets the
        // calendar outlive its own signal handler.
        cal_->disconnect(owner_);
        cal_->hide();
        cal_->deleteLater();
    }
    cal_.clear();
}

void DatePopup::DropDown(int field)
{
    const QString tag = QString::number(field);
    if (cal_) {
        const bool same = cal_->tag == tag;
        Close();
        if (same)
            return;
    }
    DateField* box = fields_[field == 1 ? 0 : 1];
    cal_ = new frmCal(owner_);
    cal_->tag = tag;
    if (box->date().isValid())
        cal_->setValue(box->date());
    QObject::connect(cal_, &frmCal::DateClick, owner_, [this](const QDate& d) { take(d); });
    // A click elsewhere closes the pop-up; it is then forgotten.
    QObject::connect(cal_, &frmCal::Dismissed, owner_, [this] { Close(); });
    cal_->adjustSize();
    cal_->move(box->mapToGlobal(QPoint(0, box->height())));
    cal_->show();
    cal_->setFocus();
}

void DatePopup::take(const QDate& day)
{
    if (!cal_)
        return;
    // Read before Close(), which clears cal_ and the tag with it.
    const int field = cal_->tag == QLatin1String("1") ? 1 : cal_->tag == QLatin1String("2") ? 2 : 0;
    Close();
    if (!field)
        return;
    fields_[field - 1]->setDate(day);
    if (picked_)
        picked_(field, day);
}

} // namespace mrv::scheduler
