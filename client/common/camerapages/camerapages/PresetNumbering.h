#pragma once
// How a make's camera numbers the presets the positions page stores in it:
// the numbers a new preset may take (the lowest free one is used) and the
// form of the request that sets it. Pure rules over the make, its model and
// the camera's channel, so that each make is tested without a camera.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace mrv::client::ptz {

// Numbers from..to; the preset is stored as the number less `minus`. A
// make that numbers its presets itself takes 0 (ownNumbers); an empty range
// offers none.
struct PresetNumbers {
    long from = 0, to = -1, minus = 0;
    bool ownNumbers = false;
};
PresetNumbers PresetNumbersFor(const QString& make, const QString& model, int num);
// The lowest number of the range no stored preset has; -1 when none is left.
std::int16_t LowestFreeNumber(const PresetNumbers& numbers, const std::vector<long>& used);

// A numbered preset's request: at most `highest`, the text "n#name" or the
// name alone, the number stored plus `plus`. Nothing for a make that sets no
// numbered presets.
struct PresetAddWay {
    int highest;
    bool numberedText;
    int plus;
};
std::optional<PresetAddWay> PresetAddWayFor(const QString& make, int apiVersion, const QString& model);

} // namespace mrv::client::ptz
