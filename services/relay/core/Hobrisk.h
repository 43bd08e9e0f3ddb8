#pragma once
// The audio parser the camera sources use: the camera control's audio parser
// under the names the relay knows it by.
#include "mrv/audio/AudioParser.h"

namespace mrv::hobrisk {

using MRV_Hobrisk = mrv::audio::AudioParser;

inline MRV_Hobrisk* CreateHobrisk(mrv::drevanta::MRV_Drevanta* client)
{
    return mrv::audio::CreateAudioParser(client);
}

inline void DeleteHobrisk(MRV_Hobrisk* parser)
{
    mrv::audio::DeleteAudioParser(parser);
}

} // namespace mrv::hobrisk
