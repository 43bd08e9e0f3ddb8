#pragma once
// The editor of e-mail actions (kind 7): recipients, copy recipients,
// subject and message. The device file holds one line per action, so the
// message's line breaks travel as "<mrvcr>" and the ";" between recipients
// as blanks.
#include "kestraniui/ActionEditor.h"

class QLineEdit;
class QPlainTextEdit;

namespace mrv::kestrani {

class frmMail : public ActionEditor {
    Q_OBJECT
public:
    static constexpr int kMessageLimit = 2500;

    explicit frmMail(AlarmAppModel& model, QWidget* owner = nullptr);

    QLineEdit* txtTo() const { return to_; }
    QLineEdit* txtCC() const { return cc_; }
    QLineEdit* txtSubject() const { return subject_; }
    QPlainTextEdit* txtMsg() const { return msg_; }

protected:
    void Form_Load() override;
    bool FillFromAction(const ActionRecord& stored) override;
    Check BuildAction(Built& out) override;

private:
    QLineEdit* to_;
    QLineEdit* cc_;
    QLineEdit* subject_;
    QPlainTextEdit* msg_;
};

} // namespace mrv::kestrani
