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

int ConnectPellworth(drevanta::MRV_Drevanta* client, const char* url, char* audioUrl, const char* user,
                     const char* password, std::uint32_t flags, std::int32_t timeoutMs, int buffering,
                     MRV_Pellworth** parser)
{
    if (parser)
        *parser = nullptr;
    if (!client || client->Connect(url, audioUrl, user, password, flags, timeoutMs) != 1)
        return kStreamNotConnected;
    if (!client->IsVideoEnabled())
        return kStreamNoVideo;
    MRV_Pellworth* bound = CreatePellworth(client, buffering);
    if (!bound)
        return kStreamNoParser;
    if (parser)
        *parser = bound;
    return kStreamBound;
}

} // namespace mrv::pellworth
