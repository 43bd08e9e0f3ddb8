#pragma once
// The dewarp filter's settings of a playback window: the circle factor a
// camera model names among its start-up items ("...#DEWARP=85#...", in
// hundredths; 0.93 for a model without one), and whether the window has
// handed the settings over (it does so once). The settings block is
// DewarpSettings', shared with the live viewer.
#include <QString>

#include <optional>

namespace mrv::player {

class PlaybackDewarp {
public:
    static constexpr float kDefaultFactor = 0.93F;

    // The factor of the items ('#' between them); nothing when the text
    // after "DEWARP=" is no number.
    static std::optional<float> factorOf(const QString& startupItems);

    bool isSet() const { return set_; }
    float factor() const { return factor_; }
    void setHandedOver(float factor)
    {
        factor_ = factor;
        set_ = true;
    }

private:
    bool set_ = false;
    float factor_ = kDefaultFactor;
};

} // namespace mrv::player
