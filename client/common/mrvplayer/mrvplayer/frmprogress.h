#pragma once
// The progress window of a long player operation that cannot be stopped.
// As with the other progress windows (frmProgresBar, frmProgresBar2), the
// caller owns the work and the window: it creates the window, shows it
// without blocking, updates it between its steps and deletes the window at
// the end. Each has a fixed border, no system buttons, no taskbar entry and
// opens centred on its owner; the bars run from 0 to 100.
#include <QDialog>

class QLabel;
class QProgressBar;

namespace mrv::player {

// One bar and a message; cannot be stopped (deleting recordings, checking a
// watermark, the mosaic's exports). Not translated.
class frmprogress : public QDialog {
    Q_OBJECT
public:
    explicit frmprogress(QWidget* owner = nullptr);

    void setMsg(const QString& text);
    // Moves the bar to `value` when it lies in 0..100; other values are ignored.
    void SetVal(int value);

    QLabel* Label1 = nullptr;
    QProgressBar* Pb = nullptr;
};

} // namespace mrv::player
