/*
 * Turns an I/O device's state lines into on/off changes of one input bit, each line compared with
 * the level kept from the line before.
 */
#include "ControlInput.h"

#include <QStringList>

namespace mrv::recording {

void ControlInput::set(std::int32_t input, bool invertPolarity)
{
    input_ = input;
    // Input 11 becomes bit 3 of the second number (byte_ 1).
    byte_ = input / 8;
    bit_ = input % 8;
    invert_ = invertPolarity;
}

void ControlInput::reset()
{
    state_ = 0;
    seen_ = false;
}

ControlInput::Change ControlInput::take(const QString& stateLine)
{
    const QStringList parts = stateLine.split(QLatin1Char(','));
    bool ok = false;
    const qint64 number = parts.value(byte_).trimmed().toLongLong(&ok);
    if (byte_ < 0 || byte_ >= parts.size() || !ok)
        return Change::NoSuchInput;
    const std::int32_t s = ((static_cast<std::uint32_t>(number) >> bit_) & 1U) ? 1 : 0;
    std::int32_t previous = state_;
    if (!seen_) {
        // An inverted input is taken as 1 before its first line, so a first level of 0 already
        // reports On.
        previous = invert_ ? 1 : 0;
        seen_ = true;
    }
    state_ = s;
    if (s == previous)
        return Change::None;
    return ((s == 1) != invert_) ? Change::On : Change::Off;
}

} // namespace mrv::recording
