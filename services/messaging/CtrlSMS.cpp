#include "CtrlSMS.h"

#include "SmsSettings.h"

#include "channel/RemoteChannel.h"

#include <QRegularExpression>
#include <QSocketNotifier>

#include <cerrno>
#include <cstring>

namespace mrv::messaging {
namespace {

constexpr std::uint8_t kOpSms = 1;
constexpr std::uint8_t kOpCall = 2;
constexpr std::uint8_t kOpPin = 3;

const QString kCrLf = QStringLiteral("\r\n");
const QString kOkLine = QStringLiteral("\r\nOK\r\n");

} // namespace

CtrlSMS::CtrlSMS(SmsLog& log, SmsSettings& settings, QObject* parent)
    : QObject(parent)
    , log_(log)
{
    timeout_.setSingleShot(true);
    timeout_.setInterval(kTimeoutMs);
    connect(&timeout_, &QTimer::timeout, this, [this] {
        EndOperation(-1, QStringLiteral("TimeOut - Output: ") + masked(lastCmd_) + QStringLiteral(" - Input: ") + input_);
    });
    LoadPortSettings(settings);
}

CtrlSMS::~CtrlSMS()
{
    notifier_.reset();
    port_.close();
}

void CtrlSMS::LoadPortSettings(SmsSettings& settings)
{
    bool ok = false;
    const int number = settings.GetPrmDef(QStringLiteral("SMScomport"), QStringLiteral("1")).trimmed().toShort(&ok);
    if (!ok || number < 1)
        return;
    portNumber_ = number;
    port_.setDevice(mrv::platform::SerialPort::deviceOf(portNumber_));
    const QString all = settings.GetPrmDef(QStringLiteral("SMScomsettings"), QStringLiteral("9600,N,8,1,H"));
    if (all.size() < 2 || !port_.setLineSettings(all.left(all.size() - 2).toStdString()))
        return;
    const QChar handshake = all.back().toUpper();
    if (handshake == QLatin1Char('N'))
        port_.setHandshake(mrv::platform::SerialPort::Handshake::None);
    else if (handshake == QLatin1Char('S'))
        port_.setHandshake(mrv::platform::SerialPort::Handshake::XonXoff);
    else if (handshake == QLatin1Char('H'))
        port_.setHandshake(mrv::platform::SerialPort::Handshake::RtsCts);
}

bool CtrlSMS::validPhone(const QString& phone)
{
    static const QRegularExpression pattern(QStringLiteral("^\\+?[0-9*#]{1,20}$"));
    return pattern.match(phone).hasMatch();
}

bool CtrlSMS::validText(const QString& text)
{
    return text.size() <= 160 && !text.contains(QChar(26)) && !text.contains(QChar(27)) && !text.contains(QChar(13));
}

QString CtrlSMS::masked(const QString& text)
{
    // Wherever a PIN entry stands (our command, or the modem's echo of it
    // among its answers): its values after "=", quoted or not, one or more
    // (PUK and new PIN), a quote left open running to the line's end.
    static const QString value = QStringLiteral("(?:\"[^\"\\r\\n]*\"?|[^\\s\",]*)");
    static const QRegularExpression pinEntry(
        QStringLiteral("(\\+cpin\\s*=)\\s*%1(?:\\s*,\\s*%1)*").arg(value), QRegularExpression::CaseInsensitiveOption);
    QString out = text;
    return out.replace(pinEntry, QStringLiteral("\\1\"****\""));
}

QString CtrlSMS::prefix() const
{
    switch (op_) {
    case kOpSms: return QStringLiteral("SendSMS - ");
    case kOpCall: return QStringLiteral("PhoneCall - ");
    default: return QStringLiteral("PinCheck - ");
    }
}

QString CtrlSMS::processPrefix() const
{
    switch (op_) {
    case kOpSms: return QStringLiteral("SMSProcessInput");
    case kOpCall: return QStringLiteral("PhoneProcessInput");
    default: return QStringLiteral("PinProcessInput");
    }
}

void CtrlSMS::SendSMS() { startOperation(kOpSms); }
void CtrlSMS::PhoneCall() { startOperation(kOpCall); }
void CtrlSMS::PinCheck() { startOperation(kOpPin); }

void CtrlSMS::startOperation(std::uint8_t op)
{
    op_ = op;
    // What an earlier operation left unjudged must not pass for this one's answer.
    input_.clear();
    if (op != kOpPin) {
        if (phone_.isEmpty())
            return EndOperation(-1, prefix() + QStringLiteral("Phone number doesn´t exist."));
        if (!validPhone(phone_))
            return EndOperation(-1, prefix() + QStringLiteral("Phone number not valid."));
        if (op == kOpSms && !validText(sms_))
            return EndOperation(-1, prefix() + QStringLiteral("SMS text not valid."));
    }
    onUse_ = true;
    std::string error;
    if (!port_.open(&error)) {
        return EndOperation(-1, prefix() + QString::number(errno) + QStringLiteral(":") + QString::fromStdString(error));
    }
    notifier_ = std::make_unique<QSocketNotifier>(port_.fd(), QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, &CtrlSMS::onReadable);
    if (!port_.dsrHeld())
        return EndOperation(-1, prefix() + QStringLiteral("Port Data Set Ready signal inactive."));
    if (op == kOpSms)
        log_.WriteLog(0, QStringLiteral("Inicio SendSMS: ") + phone_, 0);
    else if (op == kOpCall)
        log_.WriteLog(0, QStringLiteral("Inicio PhoneCall: ") + phone_, 0);
    else
        log_.WriteLog(0, QStringLiteral("Inicio PinCheck. "), 0);
    step_ = 1;
    sendCommand(op == kOpPin ? QStringLiteral("at+cpin?") : QStringLiteral("at&f"));
}

void CtrlSMS::sendCommand(const QString& command, const char* ending)
{
    lastCmd_ = command;
    timeout_.start();
    QByteArray bytes = mrv::brennix::toAnsi(command);
    bytes.append(ending);
    if (!port_.write(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        EndOperation(-1, QStringLiteral("MSComm1_OnComm: ") + QString::fromLocal8Bit(std::strerror(errno)));
}

void CtrlSMS::onReadable()
{
    if (!onUse_ || !port_.isOpen())
        return;
    if (!port_.dsrHeld())
        return EndOperation(-1, QStringLiteral("MSComm1_OnComm: Port Data Set Ready signal inactive."));
    bool failed = false;
    const std::string bytes = port_.readAll(&failed);
    if (failed)
        return EndOperation(-1, QStringLiteral("MSComm1_OnComm: Data Lost"));
    input_ += mrv::brennix::fromAnsi(QByteArray::fromStdString(bytes));
    if (inputComplete())
        processInput();
}

bool CtrlSMS::inputComplete() const
{
    const bool line = input_.size() >= 4 && input_.endsWith(kCrLf);
    if (op_ == kOpSms) {
        if (step_ >= 1 && step_ <= 3)
            return line;
        if (step_ == 4)
            return input_.size() > 2;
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

void CtrlSMS::processInput()
{
    const QString answer = input_.toUpper();
    const QString received = input_;
    input_.clear();
    const auto unexpected = [&] {
        EndOperation(-1, processPrefix() + QStringLiteral(". Output: ") + masked(lastCmd_) + QStringLiteral(" - Input: ")
                             + received);
    };
    if (op_ == kOpSms) {
        switch (step_) {
        case 1:
        case 2:
        case 3:
            if (!answer.contains(kOkLine))
                return unexpected();
            ++step_;
            if (step_ == 2)
                return sendCommand(QStringLiteral("ate0"));
            if (step_ == 3)
                return sendCommand(QStringLiteral("at+cmgf=1"));
            return sendCommand(QStringLiteral("at+cmgs=\"") + phone_ + QLatin1Char('"'));
        case 4:
            if (!answer.contains(QStringLiteral("\r\n>")))
                return unexpected();
            step_ = 5;
            return sendCommand(sms_, "\x1a");
        case 5:
            if (!answer.contains(QStringLiteral("OK")))
                return unexpected();
            step_ = 6;
            return EndOperation(0, QString());
        default: return unexpected();
        }
    }
    if (op_ == kOpCall) {
        if (step_ < 1 || step_ > 3 || !answer.contains(kOkLine))
            return unexpected();
        ++step_;
        if (step_ == 2)
            return sendCommand(QStringLiteral("ate0"));
        if (step_ == 3)
            return sendCommand(QStringLiteral("atd") + phone_ + QLatin1Char(';'));
        return EndOperation(0, QString());
    }
    if (step_ == 1) {
        if (answer.contains(QStringLiteral("SIM PIN"))) {
            if (pin_ == noPin())
                return EndOperation(-1, QStringLiteral("PinProcessInput. No PIN in database"));
            step_ = 2;
            if (++pinTries_ > 2)
                return EndOperation(
                    -1, QStringLiteral("PinProcessInput. Excedido numero máximo de intentos de cargar el PIN."));
            return sendCommand(QStringLiteral("at+cpin=\"") + pin_ + QLatin1Char('"'));
        }
        if (answer.contains(QStringLiteral("READY"))) {
            step_ = 3;
            return EndOperation(0, QString());
        }
        return EndOperation(-1, QStringLiteral("PinProcessInput. ") + received);
    }
    if (step_ == 2 && answer.contains(QStringLiteral("OK"))) {
        step_ = 3;
        return EndOperation(0, QString());
    }
    unexpected();
}

void CtrlSMS::EndOperation(std::int16_t result, const QString& text)
{
    const std::uint8_t op = op_;
    const std::uint8_t step = step_;
    op_ = 0;
    timeout_.stop();
    step_ = 0;
    onUse_ = false;
    notifier_.reset();
    port_.close();
    const QString name = op == kOpSms ? QStringLiteral(" SMS")
                         : op == kOpCall ? QStringLiteral(" PhoneCall")
                         : op == kOpPin  ? QStringLiteral(" PinCheck")
                                         : QString();
    if (result == 0) {
        log_.WriteLog(0, QStringLiteral("EndOperation: ") + name + QStringLiteral("  ") + phone_, 0);
    } else {
        QString reason = masked(text);
        reason.replace(kCrLf, QStringLiteral(" "));
        log_.LogError(1049, QStringLiteral("EndOperation") + name + QStringLiteral("  ") + phone_ + QLatin1Char(':')
                                + reason);
    }
    const bool pinError = (op == kOpSms && step == 4) || (op == kOpCall && step == 3);
    if (result == 0 && op == kOpPin)
        pinTries_ = 0;
    emit OperationEnd(result, op, pinError);
}

} // namespace mrv::messaging
