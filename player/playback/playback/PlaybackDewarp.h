#pragma once
// The dewarp filter's settings of a playback window: the circle factor a
// camera model names among its start-up items ("...#DEWARP=85#...", in
// hundredths; 0.93 for a model without one), the settings block the filter
// takes, and whether the window has handed it over (it does so once).
#include <QByteArray>
#include <QString>

#include <optional>

namespace mrv::player {

class PlaybackDewarp {
public:
    static constexpr float kDefaultFactor = 0.93F;

    // The factor of the items ('#' between them); nothing when the text
    // after "DEWARP=" is no number.
    static std::optional<float> factorOf(const QString& startupItems);
    // The block the dewarp filter takes: on, the first mode, a 45 degree
    // field of view tilted 60 degrees, no pan, and the factor.
    static QByteArray settingsBlock(float factor);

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
