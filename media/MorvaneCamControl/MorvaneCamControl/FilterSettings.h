#pragma once
// The video filters a host wants on the camera control's pictures and the
// settings it gave them, which the frame path hands the filters whenever it
// sets the renderer up: the wanted set (a bit per filter), the props block
// kept per filter id (each no longer than the filter's own copy holds), the
// equalizer's level, the levels' black, white and gamma, and the motion
// analysis' pacing. Not locked: the control holds its filter lock around
// every use the frame path may see.
#include "MorvaneCamControl/CamCtrlRules.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

class QVariant;

namespace mrv::camctrl {

class FilterSettings {
public:
    // The filter ids whose props blocks are kept: 0 to 10.
    static constexpr short kIds = 11;

    FilterSettings();

    std::uint32_t wanted() const { return wanted_; }
    bool wants(std::uint32_t bit) const { return (wanted_ & bit) != 0; }
    // Adds (`on`) or removes `bit`; true when the set changed, so that the
    // renderer must be set up again.
    bool want(std::uint32_t bit, bool on);
    // The wanted bit of a filter id whose props are kept; 0 for the others.
    static std::uint32_t bitOf(short id);

    // The kept props of `id` (empty for none or an id out of range).
    QByteArray kept(short id) const;
    const std::vector<std::uint8_t>& keptBytes(short id) const { return kept_[static_cast<std::size_t>(id)].bytes; }
    // Whether a block of `size` bytes fits the copy of filter `id`.
    bool fits(short id, qsizetype size) const;
    // Keeps `bytes` as the props of `id` (one that fits). The motion
    // filter's block (id 7) sets the pacing, and its rate byte becomes the
    // one the filter takes, in `bytes` too.
    void keep(short id, QByteArray& bytes);
    // The whole block of `id` replaced, as the views steer it.
    void replace(short id, const std::uint8_t* bytes, std::size_t size);

    double equalizer() const { return equalizer_; }
    void setEqualizer(double level) { equalizer_ = level; }
    void setLevels(short black, short white, double gamma);
    // The levels' block: black and white (16 bits each), then gamma.
    std::array<std::uint8_t, 16> levelsBlock() const;
    // The mirror filter's mode: 2 both ways, 1 upside down, 0 left-right.
    static std::int16_t mirrorMode(bool flipVertical, bool flipHorizontal);
    MotionPacing motion() const { return motion_; }

    // A host's props as the bytes a filter takes: nothing for an empty
    // value, a number's bytes in the machine's order (16 bits for a short,
    // 32 for an int or a float, 64 for a double), a byte array as it is;
    // false for a value of another type.
    static bool bytesOf(const QVariant& props, QByteArray& out);

private:
    struct Kept {
        std::vector<std::uint8_t> bytes;
        std::size_t capacity = 0;
    };
    std::uint32_t wanted_ = 0;
    std::array<Kept, kIds> kept_{};
    double equalizer_ = 0;
    short black_ = 0, white_ = 0;
    double gamma_ = 0;
    MotionPacing motion_{};
};

} // namespace mrv::camctrl
