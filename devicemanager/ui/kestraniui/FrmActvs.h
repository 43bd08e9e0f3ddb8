#pragma once
// The editor of output activation actions (kind 0): the device switches one
// of its own outputs on, off, or on and back off (or the reverse) after a
// while. Modules and outputs are numbered as the configured device's model
// numbers them.
#include "kestraniui/ActionEditor.h"

#include "kestrani/DeviceNumbering.h"

#include <string>

class QComboBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace mrv::kestrani {

class FrmActvs : public ActionEditor {
    Q_OBJECT
public:
    // The modules and outputs are those of the program's device record
    // (its properties object), read each time they are needed.
    explicit FrmActvs(AlarmAppModel& model, QWidget* owner = nullptr);

    // 0 OFF, 1 ON, 2 ON then OFF, 3 OFF then ON.
    int mode() const { return mode_; }

protected:
    void Form_Load() override;
    bool FillFromAction(const ActionRecord& stored) override;
    Check BuildAction(Built& out) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chooseMode(int mode);

    int mode_ = 1;
    // A stored output the arrows cannot show (another model's numbering):
    // stored again as it was until the user moves an arrow.
    std::string keptDisp_;
    QRadioButton* opt_[4];
    QLabel* Label7_;
    QLineEdit* TxtSeg_;
    QComboBox* Cmbd_;
    QSpinBox* udDevID_;
    QSpinBox* udPortID_;
};

} // namespace mrv::kestrani
