#pragma once
// The date field of the program pages (the general page's validity, the
// dated periods page).
#include <QComboBox>
#include <QDate>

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

} // namespace mrv::scheduler
