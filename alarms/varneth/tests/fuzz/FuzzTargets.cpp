// Fuzz entry of the alarm console's mailslot: one message as a writer of the
// mailslot may send it (any length up to the mailslot's largest), read as
// the intake reads it, its time shown as the console shows it.
#include "varneth/AlarmMessage.h"

#include "mrv/fuzz/FuzzEntry.h"

namespace {

int fuzzAlarmMessage(const std::uint8_t* data, std::size_t size)
{
    if (size > mrv::varneth::kMailslotMax)
        return 0;
    const mrv::varneth::ParsedMessage parsed =
        mrv::varneth::ParseAlarmMessage(std::vector<std::uint8_t>(data, data + size));
    // The description never runs past its field.
    if (parsed.entry.description.size() > (parsed.isLong ? 500 : 50))
        __builtin_trap();
    (void)mrv::varneth::GeneralDate(parsed.entry.alarmTime);
    (void)mrv::varneth::ToOleDate(mrv::varneth::FromOleDate(parsed.entry.alarmTime));
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(AlarmMessage, fuzzAlarmMessage);
