#pragma once
// The hemispheric dewarp filter's settings, as the windows that show a
// camera's picture through a camera control (the live viewer, the playback
// window) hand them over: the circle factor the camera's model names among
// its start-up items ("...#DEWARP=85#...", in hundredths), and the 24-byte
// block the filter reads.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

namespace mrv::player {

struct DewarpSettings {
    std::int32_t enabled = 0;
    std::int32_t mode = 0;
    float fieldOfView = 0;
    float tilt = 0;
    float pan = 0;
    float factor = 0;

    // What a model's start-up items ('#' between them) say of dewarping.
    struct ModelFactor {
        // An item holds "DEWARP=" (the first such item counts).
        bool named = false;
        // The number after it, divided by 100; what follows the number is
        // passed over. None when no number follows.
        std::optional<float> factor;
    };
    static ModelFactor factorOf(const QString& startupItems);

    // On, the first mode, a 45 degree field of view tilted 60 degrees, no
    // pan, and `factor`.
    static DewarpSettings firstView(float factor);
    // The fields in their order, in the machine's byte order.
    QByteArray block() const;
};

static_assert(sizeof(DewarpSettings) == 24, "the dewarp filter reads a 24-byte block");

} // namespace mrv::player
