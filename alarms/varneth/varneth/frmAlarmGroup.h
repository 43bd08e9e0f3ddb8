#pragma once
// The alarm group window: the console's list window embedded at its left
// edge and, to the right of it, each alarm's viewer in a cell of the view
// layout the operator chose (rows of rgns: cells as fractions of the area).
// Closing it closes the console, unless the settings are taking it down.
#include <QPointer>
#include <QWidget>

namespace mrv::varneth {

class FrmMain;

class frmAlarmGroup : public QWidget {
    Q_OBJECT
public:
    explicit frmAlarmGroup(FrmMain& main, QWidget* parent = nullptr);
    ~frmAlarmGroup() override;

    // True: closing the window leaves the console running.
    bool FormUnload = false;
    // Set by the intake after every new tile, cleared when the window is
    // made: until then a resize re-places nothing.
    static bool resizePending;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QPointer<FrmMain> main_;
};

// Group mode on: the list window becomes the left part of a new group
// window, which is shown. Off: the list window is a window of its own again.
frmAlarmGroup* AttachToGroupWindow(FrmMain& main);
void DetachFromGroupWindow(FrmMain& main);

} // namespace mrv::varneth
