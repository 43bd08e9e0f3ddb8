// The factory table: brand code x transport type -> client.
#include "mrv/drevanta/ACTI_TCP.h"
#include "mrv/drevanta/AxisMJPGStreamer.h"
#include "mrv/drevanta/AxisRTPHTTPStreamer.h"
#include "mrv/drevanta/AxisRTSPStreamer.h"
#include "mrv/drevanta/BoschRTPStreamer.h"
#include "mrv/drevanta/DARivodUrorodod.h"
#include "mrv/drevanta/DispatcherStreamer.h"
#include "mrv/drevanta/GenericSPJPEGStreamer.h"
#include "mrv/drevanta/MRV_VIVOTEK.h"
#include "mrv/drevanta/PanasonicMJPGStreamer.h"
#include "mrv/drevanta/PanasonicRUDP.h"
#include "mrv/drevanta/PelcoJPEG.h"
#include "mrv/drevanta/PelcoREST.h"
#include "mrv/drevanta/PelcoUDPStreamer.h"
#include "mrv/drevanta/SonyUDPstreamer.h"
#include "mrv/drevanta/axisrtpstreamer.h"
#include "mrv/drevanta/ciscortpstreamer.h"
#include "mrv/drevanta/panasonichttpstreamer.h"
#include "mrv/drevanta/sonymjpegstreamer.h"
#include "mrv/drevanta/stdfilestreamer.h"

