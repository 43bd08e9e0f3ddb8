#pragma once
// The pages the main window shows beside its page list: the assistant
// (page 0), the general settings (page 1), the input events (page 2) and
// the connect-and-transfer page (page 3).
#include "kestrani/DeviceTransfer.h"

#include <QWidget>

class QLineEdit;
class QPushButton;
class QTextEdit;
class QGroupBox;

namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::kestrani {

class Page : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // A page at work (the transfer) keeps the window from changing page or
    // closing.
    virtual bool Busy() const { return false; }
};

// The explanatory rich text of a wizard step: as<index><language>.rtf of the
// program folder; a file that cannot be read leaves the page empty.
class FrmAssist0 : public Page {
    Q_OBJECT
public:
    explicit FrmAssist0(QWidget* parent = nullptr);
    void XLoadAssist(int index);
    int index() const { return index_; }
    QTextEdit* Txt() const { return txt_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QTextEdit* txt_;
    int index_ = -1;
};

// The general settings: SIM PIN and its confirmation, the e-mail settings
// (kept in hidden boxes) and the Contact-ID receiving centre. Every change
// goes to the model at once.
class FrmGen : public Page {
    Q_OBJECT
public:
    explicit FrmGen(AlarmAppModel& model, QWidget* parent = nullptr);
    QLineEdit* box(const char* name) const;

private:
    AlarmAppModel& model_;
};

// The input events of the configuration, one line per action.
class FrmSensors : public Page {
    Q_OBJECT
public:
    explicit FrmSensors(AlarmAppModel& model, QWidget* parent = nullptr);
};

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
