#pragma once
// The program dialog: for a new program a wizard (the program's type, then
// its properties), for a stored one its properties at once. Finish checks
// the pages, stores the program with its child rows in one transaction and
// tells the recording service to reload its schedules. The main window is
// disabled while the dialog is open.
#include "mrvscheduler/C_Prog.h"

#include <QDialog>

#include <memory>

class QLabel;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace mrv::scheduler {

class frmProgProps;

class frmNewProg : public QDialog {
    Q_OBJECT
public:
    explicit frmNewProg(QWidget* owner);
    ~frmNewProg() override;

    // Opens stored program `code` on its properties.
    void ShowProg(std::int16_t code);

    // Sets "Global\RefreshTableEvent" here, or on the remote server.
    static void SignalRefresh();

    C_Prog& prog() { return *prog_; }
    frmProgProps* props() const { return props_; }

    QWidget* frm = nullptr;
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QRadioButton* Option1 = nullptr;
    QRadioButton* Option2 = nullptr;
    QRadioButton* Option3 = nullptr;
    QRadioButton* Option4 = nullptr;
    QPushButton* Cmd_next = nullptr;
    QPushButton* Cmd_end = nullptr;
    QPushButton* Cmd_cancel = nullptr;

    void NextStep();
    void Finish();

private:
    void optionClicked(QRadioButton* option, std::uint8_t type);

    std::unique_ptr<C_Prog> prog_;
    QStackedWidget* steps_ = nullptr;
    frmProgProps* props_ = nullptr;
    bool unloaded_ = false;
};

} // namespace mrv::scheduler
