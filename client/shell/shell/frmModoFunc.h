#pragma once
// The kiosk mode dialog: shows whether kiosk mode is on and switches it
// (after the root password) through the lock-down tool.
#include <QDialog>

class QLabel;
class QPushButton;

namespace mrv::client::shell {

class frmModoFunc : public QDialog {
    Q_OBJECT
public:
    explicit frmModoFunc(QWidget* owner);
    // Asks for the root password, tests it and switches.
    void PasswordTest();

    QLabel* LblState = nullptr;
    QLabel* Lbl = nullptr;
    QLabel* Label3 = nullptr;
    QPushButton* Image1 = nullptr; // shown while kiosk mode is on
    QPushButton* Image2 = nullptr; // shown while it is off

private:
    void showState();
};

} // namespace mrv::client::shell
