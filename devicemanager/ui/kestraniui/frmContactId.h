#pragma once
// The editor of Contact-ID report actions (kind 9): alarm or restore, the
// event code, the group ("G" and two digits' worth of number) and the zone
// ("Z" and three), reported to the receiving centre of the general
// settings.
#include "kestraniui/ActionEditor.h"

class QLineEdit;
class QRadioButton;

namespace mrv::kestrani {

class frmContactId : public ActionEditor {
    Q_OBJECT
public:
    explicit frmContactId(AlarmAppModel& model, QWidget* owner = nullptr);

    QRadioButton* optAlarm() const { return alarm_; }
    QRadioButton* optRestore() const { return restore_; }
    QLineEdit* txtCIDCode() const { return code_; }
    QLineEdit* txtGrCId() const { return group_; }
    QLineEdit* txtZoneCId() const { return zone_; }

protected:
    void Form_Load() override;
    bool FillFromAction(const ActionRecord& stored) override;
    Check BuildAction(Built& out) override;

private:
    // The warning of a failed check; the window stays open.
    Check refuse(const QString& text, QLineEdit* box);

    QRadioButton* alarm_;
    QRadioButton* restore_;
    QLineEdit* code_;
    QLineEdit* group_;
    QLineEdit* zone_;
};

} // namespace mrv::kestrani
