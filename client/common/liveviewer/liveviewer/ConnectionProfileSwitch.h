#pragma once
// What choosing a connection profile does to the shown camera: the
// profile's values go into the camera record in memory (never into the
// database) and the stream restarts on the new address.
#include <QString>

#include <cstdint>

namespace mrv::brennix {
class C_DBCam;
}
namespace mrv::quillon {
class C_Cam;
}

namespace mrv::client {

// The stream a profile switch asks for.
struct CxProfileStream {
    std::uint8_t coder = 0;      // encoder: high four bits of the stream type
    std::uint8_t kind = 0;       // stream kind: low four bits
    std::uint8_t resolution = 0; // the viewer's resolution from now on
    // False for a kind the camera gives no address for (beyond H.265): the
    // stream in use keeps running; mediaType and mediaUrl are then empty.
    bool restart = false;
    QString mediaType;
    QString mediaUrl;
};

// Applies connection profile `index` (1-based position in the record's
// profiles; below 1 the camera's own settings, re-read from the database) to
// the record's fields of the current mode (remote: Rmtstream, RmtQu, Rmtfs,
// Rmtcomp) and builds the stream's media type and address. `current`: the
// viewer's encoder, stream kind and resolution before the switch. An index
// beyond the profiles changes nothing and restarts the current stream.
CxProfileStream SwitchCxProfile(mrv::brennix::C_DBCam& record, mrv::quillon::C_Cam& cam, std::int16_t index,
                                bool remoteMode, const CxProfileStream& current);

} // namespace mrv::client
