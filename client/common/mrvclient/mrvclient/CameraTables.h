#pragma once
// The camera windows' tables: brand keys to the numbers of the camera
// control and the camera query control, PTZ pad capability masks, stream
// type names, frame codecs of stream types, codec configuration headers cut
// out of frames, driver objects made from camera records, and the program's
// version for the shared components.
#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace mrv::brennix {
class C_DBCam;
class C_DBConnection;
}
namespace mrv::quillon {
class C_Cam;
}

namespace mrv::client {

// The client's own version (7.0, revision 63).
inline constexpr int kVersionMajor = 7;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 63;

namespace modICCTools {
// Brand key (exact, case-sensitive) to the camera control's brand; 0 (Axis)
// for any other key.
std::int32_t GetCamCtrlBrand(const QString& brand);
// PTZ pad capability mask by brand key and the model's HTTP API generation.
std::int32_t GetPTZMode(const QString& brand, std::uint8_t generation);
// Frame codec of a stream type: 0 none, 1 MPEG-2/MPEG-4, 2 MPEG-4 of Bosch,
// 3 H.264, 4 MxPEG, 5 H.265.
std::int32_t GetFrameCodec(std::int32_t streamType, const QString& brand);
// -1 with `header` replaced by the frame's configuration header, or 0 with
// `header` unchanged (the recording store's rule, short frames included).
std::int16_t ExtractConfigHeader(const QByteArray& frame, QByteArray& header, std::int32_t codec);
// Position of `pattern` in `data` at or after `start`, -1 when absent.
std::int32_t FindBytes(const QByteArray& data, const QByteArray& pattern, std::int32_t start);
// A driver object with `brand` set.
std::unique_ptr<mrv::quillon::C_Cam> NewCam(const QString& brand);
// Copies the connection settings of a loaded camera record into a driver.
void SetCamFromDBCam(const mrv::brennix::C_DBCam& record, mrv::quillon::C_Cam& cam);
} // namespace modICCTools

namespace modICQTools {
// Brand key to the camera query control's brand; 0 (none) otherwise.
std::int32_t GetCamQueryBrand(const QString& brand);
} // namespace modICQTools

namespace modStreamTypes {
// "MJPEG Unicast" ... "H.265 Multicast" for 0..10; "" otherwise.
QString StreamTypeName(std::int32_t streamType);
} // namespace modStreamTypes

namespace modVersion {
// Version = major * 10 + minor, Revision = the revision, in CGlobal.
void SetAppVersion();
// The level of a remote server's database, through `connection`: its
// settings row APPVERSION ("x.y.z": Version x * 10 + y, Revision z), else a
// probe of its schema (2, 3, 31, 40 or 50 by the first column or table it
// lacks).
void ProbeRemoteVersion(mrv::brennix::C_DBConnection& connection);
} // namespace modVersion

namespace modCxProfiles {
// Gives the default connection and analysis profiles ("##DEFAULT##") the
// name `name` (the language text of the camera's own settings), trimmed and
// bound as a value. Failures leave the stored names; the analysis profiles
// are not tried when the first statement fails.
void RenameDefaultProfiles(mrv::brennix::C_DBConnection& connection, const QString& name);
} // namespace modCxProfiles

} // namespace mrv::client
