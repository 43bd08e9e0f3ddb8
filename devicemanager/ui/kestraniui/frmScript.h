#pragma once
// The editor of script actions: the program or batch file the device runs
// and its parameters, typed or chosen with a file dialog (on the remote
// server's disks in remote mode). It opens for kinds 6 and 10 and always
// stores kind 10. A name or parameters holding a control character are
// refused: the device would cut the command line there.
#include "kestraniui/ActionEditor.h"

#include "MRVFileFolder/MRVCommonDialog.h"

class QLineEdit;
class QPushButton;

namespace mrv::kestrani {

class frmScript : public ActionEditor {
    Q_OBJECT
public:
    explicit frmScript(AlarmAppModel& model, QWidget* owner = nullptr);

    QLineEdit* txtScript() const { return script_; }
    QLineEdit* txtCLParams() const { return params_; }
    QPushButton* cmdBrowse() const { return browse_; }
    // The file dialog of the form.
    mrv::client::MRVCommonDialog CDlg;

    // Chooses the file to run; a cancel or a failure keeps the typed name.
    void cmdBrowse_Click();

protected:
    void Form_Load() override;
    bool FillFromAction(const ActionRecord& stored) override;
    Check BuildAction(Built& out) override;

private:
    QLineEdit* script_;
    QLineEdit* params_;
    QPushButton* browse_;
};

} // namespace mrv::kestrani
