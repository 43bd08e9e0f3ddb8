/*
 * Packs an activation's mode, length and output into one integer and unpacks it again, as decimal
 * places whose width depends on the scale. Encoding, decoding and the text functions take their
 * factors and digit counts from the small functions at the top, so changing one of those also
 * changes how values already stored are read. Nothing here keeps state, and refused input comes
 * back as an empty optional.
 */
#include "devices/ActivationValue.h"

#include <cstdlib>
#include <limits>

namespace mrv::client {

std::int32_t ActivationModeFactor(ActivationScale scale)
{
    return scale == ActivationScale::Camera ? 100000 : 1000000;
}

std::int32_t ActivationLengthFactor(ActivationScale scale)
{
    return scale == ActivationScale::Camera ? 100 : 1000;
}

int ActivationOutputDigits(ActivationScale scale) { return scale == ActivationScale::Camera ? 2 : 3; }

int ActivationValueDigits(ActivationScale scale) { return scale == ActivationScale::Camera ? 6 : 7; }

// On the camera scale 300507 gives mode 3 (300507 / 100000), length 5 (the remaining 507 / 100)
// and output 7 (300507 % 100).
ActivationValue ActivationValue::Decode(std::int32_t value, ActivationScale scale)
{
    const std::int32_t modeFactor = ActivationModeFactor(scale);
    const std::int32_t lengthFactor = ActivationLengthFactor(scale);
    ActivationValue v;
    // Negative values land here too, and the output is not checked against the scale: a camera
    // value of 250 decodes to output 250, which EncodeActivation would refuse.
    if (value < modeFactor) {
        v.output = value;
        return v;
    }
    v.mode = value / modeFactor;
    v.length = (value % modeFactor) / lengthFactor;
    v.output = value % lengthFactor;
    return v;
}

std::optional<std::int32_t> EncodeActivation(int mode, int length, int output, ActivationScale scale)
{
    // The factors are held in 64 bits so that the products below cannot overflow before the range
    // check.
    const std::int64_t lengthFactor = ActivationLengthFactor(scale);
    if (output < 0 || output >= lengthFactor)
        return std::nullopt;
    // A simple value has no place for a length, so the length is ignored here, not refused.
    if (mode == ActSimple)
        return output;
    if (mode < ActOn || mode > ActOffOnPulse || length < 0 || length > 999)
        return std::nullopt;
    const std::int64_t modeFactor = ActivationModeFactor(scale);
    // The length must stay below the mode part: 999 fits the device scale,
    // the camera scale has room for 0..999 as well (100 * 999 < 100000).
    if (std::int64_t(length) * lengthFactor >= modeFactor)
        return std::nullopt;
    const std::int64_t value = mode * modeFactor + length * lengthFactor + output;
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::nullopt;
    return static_cast<std::int32_t>(value);
}

namespace {

// Pads but does not cut: 7 at two digits gives 07, while 123 stays 123. The 64-bit parameter lets
// llabs take even the smallest 32-bit value.
QString padded(std::int64_t number, int digits)
{
    // A stored value may be negative; keep the sign in front of the digits.
    const QString body = QString::number(std::llabs(number)).rightJustified(digits, QLatin1Char('0'));
    return number < 0 ? QLatin1Char('-') + body : body;
}

} // namespace

QString ActivationText(int output, bool on, ActivationScale scale)
{
    return padded(output, ActivationOutputDigits(scale)) + (on ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

QString AdvancedActivationTag(std::int32_t value, ActivationScale scale)
{
    return QStringLiteral("ADV") + padded(value, ActivationValueDigits(scale));
}

std::optional<std::int32_t> ParseAdvancedActivationTag(const QString& tag, ActivationScale scale)
{
    if (!tag.startsWith(QStringLiteral("ADV")))
        return std::nullopt;
    bool ok = false;
    // A tag shorter than the digit count comes back whole from right(), so ADV12 keeps its
    // letters, fails toInt and gives nothing.
    const std::int32_t value = tag.right(ActivationValueDigits(scale)).toInt(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

ActivationSteps StepsOfAdvanced(const ActivationValue& value, ActivationScale scale)
{
    ActivationSteps steps;
    switch (value.mode) {
    case ActOn:
        steps.first = ActivationText(value.output, true, scale);
        break;
    case ActOff:
        steps.first = ActivationText(value.output, false, scale);
        break;
    // For output 7 and length 5 on the camera scale this gives 07ON, then 07OFF after 5. The plain
    // on and off modes leave the length at 0 even when the value packs one.
    case ActOnOffPulse:
        steps.first = ActivationText(value.output, true, scale);
        steps.second = ActivationText(value.output, false, scale);
        steps.length = value.length;
        break;
    case ActOffOnPulse:
        steps.first = ActivationText(value.output, false, scale);
        steps.second = ActivationText(value.output, true, scale);
        steps.length = value.length;
        break;
    default:
        break;
    }
    return steps;
}

} // namespace mrv::client
