/*
 * Builds, queries and saves the privilege masks users hold on one camera or device. Load starts
 * from root, adds each user's role mask cut to the object type, and lets the rows of objpriv
 * replace masks; Holds then tests bits in that collection and Write stores it back.
 * ExpandPrivileges fills in fine bits on the way, guided by a per-thread granularity value that
 * comes from the registry or from the database machine. The value must therefore be read on the
 * thread that does the expanding.
 */
#include "records/UserPrivileges.h"

#include "app/C_App.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/CGlobal.h"
#include "database/Variant.h"
#include "records/Convert.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/Registry.h"

namespace mrv::brennix {

namespace modUserGranularity {
namespace {
// Each thread starts at 0, under which coarse bits imply the fine ones, until that thread reads,
// refreshes or sets the value.
thread_local std::int32_t t_granularity = 0;
thread_local bool t_readOnce = false;
} // namespace

std::int32_t GranularityValue() { return t_granularity; }
void setGranularityValue(std::int32_t value) { t_granularity = value; }

void ReadUserGranularity()
{
    if (t_readOnce)
        return;
    // Set before the read, so a missing value counts as read too and gives 0 until
    // ForgetUserGranularity is called on this thread.
    t_readOnce = true;
    const mrv::platform::Registry registry;
    const auto value = registry.readDword(mrv::platform::kSuiteKey, "UserGranularity");
    t_granularity = value ? static_cast<std::int32_t>(*value) : 0;
}

void ForgetUserGranularity()
{
    t_readOnce = false;
    t_granularity = 0;
}

void RefreshUserGranularity(C_DBConnection& connection)
{
    const std::int16_t version = CGlobal::version();
    // Databases before version 70 revision 63 are not asked for the setting: 0 lets coarse bits
    // imply the fine ones.
    if (version < 70 || (version == 70 && CGlobal::revision() < 63)) {
        t_granularity = 0;
        return;
    }
    C_App app;
    app.setRemote(connection.Remote());
    app.setRemoteHost(connection.RemoteHost());
    app.setRemotePassword(connection.RemotePassword());
    app.setRemotePort(connection.RemotePort());
    const QString text = app.GetUserGranularityRegValue();
    bool ok = false;
    const std::int32_t value = text.trimmed().toInt(&ok);
    t_granularity = ok ? value : 0;
}

void ExpandPrivileges(std::int32_t& mask, bool force, std::int32_t source, std::int32_t copyFlag)
{
    using namespace modPrivileges;
    // Fine bits of the source are merged even when the implied ones are skipped below. With
    // granularity 0 a mask of 0x800 (bit 11) becomes 0x07800800; with a non-zero granularity and
    // no force it stays 0x800.
    if (source > 0 && copyFlag != 0)
        mask |= source & kFineBits;
    if (!force && t_granularity != 0)
        return;
    if (mask & kCoarseBit11)
        mask |= kImpliedBy11;
    if (mask & kCoarseBit22)
        mask |= kImpliedBy22;
    if (mask & kCoarseBit6)
        mask |= kImpliedBy6;
}

} // namespace modUserGranularity

namespace UserPrivileges {

std::int32_t roleBits(std::uint8_t objectType)
{
    return objectType == modObjTypes::otIODevice ? modPrivileges::kDeviceRoleBits : modPrivileges::kCameraRoleBits;
}

void Load(UserPrivCollection& privileges, C_DBConnection& connection, std::int32_t objectCode,
          std::uint8_t objectType)
{
    using namespace modPrivileges;
    // Only a camera load refreshes the value; a device load uses whatever this thread holds
    // already.
    if (objectType == modObjTypes::otCamera)
        modUserGranularity::RefreshUserGranularity(connection);

    C_Rcd rcd;
    try {
        if (rcd.OpenRcd("select cod,rtm from sc order by cod asc", connection) != 0)
            return;
        const QString rootKey = QStringLiteral("k") + QLatin1String(kRootUser);
        if (privileges.contains(rootKey)) {
            rcd.CloseRcd(); // loaded already: the collection stays as it is
            return;
        }
        auto root = std::make_shared<c_UserPriv>();
        root->usr = QLatin1String(kRootUser);
        root->priv = roleBits(objectType);
        // Forced, so root gets the fine bits whatever the granularity: 0x0078187F becomes
        // 0x37F8187F for a camera, and 0x00400003 becomes 0x10400003 for a device.
        modUserGranularity::ExpandPrivileges(root->priv, true, 0, 1);
        privileges.Add(root, rootKey);

        // Bit 22 is left out because the version decides it: from 70 on it must be in the role,
        // before that every user gets it.
        const std::int32_t typeBits = roleBits(objectType) & ~kCoarseBit22;
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const QVariant rtmValue = rcd.Values("rtm");
            const std::int32_t rtm = IsNumeric(rtmValue) && !isNullVariant(rtmValue) ? CLng(rtmValue) : 0;
            std::int32_t mask = 0;
            if (CGlobal::version() >= 70)
                mask |= rtm & kCoarseBit22;
            else
                mask |= kCoarseBit22;
            mask |= rtm & typeBits;
            modUserGranularity::ExpandPrivileges(mask, false, rtm, 1);
            // A user without any bit gets no item, so Holds answers false and a row of objpriv for
            // that user finds nothing to change.
            if (mask == 0)
                continue;
            const QVariant cod = rcd.Values("cod");
            const QString usr = isNullVariant(cod) ? QString() : cod.toString();
            // The prefix keeps the key of an empty name non-empty; Collection neither finds empty
            // keys nor checks them for duplicates.
            const QString key = QStringLiteral("k") + usr;
            // A user named like root, or like another user but for case,
            // would take that user's place: it is passed over.
            if (privileges.contains(key))
                continue;
            auto item = std::make_shared<c_UserPriv>();
            item->usr = usr;
            item->priv = mask;
            privileges.Add(item, key);
        }
        rcd.CloseRcd();
        if (CGlobal::version() < 70)
            return;

        if (rcd.OpenRcd(Sql("select usr,priv from objpriv where idObj=? and ObjType=?") << objectCode
                            << static_cast<int>(objectType),
                        connection) != 0)
            return;
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const QVariant usr = rcd.Values("usr");
            const QVariant priv = rcd.Values("priv");
            auto item = privileges.find(QStringLiteral("k") + (isNullVariant(usr) ? QString() : usr.toString()));
            if (!item || isNullVariant(priv) || !IsNumeric(priv))
                continue;
            try {
                // The row replaces the whole role mask rather than adding to it, so it can take
                // bits away as well as give them.
                item->priv = CLng(priv);
            } catch (const mrv::platform::ComError&) {
                // a value that is no 32-bit mask changes nothing
            }
        }
        rcd.CloseRcd();
    } catch (const mrv::platform::ComError&) {
        // No error reaches the caller: the items added before the failure stay in the collection.
        rcd.CloseRcd();
    }
}

