/*
 * Works out rights as bits of a 32-bit mask, starting from the global user mask and putting a
 * stored objpriv value in its place where one applies. objectMask runs that lookup itself, while
 * listMask takes a value its caller has already read. CameraListed and MayOpenDirectly turn the
 * masks into yes or no, and CameraListing remembers the camera answers. The login globals are read
 * at each check, so an answer holds for the user logged in at that moment.
 */
#include "browser/RecordingRights.h"

#include "mrvlogin/UserState.h"
#include "mrvplayer/PlayerSession.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "records/UserPrivileges.h"

#include <QByteArray>

#include <algorithm>

namespace mrv::player::rights {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;

bool IsRoot() { return mrv::login::g_UserName == QLatin1String(mrv::brennix::modPrivileges::kRootUser); }

bool HasPriv(int bit) { return IsRoot() || (mrv::login::g_UserPrivs & (1 << bit)) != 0; }

bool Allows(std::int32_t mask, int bit) { return IsRoot() || (mask & (1 << bit)) != 0; }

std::int32_t objectMask(std::int32_t objectId, int objectType)
{
    std::int32_t mask = mrv::login::g_UserPrivs;
    if (mrv::brennix::CGlobal::version() < 70)
        return mask;
    C_Rcd rcd;
    // A failed query, a missing row and a null priv all leave the user's own mask standing.
    if (rcd.OpenRcd(Sql("select priv from objpriv where idObj=? and ObjType=? and usr=?")
                        << objectId << objectType << mrv::login::g_UserName,
                    session::Db()) == 0 &&
        !rcd.RECEOF() && !rcd.Values(0).isNull()) {
        mask = rcd.Values(0).toInt();
        mrv::brennix::modUserGranularity::ExpandPrivileges(mask, false, 0, 1);
    }
    rcd.CloseRcd();
    return mask;
}

std::int32_t listMask(std::optional<std::int32_t> rowPriv)
{
    std::int32_t mask = mrv::login::g_UserPrivs;
    if (mrv::brennix::CGlobal::version() >= 70) {
        if (rowPriv)
            mask = *rowPriv;
    } else {
        // Only the camera-side bit, 22, is granted here; bit 6 must still come from the user's
        // mask.
        mask |= 1 << kListedB;
    }
    mrv::brennix::modUserGranularity::ExpandPrivileges(mask, false, 0, 1);
    return mask;
}

bool CameraListed(std::int32_t camId)
{
    // Databases before version 70 keep no rights per camera: every camera
    // is listed, as every recording is (listMask).
    return IsRoot() || mrv::brennix::CGlobal::version() < 70 ||
           (objectMask(camId, mrv::brennix::modObjTypes::otCamera) & (1 << kListedB)) != 0;
}

bool CameraListing::operator()(std::int32_t camId)
{
    // An answer is kept as long as this object lives, so a later change of rights shows only in a
    // new one.
    auto it = listed_.constFind(camId);
    if (it == listed_.constEnd())
        it = listed_.insert(camId, CameraListed(camId));
    return *it;
}

bool MayOpenDirectly(std::int32_t recId)
{
    // HasPriv lets root through, so root reaches the next test and skips the lookups.
    if (!HasPriv(kOpen))
        return false;
    if (IsRoot())
        return true;
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select rectype,camid from recs where id=?") << recId, session::Db()) != 0 || rcd.RECEOF())
        return false;
    const int type = rcd.Values(0).toInt();
    const std::int32_t camId = rcd.Values(1).toInt();
    rcd.CloseRcd();
    // The same word the list takes for the row: its own privilege row, else
    // the user's mask.
    std::optional<std::int32_t> rowPriv;
    if (mrv::brennix::CGlobal::version() >= 70 &&
        rcd.OpenRcd(Sql("select priv from objpriv where idObj=? and ObjType=? and usr=?")
                        << recId << static_cast<int>(mrv::brennix::modObjTypes::otRecording)
                        << mrv::login::g_UserName,
                    session::Db()) == 0 &&
        !rcd.RECEOF() && !rcd.Values(0).isNull())
        rowPriv = rcd.Values(0).toInt();
    rcd.CloseRcd();
    const std::int32_t mask = listMask(rowPriv);
    if (!(mask & (1 << kListedA)) || !(mask & (1 << kListedB)))
        return false;
    // Type 2, for example, needs bit 7 + 2 = 9.
    if (type >= 0 && type <= 3 && !HasPriv(kTypeBase + type))
        return false;
    return CameraListed(camId);
}

bool SamePassword(const QString& typed, const QString& stored)
{
    const QByteArray a = typed.toUtf8(), b = stored.toUtf8();
    // Unequal lengths count as a difference from the start, because the loop pads the shorter text
    // with zeros.
    unsigned diff = a.size() == b.size() ? 0U : 1U;
    const qsizetype n = std::max(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>(i < a.size() ? a[i] : 0) ^ static_cast<unsigned char>(i < b.size() ? b[i] : 0);
    return diff == 0;
}

} // namespace mrv::player::rights
