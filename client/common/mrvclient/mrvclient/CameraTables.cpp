/*
 * Looks up the numbers of the camera controls by brand key, maps stream types to codecs and names,
 * and passes frame headers and camera records on to shared helpers. GetCamCtrlBrand and GetPTZMode
 * search the same make table through makeOf and turn a missing make into 0. SetAppVersion and
 * ProbeRemoteVersion write the same two values in CGlobal, so whichever ran last decides the level
 * that readers see.
 */
#include "mrvclient/CameraTables.h"

#include "camera/C_DBCam.h"
#include "camera/CamFromRecord.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/PrmSettings.h"
#include "recording/ConfigHeader.h"

#include "Falloway/modICQTools.h"
#include "Quillon/C_Cam.h"
#include "mrv/makes/CameraMakes.h"

#include <optional>

namespace mrv::client {
namespace {

std::optional<mrv::makes::Make> makeOf(const QString& brand) { return mrv::makes::Find(brand.toStdString()); }

} // namespace

namespace modICCTools {

std::int32_t GetCamCtrlBrand(const QString& brand)
{
    const auto make = makeOf(brand);
    return make ? make->camCtrl : 0;
}

std::int32_t GetPTZMode(const QString& brand, std::uint8_t generation)
{
    const auto make = makeOf(brand);
    return make ? make->ptzMode.of(generation) : 0;
}

std::int32_t GetFrameCodec(std::int32_t streamType, const QString& brand)
{
    // The brand matters for types 3 and 4 alone: 3 gives 2 for BOSCH and 1 for any other brand.
    // Type 0, the MJPEG one, has no case and gets 0 like an unknown type.
    switch (streamType) {
    case 1:
    case 2:
        return 1;
    case 3:
    case 4:
        return brand == QLatin1String("BOSCH") ? 2 : 1;
    case 5:
    case 6:
        return 3;
    case 7:
    case 8:
        return 4;
    case 9:
    case 10:
        return 5;
    default:
        return 0;
    }
}

std::int32_t FindBytes(const QByteArray& data, const QByteArray& pattern, std::int32_t start)
{
    if (start < 0 || pattern.isEmpty())
        return -1;
    // The sizes are signed, so data shorter than the pattern gives a negative limit and the loop
    // never runs: 3 bytes against 4 make it -1.
    for (qsizetype i = start; i <= data.size() - pattern.size(); ++i)
        if (std::equal(pattern.begin(), pattern.end(), data.begin() + i))
            return static_cast<std::int32_t>(i);
    return -1;
}

std::int16_t ExtractConfigHeader(const QByteArray& frame, QByteArray& header, std::int32_t codec)
{
    return mrv::brennix::ExtractConfigHeader(frame, header, codec) ? -1 : 0;
}

std::unique_ptr<mrv::quillon::C_Cam> NewCam(const QString& brand)
{
    auto cam = std::make_unique<mrv::quillon::C_Cam>();
    cam->setBrand(brand);
    return cam;
}

void SetCamFromDBCam(const mrv::brennix::C_DBCam& record, mrv::quillon::C_Cam& cam)
{
    mrv::brennix::SetCamFromDBCam(record, cam);
}

} // namespace modICCTools

namespace modICQTools {
std::int32_t GetCamQueryBrand(const QString& brand) { return mrv::falloway::GetCamQueryBrand(brand); }
} // namespace modICQTools

namespace modStreamTypes {
QString StreamTypeName(std::int32_t streamType)
{
    // The position in this array is the stream type, so the order must stay in step with the cases
    // of GetFrameCodec: 5 and 6 are H.264 in both.
    static const char* names[] = {"MJPEG Unicast",  "MPEG-2 Unicast", "MPEG-2 Multicast", "MPEG-4 Unicast",
                                  "MPEG-4 Multicast", "H.264 Unicast", "H.264 Multicast", "MxPEG Unicast",
                                  "MxPEG Multicast", "H.265 Unicast",  "H.265 Multicast"};
    // 10 is the last index of the array and has to grow with it.
    if (streamType < 0 || streamType > 10)
        return {};
    return QString::fromLatin1(names[streamType]);
}
} // namespace modStreamTypes

namespace modVersion {
void SetAppVersion()
{
    mrv::brennix::CGlobal::setGlobalRevision(0);
    // 7.0 gives 7 * 10 + 0 = 70. The minor number has one decimal digit of room: 7.10 would give
    // 80, the same as 8.0.
    mrv::brennix::CGlobal::setGlobalVersion(static_cast<std::int16_t>(kVersionMajor * 10 + kVersionMinor));
    mrv::brennix::CGlobal::setGlobalRevision(static_cast<std::int16_t>(kVersionRevision));
}

void ProbeRemoteVersion(mrv::brennix::C_DBConnection& connection)
{
    using mrv::brennix::CGlobal;
    // The schema probe below sets a version but no revision, so this 0 is what stays when
    // APPVERSION does not decide.
    CGlobal::setGlobalRevision(0);
    const QString app = mrv::brennix::GetPrmRcd(connection, QStringLiteral("APPVERSION"), QStringLiteral("UNKNOWN"));
    const QStringList parts = app.split(QLatin1Char('.'));
    if (app != QLatin1String("UNKNOWN") && parts.size() == 3) {
        bool a = false, b = false, c = false;
        const int major = parts[0].trimmed().toInt(&a);
        const int minor = parts[1].trimmed().toInt(&b);
        const int rev = parts[2].trimmed().toInt(&c);
        // All three parts must be whole numbers before anything is stored. "7.0.63" gives version
        // 70 and revision 63, while "7.0" or "7.x.63" goes on to the schema probe.
        if (a && b && c) {
            CGlobal::setGlobalVersion(static_cast<std::int16_t>(major * 10 + minor));
            CGlobal::setGlobalRevision(static_cast<std::int16_t>(rev));
            return;
        }
    }
    // The probes run from the lowest level up and stop at the first failure, so each later one may
    // assume that the earlier columns exist. The record set is closed after a failed open too.
    const auto fails = [&](const char* sql) {
        mrv::brennix::C_Rcd rcd;
        const bool failed = rcd.OpenRcd(mrv::brennix::Sql(sql), connection) != 0;
        rcd.CloseRcd();
        return failed;
    };
    // Only a query that fails tells a column or table is missing: ref row -1
    // may well hold no value in whenexpired on a current schema.
    if (fails("select stream from progcam"))
        CGlobal::setGlobalVersion(2);
    else if (fails("select audio from progcam"))
        CGlobal::setGlobalVersion(3);
    else if (fails("select whenexpired from ref where cod = -1"))
        CGlobal::setGlobalVersion(31);
    else if (fails("select camid from ivprofiles"))
        CGlobal::setGlobalVersion(40);
    else
        CGlobal::setGlobalVersion(50);
}
} // namespace modVersion

namespace modCxProfiles {
void RenameDefaultProfiles(mrv::brennix::C_DBConnection& connection, const QString& name)
{
    using mrv::brennix::Sql;
    const QString trimmed = name.trimmed();
    // Only a negative result counts as failure; when no row carries the marker, the second update
    // still runs.
    if (connection.Execute(Sql("update cxprofiles set nm=? where nm='##DEFAULT##'") << trimmed) < 0)
        return;
    connection.Execute(Sql("update ivprofiles set confname=? where confname='##DEFAULT##'") << trimmed);
}
} // namespace modCxProfiles

} // namespace mrv::client