void Clear(UserPrivCollection& privileges) { privileges.Clear(); }

bool Holds(const UserPrivCollection& privileges, const QString& user, std::int32_t bits)
{
    // Root is decided by name alone, so a row of objpriv that lowers root's mask has no effect
    // here.
    if (user == QLatin1String(modPrivileges::kRootUser))
        return true;
    if (user.isEmpty())
        return false;
    const auto item = privileges.find(QStringLiteral("k") + user);
    return item && (item->priv & bits) == bits;
}

std::int32_t Write(C_DBConnection& connection, std::int32_t objectCode, std::uint8_t objectType,
                   const UserPrivCollection& privileges, bool privChanged)
{
    if (CGlobal::version() < 70 || !privChanged)
        return 0;
    // The old rows go first, so users no longer in the collection lose theirs. No transaction is
    // opened here: after a failed insert, only one held by the caller can bring the deleted rows
    // back.
    if (connection.Execute(Sql("delete from objpriv where idObj=? and ObjType=?") << objectCode
                           << static_cast<int>(objectType)) != 0)
        return -1;
    for (const auto& item : privileges) {
        // An empty name is written as Null, which Load reads back as an empty name.
        const QVariant usr = item->usr.isEmpty() ? QVariant() : QVariant(item->usr);
        if (connection.Execute(Sql("insert into objpriv (idObj,ObjType,usr,priv) values (?,?,?,?)")
                               << objectCode << static_cast<int>(objectType) << usr << item->priv) != 0)
            return -1;
    }
    return 0;
}

} // namespace UserPrivileges
} // namespace mrv::brennix
