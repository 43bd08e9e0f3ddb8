#pragma once
// The alarm clips kept on cameras. The clips come with their own issue; the
// members here are the ones the programs call.
#include <QWidget>

namespace mrv::player {

// The camera alarm clips.
class frmAlarms : public QWidget {
    Q_OBJECT
public:
    explicit frmAlarms(QWidget* parent = nullptr);

signals:
    void CloseQuery();
    void NewRecordings();

protected:
    void closeEvent(QCloseEvent* event) override;
};

} // namespace mrv::player
