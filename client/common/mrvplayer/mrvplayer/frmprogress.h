#pragma once
// The progress windows of long player operations. The caller owns the work
// and the window: it creates the window, shows it without blocking, updates
// it between its steps, reads Cancel (or handles Cancelled) and deletes the
// window at the end. Each window has a fixed border, no system buttons, no
// taskbar entry and opens centred on its owner; the bars run from 0 to 100.
#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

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

// A partial and a total bar, a message and Cancel, which also raises
// Cancelled (downloading recordings).
class frmProgresBar2 : public QDialog {
    Q_OBJECT
public:
    explicit frmProgresBar2(QWidget* owner = nullptr);

    void setMsg(const QString& text);
    void SetValPartial(int value);
    void SetValTotal(int value);
    bool Cancel() const { return cancel_; }

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QProgressBar* pbPartial = nullptr;
    QProgressBar* pbTotal = nullptr;
    QPushButton* cmdCancel = nullptr;

signals:
    // Each press of Cancel, after Cancel() became true.
    void Cancelled();

protected:
    void reject() override {}

private:
    bool cancel_ = false;
};

} // namespace mrv::player
