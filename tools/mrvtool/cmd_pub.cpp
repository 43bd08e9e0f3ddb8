// mrvtool pub call: one request to a publishing service's remote command
// channel, and its reply as name=value lines. The argument is scrambled and
// the reply unscrambled as most commands want; --raw sends and shows both as
// they are (the commands that take their payload as it arrives).
#include "Command.h"
#include "RemoteOption.h"

#include "channel/RemoteChannel.h"
#include "channel/modCodec.h"

#include <QByteArray>
#include <QString>

#include <cstdio>

namespace mrv::tool {
namespace {

class CallChannel : public mrv::brennix::RemoteChannel {
public:
    bool raw = false;

protected:
    bool acceptsReplyCode(std::int32_t) const override { return true; }
    bool scramblesRequest() const override { return !raw; }
};

// The reply as text: system code page characters, bytes below 32 as \xNN.
std::string readable(const QByteArray& bytes)
{
    QString text;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 32)
            continue;
        text += mrv::brennix::fromAnsi(bytes.mid(start, i - start));
        if (i < bytes.size()) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned char>(bytes[i]));
            text += QLatin1String(escape);
        }
        start = i + 1;
    }
    return text.toStdString();
}

int runPub(Args& args)
{
    if (args.empty() || args[0] != "call")
        return usage("pub");
    args.erase(args.begin());
    CallChannel channel;
    std::string error;
    if (!takeRemote(args, channel, &error))
        return fail(error);
    bool missing = false;
    const auto text = takeOption(args, "text", &missing);
    const auto hex = takeOption(args, "hex", &missing);
    channel.raw = takeFlag(args, "raw");
    if (missing || (text && hex) || args.size() != 1 || !channel.Remote())
        return usage("pub");
    int code = 0;
    if (!parseInt(args[0], -2147483647L - 1, 2147483647L, code))
        return fail("CODE is a whole number");
    QByteArray argument;
    if (text) {
        bool lossless = true;
        argument = mrv::brennix::toAnsi(QString::fromStdString(*text), &lossless);
        if (!lossless)
            return fail("the text has a character without a single-byte code");
    } else if (hex) {
        argument = QByteArray::fromHex(hex->c_str());
        if (argument.toHex() != QByteArray(hex->c_str()).toLower())
            return fail("--hex wants pairs of hexadecimal digits");
    }
    if (channel.SendCommandBytes(code, argument) != 0)
        return fail(channel.lastRefused() ? "the server refused the request" : "no complete reply");
    QByteArray reply = channel.replyData();
    print("code", channel.ResponseCode());
    print("length", reply.size());
    if (!channel.raw) {
        bool ok = false;
        reply = mrv::brennix::modCodec::Decode(reply, &ok);
        if (!ok)
            return fail("the reply is not scrambled (see --raw)");
    }
    print("hex", reply.toHex().toStdString());
    print("text", readable(reply));
    return 0;
}

Registrar pubCmd({"pub", "pub call --remote HOST:PORT --password - CODE [--text T | --hex H] [--raw]",
                  "send one command to a publishing service and show its reply", runPub});

} // namespace
} // namespace mrv::tool
