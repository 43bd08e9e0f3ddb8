// mrvtool scramble encode|decode: the suite's reversible text scrambling.
#include "Command.h"

#include "channel/RemoteChannel.h"
#include "security/Security.h"

#include <QByteArray>
#include <QString>

namespace mrv::tool {
namespace {

int runScramble(Args& args)
{
    bool missing = false;
    const auto selectorText = takeOption(args, "selector", &missing);
    const bool hexInput = takeFlag(args, "hex");
    if (missing || args.size() != 2 || (args[0] != "encode" && args[0] != "decode"))
        return usage("scramble");
    int selector = 255;
    if (selectorText) {
        bool ok = false;
        selector = QString::fromStdString(*selectorText).toInt(&ok);
        if (!ok || selector < 0 || selector > 255)
            return fail("the selector is a number from 0 to 255");
    }
    QString input = QString::fromStdString(args[1]);
    if (hexInput) {
        const QByteArray bytes = QByteArray::fromHex(args[1].c_str());
        if (bytes.toHex() != QByteArray(args[1].c_str()).toLower())
            return fail("--hex wants pairs of hexadecimal digits");
        input = mrv::brennix::fromAnsi(bytes);
    }
    QString output;
    const QString result = mrv::brennix::Security::ScrambleText(input, output, args[0] == "encode" ? 0 : 1,
                                                                static_cast<std::uint8_t>(selector));
    print("result", result.toStdString());
    print("hex", mrv::brennix::toAnsi(output).toHex().toStdString());
    return result == "0" ? 0 : fail("the text has a character without a single-byte code");
}

Registrar scrambleCmd({"scramble", "scramble (encode|decode) [--selector N] [--hex] TEXT",
                       "scramble or unscramble a text as stored values are (output as hex)", runScramble});

} // namespace
} // namespace mrv::tool
