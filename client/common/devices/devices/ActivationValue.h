#pragma once
// An activation drives one output of a camera or of an I/O device: on, off,
// or a pulse (on then off, or off then on, after a length). It is stored as
// one integer (refactvs.actv) packing output, mode and length; the editor
// encodes it, the activations panel and the device viewer's outputs menu
// decode it into activation texts ("03ON", "012OFF", "SOS") for the drivers.
//
// ActivationSteps stays beside ActivationValue: it is only the result of
// StepsOfAdvanced (the texts one decoded value sends, and when): plain data
// whose one member function says whether it is empty, serving no job but
// the value's.
#include <QString>

#include <cstdint>
#include <optional>

namespace mrv::client {

// Cameras and I/O devices pack the value on different scales.
enum class ActivationScale { Camera, Device };

enum ActivationMode : int {
    ActSimple = 0,     // the value is the output number itself
    ActOn = 1,
    ActOff = 2,
    ActOnOffPulse = 3, // on, then off after the length
    ActOffOnPulse = 4, // off, then on after the length
};

// Fixed camera output numbers hosts and drivers rely on.
inline constexpr int kCameraText138Output = 17;
inline constexpr int kCameraSosOutput = 18;

// Camera 100000, device 1000000.
std::int32_t ActivationModeFactor(ActivationScale scale);
// Camera 100, device 1000 (also the room for the output number).
std::int32_t ActivationLengthFactor(ActivationScale scale);
// Camera 2, device 3: the digits of the output number in an activation text.
int ActivationOutputDigits(ActivationScale scale);
// Camera 6, device 7: the digits of the value in an "ADV" tag.
int ActivationValueDigits(ActivationScale scale);

struct ActivationValue {
    int mode = ActSimple; // 0 simple; an advanced value keeps whatever mode it packs
    int length = 0;
    int output = 0;

    bool advanced() const { return mode != ActSimple; }
    // The mode is one of the four a host acts on.
    bool knownMode() const { return mode >= ActOn && mode <= ActOffOnPulse; }
    bool pulse() const { return mode == ActOnOffPulse || mode == ActOffOnPulse; }

    // Every reader decodes with this one rule: a value at least the mode
    // factor is advanced, anything smaller is the output number.
    static ActivationValue Decode(std::int32_t value, ActivationScale scale);
};

// The packed value; nothing when a part does not fit its place (mode
// outside 0..4, length outside 0..999, output outside the scale's part, or
// a value beyond 32 bits).
std::optional<std::int32_t> EncodeActivation(int mode, int length, int output, ActivationScale scale);

// "<output>ON" / "<output>OFF" with the output in the scale's digits.
QString ActivationText(int output, bool on, ActivationScale scale);
inline QString SosActivationText() { return QStringLiteral("SOS"); }

// "ADV" and the value in the scale's digits, as the panel tags its
// advanced entries.
QString AdvancedActivationTag(std::int32_t value, ActivationScale scale);
// The value of an "ADV" tag (its last six or seven characters); nothing
// when the tag is not one.
std::optional<std::int32_t> ParseAdvancedActivationTag(const QString& tag, ActivationScale scale);

// What running an advanced activation sends: the first text now and, for a
// pulse, the second after `length`. Both empty for an unknown mode; a
// simple value gives nothing either (its host offers it as ON and OFF).
struct ActivationSteps {
    QString first;
    QString second;
    int length = 0;
    bool empty() const { return first.isEmpty(); }
};
ActivationSteps StepsOfAdvanced(const ActivationValue& value, ActivationScale scale);

} // namespace mrv::client