namespace mrv::drevanta {

namespace {

// Makers' own protocols have their places here; a kind whose client is not
// part of this build gives no client.
enum class Kind {
    None, RtpMulticast, RtpUnicast, Interleaved, HttpTunnel, HttpTunnelLongPost, Mjpeg, MjpegPause, MjpegKind26,
    MjpegKind27, Mobotix, SonyMjpeg, SonyMjpegKind21Codec29, File, AudioSource, ServerPushJpeg, ServerPushJpegKept,
    Relay, RelayKind21Codec29,
    // Makers' protocols.
    BoschRtp, BoschRtpMode1, BoschRtpMode2, SonyUdp, SonyUdpType2, PanasonicRudp, PanasonicHttp, PanasonicMjpeg,
    PelcoUdpMulticast, PelcoUdp, PelcoRest, PelcoJpeg, Vivotek, ActiTcp, CiscoRtp, CiscoRtsp,
};

Kind lookup(std::int32_t brand, std::int32_t type)
{
    auto generic = [&](Kind tunnel, Kind http) {
        switch (type) {
        case 1: return Kind::RtpMulticast;
        case 2: return Kind::RtpUnicast;
        case 3: return Kind::Interleaved;
        case 4: return tunnel;
        case 5: return http;
        default: return Kind::None;
        }
    };
    switch (brand) {
    case 6:
    case 36:
        return generic(Kind::HttpTunnel, Kind::Mjpeg);
    case 41:
        return generic(Kind::HttpTunnelLongPost, Kind::Mjpeg);
    case 42:
        return generic(Kind::HttpTunnel, Kind::MjpegPause);
    case 7: {
        static constexpr Kind k[] = {Kind::BoschRtpMode1, Kind::BoschRtpMode2, Kind::BoschRtp, Kind::BoschRtp,
                                     Kind::ServerPushJpegKept};
        return type >= 1 && type <= 5 ? k[type - 1] : Kind::None;
    }
    case 8: {
        static constexpr Kind k[] = {Kind::SonyUdp, Kind::SonyUdpType2, Kind::SonyUdp, Kind::SonyMjpegKind21Codec29,
                                     Kind::SonyMjpeg};
        return type >= 1 && type <= 5 ? k[type - 1] : Kind::SonyUdp;
    }
    case 9: {
        static constexpr Kind k[] = {Kind::PanasonicRudp, Kind::PanasonicRudp, Kind::None, Kind::PanasonicHttp,
                                     Kind::PanasonicMjpeg};
        return type >= 1 && type <= 5 ? k[type - 1] : Kind::None;
    }
    case 10:
        return type == 4 ? Kind::Mobotix : type == 5 ? Kind::MjpegKind26 : Kind::None;
    case 11: {
        static constexpr Kind k[] = {Kind::PelcoUdpMulticast, Kind::PelcoUdp, Kind::None, Kind::PelcoRest,
                                     Kind::PelcoJpeg};
        return type >= 1 && type <= 5 ? k[type - 1] : Kind::None;
    }
    case 12:
        return Kind::File;
    case 13:
        return Kind::AudioSource;
    case 14:
    case 37:
        if (type == 4 || type < 1 || type > 5)
            return Kind::Vivotek;
        return generic(Kind::HttpTunnel, Kind::Mjpeg);
    case 15: {
        static constexpr Kind k[] = {Kind::RtpMulticast, Kind::RtpUnicast, Kind::None, Kind::None, Kind::ActiTcp};
        return type >= 1 && type <= 5 ? k[type - 1] : Kind::None;
    }
    case 16: {
        static constexpr Kind k[] = {Kind::RtpMulticast, Kind::CiscoRtp, Kind::CiscoRtsp, Kind::HttpTunnel,
                                     Kind::MjpegKind27};
        return type >= 1 && type <= 5 ? k[type - 1] : Kind::None;
    }
    case 38: {
        static constexpr Kind k[] = {Kind::RtpMulticast, Kind::RtpUnicast, Kind::Interleaved,
                                     Kind::SonyMjpegKind21Codec29, Kind::SonyMjpeg};
        return type >= 1 && type <= 5 ? k[type - 1] : Kind::None;
    }
    case 39:
        return Kind::ServerPushJpeg;
    case 44:
        return type == 5 ? Kind::Relay : Kind::RelayKind21Codec29;
    default:
        return Kind::None;
    }
}

MRV_Drevanta* make(Kind kind)
{
    switch (kind) {
    case Kind::RtpMulticast: {
        auto* c = new axisrtpstreamer;
        c->SetMulticast(true);
        return c;
    }
    case Kind::RtpUnicast: return new axisrtpstreamer;
    case Kind::Interleaved: return new AxisRTSPStreamer;
    case Kind::HttpTunnel: return new AxisRTPHTTPStreamer(true);
    case Kind::HttpTunnelLongPost: return new AxisRTPHTTPStreamer(false);
    case Kind::Mjpeg: return new AxisMJPGStreamer;
    case Kind::MjpegPause: return new AxisMJPGStreamer(500);
    case Kind::MjpegKind26:
    case Kind::MjpegKind27: {
        auto* c = new AxisMJPGStreamer;
        c->SetStreamKind(kind == Kind::MjpegKind26 ? 26 : 27);
        return c;
    }
    case Kind::Mobotix: return new MobotixJPEG;
    case Kind::SonyMjpeg: return new sonymjpegstreamer;
    case Kind::SonyMjpegKind21Codec29: {
        auto* c = new sonymjpegstreamer;
        c->SetStreamKind(21);
        c->SetVideoCodec(29);
        return c;
    }
    case Kind::File: return new stdfilestreamer;
    case Kind::AudioSource: return new DARivodUrorodod;
    case Kind::ServerPushJpeg: return new GenericSPJPEGStreamer(true);
    case Kind::ServerPushJpegKept: return new GenericSPJPEGStreamer(false);
    case Kind::BoschRtpMode1: return new BoschRTPStreamer(kTransportMulticast);
    case Kind::BoschRtpMode2: return new BoschRTPStreamer(kTransportUnicast);
    case Kind::BoschRtp: return new BoschRTPStreamer(kTransportInterleaved);
    case Kind::Relay: return new DispatcherStreamer;
    case Kind::ActiTcp: return new ACTI_TCP;
    case Kind::SonyUdp: return new SonyUDPstreamer(false);
    case Kind::SonyUdpType2: return new SonyUDPstreamer(true);
    case Kind::CiscoRtp: return new ciscortpstreamer;
    case Kind::CiscoRtsp: return new CiscoRTSPStreamer;
    case Kind::PelcoUdpMulticast: return new PelcoUDPStreamer(true);
    case Kind::PelcoUdp: return new PelcoUDPStreamer(false);
    case Kind::PelcoRest: return new PelcoREST;
    case Kind::PelcoJpeg: return new PelcoJPEG;
    case Kind::Vivotek: return new MRV_VIVOTEK;
    case Kind::PanasonicRudp: return new PanasonicRUDP;
    case Kind::PanasonicHttp: return new panasonichttpstreamer;
    case Kind::PanasonicMjpeg: return new PanasonicMJPGStreamer;
    case Kind::RelayKind21Codec29: {
        auto* c = new DispatcherStreamer;
        c->SetStreamKind(21);
        c->SetVideoCodec(29);
        return c;
    }
    default:
        return nullptr; // the maker's client is not part of this build
    }
}

} // namespace

MRV_Drevanta* CreateDrevanta(std::int32_t brand, std::int32_t transport)
{
    MRV_Drevanta* client = nullptr;
    try {
        client = make(lookup(brand, transport));
    } catch (...) {
        return nullptr;
    }
    if (client)
        client->SetBrand(brand);
    return client;
}

} // namespace mrv::drevanta
