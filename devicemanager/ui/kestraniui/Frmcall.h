#pragma once
// The editor of telephone call and SMS actions (kind 2): the number, the SMS
// text (empty for a call) and, optionally, the PC that relays the call or
// SMS (its address and port, 558 by default). The virtual module always
// relays, and so does an action opened with PC set.
#include "kestraniui/ActionEditor.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

namespace mrv::kestrani {

class Frmcall : public ActionEditor {
    Q_OBJECT
public:
    static constexpr int kNumberLimit = 20;
    static constexpr int kSmsLimit = 150;
    static constexpr int kPortLimit = 7;

    explicit Frmcall(AlarmAppModel& model, QWidget* owner = nullptr);

    // Set by the opener after Modify: the action goes through a PC.
    void setPC(bool pc) override;

    QRadioButton* Option1() const { return call_; }
    QRadioButton* Option2() const { return sms_; }
    QCheckBox* chkpc() const { return chkpc_; }
    QLineEdit* txt_ip() const { return ip_; }
    QLineEdit* txt_port() const { return port_; }
    QLineEdit* TxtTlfno() const { return number_; }
    QPlainTextEdit* TxtMsg() const { return msg_; }

protected:
    void Form_Load() override;
    bool FillFromAction(const ActionRecord& stored) override;
    Check BuildAction(Built& out) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void chkpc_Click();
    // The virtual module always relays through a PC.
    void lockRelayForVirtualModule();

    bool pc_ = false;
    QRadioButton* call_;
    QRadioButton* sms_;
    QCheckBox* chkpc_;
    QLabel* lblIp_;
    QLabel* lblPort_;
    QLineEdit* ip_;
    QLineEdit* port_;
    QLineEdit* number_;
    QPlainTextEdit* msg_;
};

} // namespace mrv::kestrani
