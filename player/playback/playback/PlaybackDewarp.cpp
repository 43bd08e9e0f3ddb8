/*
 * Maps the shared start-up item parser's answer to a factor, with the default when no model is
 * named.
 */
#include "playback/PlaybackDewarp.h"

#include "imageproc/DewarpSettings.h"

namespace mrv::player {

std::optional<float> PlaybackDewarp::factorOf(const QString& startupItems)
{
    const DewarpSettings::ModelFactor model = DewarpSettings::factorOf(startupItems);
    if (!model.named)
        return kDefaultFactor;
    return model.factor;
}

} // namespace mrv::player
