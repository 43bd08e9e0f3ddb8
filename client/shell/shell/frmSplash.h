#pragma once
// The splash window: the picture with the program's name and build, shown
// while the start goes on; its timer runs the rest of the start once, 500 ms
// after it appeared (schema check, recordings folder, login, main window).
#include <QTimer>
#include <QWidget>

class QLabel;

namespace mrv::client::shell {

class frmSplash : public QWidget {
    Q_OBJECT
public:
    frmSplash();
    // Shows the program's one splash window (the start's step).
    static void ShowSplash();
    static frmSplash* instance();
    // The pause before the sequence (1 s; tests shorten it).
    static void setSequencePause(int milliseconds);

    QLabel* LblText = nullptr;
    QTimer Timer1;

    // The start-up sequence the timer runs.
    void Timer1_Timer();

signals:
    // The sequence ended: with the main window shown, or given up.
    void sequenceDone(bool mainWindowShown);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* imgLogo_ = nullptr;
};

} // namespace mrv::client::shell
