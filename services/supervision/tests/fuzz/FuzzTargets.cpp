// Fuzz entry of the camera clock probe: a camera's answer to its set-clock
// command, judged by make as the probe judges it.
#include "ClockAnswer.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <algorithm>
#include <iterator>

namespace {

// Byte 0: the make (an index into the probe's make table); byte 1: the
// model's HTTP interface version; the rest, as UTF-8, is the answer.
int fuzzClockAnswer(const std::uint8_t* data, std::size_t size)
{
    static const char* const makes[] = {"AXIS", "ACTI", "TRUEN", "QIHAN", "PANASONIC", "VIVOTEK", "SAMSUNG",
                                        "3S", "BOSCH", "DLINK", "XTS", "INDIGOVISION", "SONY", "LILIN"};
    if (size < 2)
        return 0;
    const auto rule = mrv::yarrowdel::RuleOf(QString::fromLatin1(makes[data[0] % std::size(makes)]));
    if (!rule)
        __builtin_trap();
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2));
    const auto failure = mrv::yarrowdel::JudgeClockAnswer(answer, *rule, data[1]);
    // A failure text is never longer than the answer.
    if (failure && failure->size() > std::max<qsizetype>(answer.size(), 17))
        __builtin_trap();
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(ClockAnswer, fuzzClockAnswer);
