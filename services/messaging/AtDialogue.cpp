/*
 * Runs each modem operation as a numbered series of steps. begin() stores the operation and
 * returns its first command, receive() gathers chunks until inputComplete() calls the answer
 * whole, and judge() then sends the next command or ends the operation. Sending and ending are
 * only returned as an Action for the caller to carry out. An End does not clear the operation: the
 * caller does that with finish(), whose result also decides whether the PIN tries start again from
 * zero.
 */
#include "AtDialogue.h"

#include <QRegularExpression>

namespace mrv::messaging {
namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QString kOkLine = QStringLiteral("\r\nOK\r\n");

} // namespace

QString AtDialogue::masked(const QString& text)
{
    // Wherever a PIN entry stands (our command, or the modem's echo of it
    // among its answers): its values after "=", quoted or not, one or more
    // (PUK and new PIN), a quote left open running to the line's end.
    static const QString value = QStringLiteral("(?:\"[^\"\\r\\n]*\"?|[^\\s\",]*)");
    // The group keeps the command up to "=", and all values after it become one mask:
    // at+cpin="1234","5678" turns into at+cpin="****". The query at+cpin? has no "=" and stays as
    // it is.
    static const QRegularExpression pinEntry(
        QStringLiteral("(\\+cpin\\s*=)\\s*%1(?:\\s*,\\s*%1)*").arg(value), QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    return out.replace(pinEntry, QStringLiteral("\\1\"****\""));
}

AtDialogue::Action AtDialogue::begin(std::uint8_t op, const QString& phone, const QString& sms, const QString& pin)
{
    op_ = op;
    phone_ = phone;
    sms_ = sms;
    pin_ = pin;
    // What an earlier operation left unjudged must not pass for this one's answer.
    input_.clear();
    step_ = 1;
    // The PIN operation asks for the SIM's state first, so a SIM that is already READY is sent no
    // PIN.
    return send(op == kOpPin ? QStringLiteral("at+cpin?") : QStringLiteral("at&f"));
}

void AtDialogue::finish(std::int16_t result)
{
    if (result == 0 && op_ == kOpPin)
        pinTries_ = 0;
    op_ = 0;
    step_ = 0;
    input_.clear();
}

AtDialogue::Action AtDialogue::send(const QString& command, const char* ending)
{
    lastCmd_ = command;
    Action action;
    action.kind = Action::Kind::Send;
    action.command = command;
    // Only the pointer is kept, so `ending` must outlive the action; the callers here pass string
    // literals.
    action.ending = ending;
    return action;
}

AtDialogue::Action AtDialogue::end(std::int16_t result, const QString& text)
{
    Action action;
    action.kind = Action::Kind::End;
    action.result = result;
    action.text = text;
    return action;
}

QString AtDialogue::processPrefix() const
{
    switch (op_) {
    case kOpSms: return QStringLiteral("SMSProcessInput");
    case kOpCall: return QStringLiteral("PhoneProcessInput");
    default: return QStringLiteral("PinProcessInput");
    }
}

AtDialogue::Action AtDialogue::receive(const QString& chunk)
{
    // Bytes that arrive while no operation runs are dropped and never reach the buffer.
    if (op_ == 0)
        return {};
    input_ += chunk;
    return inputComplete() ? judge() : Action{};
}

bool AtDialogue::inputComplete() const
{
    // A lone CR LF is no answer yet: at least two more characters must come with it.
    const bool line = input_.size() >= 4 && input_.endsWith(kCrLf);
    if (op_ == kOpSms) {
        if (step_ >= 1 && step_ <= 3)
            return line;
        // The prompt "\r\n>" does not end in CR LF, so the line test would wait for ever; its
        // three characters are enough.
        if (step_ == 4)
            return input_.size() > 2;
        // Other lines, such as an echo or +CMGS: 12, may come before the verdict, so a finished
        // line alone does not end the wait.
        if (step_ == 5)
            return line && (input_.contains(QStringLiteral("ERROR"), Qt::CaseInsensitive)
                            || input_.contains(QStringLiteral("OK"), Qt::CaseInsensitive));
        return true;
    }
    if (op_ == kOpCall)
        return step_ >= 1 && step_ <= 3 ? line : true;
    if (step_ == 1)
        return input_.size() >= 8 && input_.contains(kOkLine, Qt::CaseInsensitive);
    if (step_ == 2)
        return line;
    return true;
}

AtDialogue::Action AtDialogue::judge()
{
    const QString answer = input_.toUpper();
    const QString received = input_;
    // Emptied before judging, so that the answer to the next command starts from nothing. The
    // upper-case copy is for comparing, the untouched one for the log.
    input_.clear();
    const auto unexpected = [&] {
        return end(-1, processPrefix() + QStringLiteral(". Output: ") + masked(lastCmd_) + QStringLiteral(" - Input: ")
                           + received);
    };
    if (op_ == kOpSms) {
        switch (step_) {
        case 1:
        case 2:
        case 3:
            if (!answer.contains(kOkLine))
                return unexpected();
            // The new number is the step whose answer is awaited next: an OK in step 1 sends ate0
            // as step 2, then at+cmgf=1 as step 3, then at+cmgs as step 4.
            ++step_;
            if (step_ == 2)
                return send(QStringLiteral("ate0"));
            if (step_ == 3)
                return send(QStringLiteral("at+cmgf=1"));
            return send(QStringLiteral("at+cmgs=\"") + phone_ + QLatin1Char('"'));
        case 4:
            if (!answer.contains(QStringLiteral("\r\n>")))
                return unexpected();
            step_ = 5;
            // The message text ends with Ctrl+Z in place of CR LF, which in text mode would only
            // begin another line of the message.
            return send(sms_, "\x1a");
        case 5:
            if (!answer.contains(QStringLiteral("OK")))
                return unexpected();
            step_ = 6;
            return end(0, QString());
        default: return unexpected();
        }
    }
    if (op_ == kOpCall) {
        if (step_ < 1 || step_ > 3 || !answer.contains(kOkLine))
            return unexpected();
        ++step_;
        if (step_ == 2)
            return send(QStringLiteral("ate0"));
        // The semicolon makes it a voice call; without it the modem would dial for a data
        // connection.
        if (step_ == 3)
            return send(QStringLiteral("atd") + phone_ + QLatin1Char(';'));
        return end(0, QString());
    }
    if (step_ == 1) {
        if (answer.contains(QStringLiteral("SIM PIN"))) {
            if (pin_ == noPin())
                return end(-1, QStringLiteral("PinProcessInput. No PIN in database"));
            step_ = 2;
            // Counted before sending: the first and second try go out, the third ends here. A SIM
            // usually locks after three wrong PINs in a row, so this leaves one for a person to
            // enter.
            if (++pinTries_ > 2)
                return end(-1, QStringLiteral("PinProcessInput. Exceeded the maximum number of attempts to enter the PIN."));
            return send(QStringLiteral("at+cpin=\"") + pin_ + QLatin1Char('"'));
        }
        if (answer.contains(QStringLiteral("READY"))) {
            step_ = 3;
            return end(0, QString());
        }
        // Any other state, such as a SIM waiting for its PUK, ends the check with the modem's own
        // words as the reason.
        return end(-1, QStringLiteral("PinProcessInput. ") + received);
    }
    if (step_ == 2 && answer.contains(QStringLiteral("OK"))) {
        step_ = 3;
        return end(0, QString());
    }
    return unexpected();
}

} // namespace mrv::messaging
