#pragma once
// How a camera of the database becomes a stream of the camera control: the
// driver of its make set up from the record, and the media type and address
// of a stream type. The live viewer and the diagnostic tool share it, so
// that a camera the tool shows is shown the same way in the viewer.
#include <QString>

#include <cstdint>
#include <memory>

namespace mrv::brennix {
class C_DBCam;
}
namespace mrv::quillon {
class C_Cam;
}

namespace mrv::client::ViewerStream {

// The client's remote connection (a client working against a remote server
// takes the record's remote stream settings and routes through the relay).
struct Remote {
    bool mode = false;
    QString ip;
    std::int32_t port = 900;
    std::int32_t portProxy = 901;
    bool useProxy = false;
    QString password;
};
void setRemote(const Remote& remote);
const Remote& remote();
inline bool RemoteMode() { return remote().mode; }

// The relay address of the installation (setting DISPATCHER, empty when it
// has none), handed over by the program when it reads its settings: the
// streams and requests of a camera that asks for the relay, and of every
// camera in remote mode, go through it.
void setRelayAddress(const QString& address);
const QString& RelayAddress();
// The relay a camera's streams and requests take: the relay address when
// its record (or its connection profile) asks for the relay or the client
// is in remote mode, else none (empty).
QString RelayFor(bool dispatch);

// The driver of the record's make (brand key in upper case) with the model,
// the remote connection and the record's address, ports and credentials.
std::unique_ptr<mrv::quillon::C_Cam> DriverFor(const mrv::brennix::C_DBCam& record);

struct Choice {
    QString mediaType;
    QString url; // empty: the camera gives no address for that stream type
};
// Stream type: encoder × 16 + kind. Channel is encoder × 16 + the record's
// channel; frame rate and compression are the remote ones in remote mode
// (a multicast MPEG-4 stream always takes the local ones).
Choice For(mrv::quillon::C_Cam& driver, const mrv::brennix::C_DBCam& record, std::uint8_t streamType,
           std::uint8_t resolution, bool remote);

} // namespace mrv::client::ViewerStream
