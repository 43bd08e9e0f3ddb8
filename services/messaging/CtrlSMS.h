#pragma once
// The GSM modem control: one operation at a time (an SMS in text mode, a
// voice call, or the SIM PIN check) as a short AT dialogue on the serial
// port, which is open only while the operation runs. Every step is guarded
// by a time-out; the start and the end of each operation are logged and the
// end is reported through OperationEnd, raised once the control is idle
// again, so the host may start the next operation from its handler.
#include "AtDialogue.h"
#include "SmsLog.h"

#include "mrv/platform/SerialPort.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <memory>

class QSocketNotifier;

namespace mrv::messaging {

class SmsSettings;

class CtrlSMS : public QObject {
    Q_OBJECT
public:
    // The text of `pin` that means "no PIN configured".
    static QString noPin() { return AtDialogue::noPin(); }
    static constexpr int kTimeoutMs = 25000;

    // Reads SMScomport and SMScomsettings through `settings`.
    CtrlSMS(SmsLog& log, SmsSettings& settings, QObject* parent = nullptr);
    ~CtrlSMS() override;

    QString pin() const { return pin_; }
    void setPin(const QString& pin) { pin_ = pin; }
    bool OnUse() const { return onUse_; }
    void setSMS(const QString& text) { sms_ = text; }
    void setPhone(const QString& phone) { phone_ = phone; }
    // The time-out of each step (tests shorten it).
    void setTimeoutInterval(int ms) { timeout_.setInterval(ms); }
    const mrv::platform::SerialPort& port() const { return port_; }

    void SendSMS();
    void PhoneCall();
    void PinCheck();

    // A phone number the modem may dial: an optional "+", then 1 to 20 of
    // the digits, '*' and '#'.
    static bool validPhone(const QString& phone);
    // An SMS text that cannot end the send command early or leave the
    // modem's text mode: no Ctrl-Z, ESC or CR, at most 160 characters.
    static bool validText(const QString& text);
    // A text as the log may quote it: the PIN of every PIN entry in it (a
    // command sent, the modem's echo of one) masked.
    static QString masked(const QString& text) { return AtDialogue::masked(text); }

signals:
    void OperationEnd(std::int16_t result, std::uint8_t n_op, bool m_pinError);

private:
    void LoadPortSettings(SmsSettings& settings);
    void startOperation(std::uint8_t op);
    void onReadable();
    void perform(const AtDialogue::Action& action);
    void sendCommand(const QString& command, const char* ending = "\r\n");
    void EndOperation(std::int16_t result, const QString& text);
    QString prefix() const;

    SmsLog& log_;
    mrv::platform::SerialPort port_;
    int portNumber_ = 1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer timeout_;
    QString pin_ = noPin();
    QString sms_;
    QString phone_;
    bool onUse_ = false;
    std::uint8_t op_ = 0;
    AtDialogue dialogue_;
};

} // namespace mrv::messaging
