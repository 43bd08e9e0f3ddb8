/*
 * Wraps a month calendar in a pop-up that reports either the date clicked or, when it hides
 * without one, that it was dismissed.
 */
#include "mrvscheduler/frmCal.h"

#include <QCalendarWidget>
#include <QVBoxLayout>

namespace mrv::scheduler {

frmCal::frmCal(QWidget* parent) : QWidget(parent, Qt::Popup)
{
    setObjectName(QStringLiteral("frmCal"));
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    DatePicker = new QCalendarWidget(this);
    DatePicker->setObjectName(QStringLiteral("DatePicker"));
    l->addWidget(DatePicker);
    connect(DatePicker, &QCalendarWidget::clicked, this, [this](const QDate& d) {
        // Set before DateClick goes out: a receiver may hide the pop-up from there, and hideEvent
        // must then already see the click.
        clicked_ = true;
        DatePicker->setSelectedDate(d);
        emit DateClick(d);
    });
}

QDate frmCal::value() const { return DatePicker->selectedDate(); }

void frmCal::setValue(const QDate& date) { DatePicker->setSelectedDate(date); }

void frmCal::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (!clicked_)
        emit Dismissed();
}

} // namespace mrv::scheduler
