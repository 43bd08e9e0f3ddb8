#pragma once
// The date fields of the alarm log viewer: a combo box whose drop-down
// button asks the viewer for its calendar instead of opening a list.
#include <QComboBox>

namespace mrv::varneth {

// A date field whose drop-down button asks for the calendar.
class DateField : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override { emit dropDown(); }
signals:
    void dropDown();
};

} // namespace mrv::varneth
