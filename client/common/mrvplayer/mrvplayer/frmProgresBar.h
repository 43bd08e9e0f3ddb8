#pragma once
// The progress window of a long player operation that Cancel stops: the
// caller reads Cancel between its steps (see frmprogress for what the
// progress windows share).
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace mrv::player {

// One bar, a counter label and Cancel (the smart search). The caller sets
// the bar's range and value and Label2's text directly.
class frmProgresBar : public QDialog {
    Q_OBJECT
public:
    explicit frmProgresBar(QWidget* owner = nullptr);

    // True once Cancel was pressed; the window stays open until its caller
    // deletes it.
    bool Cancel() const { return cancel_; }

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QProgressBar* pgbDetect = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    // Escape and closing the window are not ways out: only Cancel is.
    void reject() override {}

private:
    bool cancel_ = false;
};

} // namespace mrv::player
