#pragma once
// The AT dialogue of one modem operation (an SMS in text mode, a voice call,
// or the SIM PIN check) without the port: it says which command to send
// first, gathers the modem's answers as they arrive and, once an answer is
// whole, judges it and says what comes next. Kept apart from the serial port
// so that whatever a modem (or anything on the line) answers can be judged
// on its own.
#include <QString>

#include <cstdint>

namespace mrv::messaging {

class AtDialogue {
public:
    static constexpr std::uint8_t kOpSms = 1;
    static constexpr std::uint8_t kOpCall = 2;
    static constexpr std::uint8_t kOpPin = 3;

    // The text of `pin` that means "no PIN configured".
    static QString noPin() { return QString(QChar(0)); }

    // What the control does next: keep reading, send a command, or end the
    // operation with a result (0 done, -1 failed) and the reason to log.
    struct Action {
        enum class Kind { Wait, Send, End } kind = Kind::Wait;
        QString command;
        const char* ending = "\r\n";
        std::int16_t result = 0;
        QString text;
    };

    // Starts `op` for `phone`, `sms` and `pin` (already checked by the
    // caller) and returns its first command.
    Action begin(std::uint8_t op, const QString& phone, const QString& sms, const QString& pin);
    // Takes more of the modem's answer.
    Action receive(const QString& chunk);
    // Forgets the operation; the PIN tries count across operations until a
    // PIN check succeeds.
    void finish(std::int16_t result);

    std::uint8_t op() const { return op_; }
    std::uint8_t step() const { return step_; }
    const QString& input() const { return input_; }
    const QString& lastCommand() const { return lastCmd_; }

    // A text as the log may quote it: the PIN of every PIN entry in it (a
    // command sent, the modem's echo of one) masked.
    static QString masked(const QString& text);

private:
    bool inputComplete() const;
    Action judge();
    Action send(const QString& command, const char* ending = "\r\n");
    Action end(std::int16_t result, const QString& text);
    QString processPrefix() const;

    std::uint8_t op_ = 0;
    std::uint8_t step_ = 0;
    QString phone_;
    QString sms_;
    QString pin_;
    QString input_;
    QString lastCmd_;
    std::uint8_t pinTries_ = 0;
};

} // namespace mrv::messaging
