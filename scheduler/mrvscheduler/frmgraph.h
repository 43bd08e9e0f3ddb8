#pragma once
// The month graph of the recording programs: one row per switched-on
// program, one cell per day of the shown month, each cell painted with the
// hours the program records that day.
#include <QWidget>

namespace mrv::scheduler {

class frmgraph : public QWidget {
    Q_OBJECT
public:
    explicit frmgraph(QWidget* parent = nullptr);
    // Shows the current month.
    void ShowCal();
};

} // namespace mrv::scheduler
