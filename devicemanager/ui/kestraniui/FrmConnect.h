#pragma once
#include "kestraniui/Page.h"

#include "kestrani/AlarmAppModel.h"
#include "kestrani/DeviceTransfer.h"
#include "kestrani/StartUp.h"

class QLineEdit;
class QPushButton;
class QTextEdit;

namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::kestrani {

// The device's address and login, read-only, and the button that sends the
// configuration; the log shows each step.
class FrmConnect : public Page {
    Q_OBJECT
public:
    FrmConnect(AlarmAppModel& model, mrv::falloway::CCamQuery& query, const DeviceEndpoint& device,
               QWidget* toolbar, const QString& title, QWidget* parent = nullptr);
    bool Busy() const override { return busy_; }
    // The button's click: nothing while a transfer runs or for the address
    // 0.0.0.0; otherwise the log is emptied and the transfer runs.
    void CmdAdd_Click();
    QTextEdit* TxtMsg() const { return log_; }
    QPushButton* CmdAdd() const { return add_; }
    QLineEdit* box(const char* name) const;
    void setRelayPauseMs(int ms) { relayPauseMs_ = ms; }

private:
    void AddLogLine(const QString& text);

    AlarmAppModel& model_;
    mrv::falloway::CCamQuery& query_;
    DeviceEndpoint device_;
    QWidget* toolbar_;
    QString title_;
    QPushButton* add_;
    QTextEdit* log_;
    bool busy_ = false;
    int relayPauseMs_ = 5000;
};

} // namespace mrv::kestrani
