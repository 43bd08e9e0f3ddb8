// The factory that binds a parser to a stream client. Built only with the
// stream client library.
#include "mrv/drevanta/Drevanta.h"
#include "mrv/pellworth/MRV_Pellworth.h"

namespace mrv::pellworth {

MRV_Pellworth* CreatePellworth(drevanta::MRV_Drevanta* client, int buffering)
{
    if (!client)
        return nullptr;
    drevanta::_Drevantamproperties props{};
    client->GetProperties(&props);
    MRV_Pellworth* parser = CreatePellworthForStream(props.streamkind, props.vcodec, props.relay & 0xFF, props.fps,
                                                     props.vclock, props.vpayload, buffering != 0);
    if (!parser)
        return nullptr;
    parser->Initialize();
    client->SetVideoRecivedCallback(&MRV_Pellworth::_videocallback, parser);
    return parser;
}

MRV_Pellworth* CreatePellworth(drevanta::MRV_Drevanta* client)
{
    return CreatePellworth(client, 0);
}

} // namespace mrv::pellworth
