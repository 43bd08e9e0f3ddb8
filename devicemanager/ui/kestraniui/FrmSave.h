#pragma once
// The editor of record actions (kind 1): the device asks a recording PC to
// record one camera of the installation for a number of seconds. The camera
// is named to the PC by its MAC address and its channel number.
#include "kestraniui/ActionEditor.h"

class QComboBox;
class QSpinBox;

namespace mrv::kestrani {

class FrmSave : public ActionEditor {
    Q_OBJECT
public:
    explicit FrmSave(AlarmAppModel& model, QWidget* owner = nullptr);

protected:
    void Form_Load() override;
    bool FillFromAction(const ActionRecord& stored) override;
    Check BuildAction(Built& out) override;

private:
    QLineEdit* IPTxt1_;
    QComboBox* cmbCameras_;
    QLineEdit* txtTime_;
    // Never shown: a new action records at 4 frames a second, a stored one
    // keeps its rate.
    QSpinBox* udFR_;
};

} // namespace mrv::kestrani
