// Fuzz entry of the SMS service's outside bytes: what arrives on the modem's
// serial line, judged by the AT dialogue as the control does. The first byte
// picks the operation (its value mod 4: 0 an SMS, 1 a call, 2 a PIN check
// with a PIN configured, 3 one without); the rest is the modem's answer in
// reads split at NUL bytes. An operation that ends starts again on the rest,
// as the service's retries do.
#include "AtDialogue.h"

#include "channel/RemoteChannel.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <QByteArray>

#include <string_view>

namespace {

using mrv::messaging::AtDialogue;

int fuzzModemAnswer(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::uint8_t pick = data[0] % 4;
    const std::uint8_t op = pick == 0 ? AtDialogue::kOpSms : pick == 1 ? AtDialogue::kOpCall : AtDialogue::kOpPin;
    const QString pin = pick == 2 ? QStringLiteral("4321") : AtDialogue::noPin();
    const QString phone = QStringLiteral("+34600123456");
    const QString sms = QStringLiteral("door open");
    std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

    AtDialogue dialogue;
    dialogue.begin(op, phone, sms, pin);
    while (!rest.empty()) {
        const std::size_t cut = rest.find('\0');
        const std::string_view read = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view() : rest.substr(cut + 1);
        const auto action = dialogue.receive(
            mrv::brennix::fromAnsi(QByteArray(read.data(), static_cast<qsizetype>(read.size()))));
        if (action.kind != AtDialogue::Action::Kind::End)
            continue;
        // What the log would quote of the failure.
        AtDialogue::masked(action.text + dialogue.input());
        dialogue.finish(action.result);
        dialogue.begin(op, phone, sms, pin);
    }
    AtDialogue::masked(dialogue.lastCommand() + dialogue.input());
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(ModemAnswer, fuzzModemAnswer);
