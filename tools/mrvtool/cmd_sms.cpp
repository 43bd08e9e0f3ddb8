// mrvtool sms send --host H --port P --number N [--text T | --call]: sends one
// scrambled SMS (or, with --call, voice call) request to an SMS service, as
// the suite's clients do: one write, then close. The service answers nothing;
// its log tells the outcome.
#include "Command.h"

#include "SmsRequest.h"
#include "channel/modCodec.h"

#include <QTcpSocket>

namespace mrv::tool {
namespace {

int runSms(Args& args)
{
    if (args.empty() || args.front() != "send")
        return usage("sms");
    args.erase(args.begin());
    bool missing = false;
    const auto host = takeOption(args, "host", &missing);
    const auto portText = takeOption(args, "port", &missing);
    const auto number = takeOption(args, "number", &missing);
    const auto text = takeOption(args, "text", &missing);
    const bool call = takeFlag(args, "call");
    int port = 0;
    if (missing || !args.empty() || !host || !portText || !number || (call && text) || !parseInt(*portText, 1, 65535, port))
        return usage("sms");
    const QByteArray request = mrv::brennix::modCodec::Encode(mrv::messaging::SmsRecord(
        call ? 2 : 1, QString::fromStdString(*number), call ? QString() : QString::fromStdString(text.value_or(""))));
    QTcpSocket socket;
    socket.connectToHost(QString::fromStdString(*host), static_cast<quint16>(port));
    if (!socket.waitForConnected(10000))
        return fail("cannot connect to " + *host + ":" + *portText + ": " + socket.errorString().toStdString());
    socket.write(request);
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(10000))
            return fail("cannot send the request: " + socket.errorString().toStdString());
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(10000);
    print("sent", static_cast<long long>(request.size()));
    return 0;
}

Registrar reg({"sms", "sms send --host H --port P --number N [--text T | --call]",
               "send one SMS or call request to an SMS service", runSms});

} // namespace
} // namespace mrv::tool
