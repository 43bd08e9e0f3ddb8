#pragma once
// The calendar pop-up of the date fields: a month calendar in a pop-up
// window; a clicked date is handed on by DateClick. Its tag tells which
// field opened it.
#include <QDate>
#include <QWidget>

class QCalendarWidget;

namespace mrv::scheduler {

class frmCal : public QWidget {
    Q_OBJECT
public:
    explicit frmCal(QWidget* parent = nullptr);

    QCalendarWidget* DatePicker = nullptr;
    QDate value() const;
    void setValue(const QDate& date);
    QString tag;

signals:
    void DateClick(const QDate& DateClicked);
    // The pop-up went away without a date (a click elsewhere).
    void Dismissed();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    bool clicked_ = false;
};

} // namespace mrv::scheduler
