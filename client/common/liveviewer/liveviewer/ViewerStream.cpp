/*
 * Turns a camera record into what the camera control needs to play it. The program first hands
 * over the remote connection and relay address, kept once for the whole process; DriverFor copies
 * the connection into a new driver, and For asks that driver for the address of a stream type. A
 * later change of the connection does not reach drivers already made.
 */
#include "liveviewer/ViewerStream.h"

#include "mrvclient/CameraTables.h"

#include "Quillon/C_Cam.h"
#include "camera/C_DBCam.h"

namespace mrv::client::ViewerStream {

namespace {
// The client's connection, as the program handed it over.
struct Connection {
    Remote remote;
    QString relay;
};
Connection& connection()
{
    // Made on first use, so the setters work however early the program calls them.
    static Connection c;
    return c;
}
} // namespace

void setRemote(const Remote& r) { connection().remote = r; }
const Remote& remote() { return connection().remote; }
void setRelayAddress(const QString& address) { connection().relay = address; }
const QString& RelayAddress() { return connection().relay; }
QString RelayFor(bool dispatch) { return dispatch || RemoteMode() ? RelayAddress() : QString(); }

std::unique_ptr<mrv::quillon::C_Cam> DriverFor(const mrv::brennix::C_DBCam& record)
{
    auto cam = modICCTools::NewCam(record.Brand.toUpper());
    cam->setModel(record.Model());
    const Remote& r = remote();
    cam->setRemoteMode(r.mode);
    cam->setRemoteIP(r.ip);
    cam->setRemotePort(r.port);
    cam->setRemotePwd(r.password);
    cam->setUseProxy(r.useProxy);
    cam->setRemotePortProxy(r.portProxy);
    cam->LoadCfgFromDb();
    // The record is applied after the model, the connection and the loaded configuration; the
    // caller owns the finished driver.
    modICCTools::SetCamFromDBCam(record, *cam);
    return cam;
}

Choice For(mrv::quillon::C_Cam& driver, const mrv::brennix::C_DBCam& record, std::uint8_t streamType,
           std::uint8_t resolution, bool remoteMode)
{
    const std::uint8_t coder = streamType >> 4;
    const std::uint8_t kind = streamType & 0x0F;
    // Stream type 0x15 is encoder 1, kind 5; with record channel 3 the driver gets channel 19.
    // MPEG-2 and MxPEG take record.num alone, so the encoder plays no part in their addresses.
    const auto channel = static_cast<std::uint8_t>(coder * 16 + record.num);
    const std::uint8_t fs = remoteMode ? record.Rmtfs : record.fs;
    const std::uint8_t comp = remoteMode ? record.Rmtcomp : record.comp;
    const std::uint8_t tv = (record.Flags & 2) ? 1 : 0;
    const QString autoSense = QStringLiteral("auto-sense");
    switch (kind) {
    case 0: return {QStringLiteral("mjpeg-unicast"), driver.MJPEGConnectionString(channel, resolution, fs, comp, tv)};
    case 1: return {QStringLiteral("mpeg2-unicast"), driver.MPEG2ConnectionString(record.num, true)};
    case 2: return {QStringLiteral("mpeg2-multicast"), driver.MPEG2ConnectionString(record.num, false)};
    case 3: return {autoSense, driver.MPEG4ConnectionString(channel, true, resolution, fs, comp, tv)};
    case 4: return {autoSense, driver.MPEG4ConnectionString(channel, false, resolution, record.fs, record.comp, tv)};
    case 5:
    case 6: return {autoSense, driver.H264ConnectionString(channel, kind == 5, resolution, fs, comp, tv, 0, 0)};
    case 7:
    case 8: return {autoSense, driver.MxPEGConnectionString(record.num, resolution, fs, comp, tv)};
    // H.265 has an address of its own; the control senses the codec.
    case 9:
    case 10: return {autoSense, driver.H265ConnectionString(channel, kind == 9, resolution, fs, comp, tv, 0, 0)};
    // An unknown kind yields an empty address, which ShowCamera turns into an error for a user
    // with the live right.
    default: return {};
    }
}

} // namespace mrv::client::ViewerStream
