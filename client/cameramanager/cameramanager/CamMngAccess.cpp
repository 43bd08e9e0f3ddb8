// Rights, access passwords and the unlock list of the camera manager's
// commands, and the helpers the command files share.
#include "cameramanager/CamMngCommands.h"
#include "cameramanager/CamMngDetail.h"

#include "mrvlang/mdl_ml.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/CGlobal.h"

#include <QStringList>

namespace mrv::client::cammng {

using mrv::brennix::C_Rcd;
using mrv::brennix::CGlobal;
using mrv::brennix::Sql;

// ---------------------------------------------------------------------------
// Shared helpers

namespace detail {

QString Text(std::int32_t number) { return mrv::lang::mdl_ml::GetTextOrEnglish(number); }

QString KindName(ObjectKind kind)
{
    switch (kind) {
    case ObjectKind::Camera:
        return Text(144);
    case ObjectKind::Device:
        return QStringLiteral("Net-ZEMB");
    case ObjectKind::View:
        return Text(640);
    case ObjectKind::Salvo:
        return QStringLiteral("Salvo");
    }
    return {};
}

void Log(const Hooks& hooks, std::int32_t event, const QString& text)
{
    if (hooks.writeUserLog)
        hooks.writeUserLog(event, text);
}

void Refuse(const Hooks& hooks, std::int32_t event, const QString& text)
{
    if (hooks.warn)
        hooks.warn(Text(901), Text(1001));
    Log(hooks, event, text);
}

QString Placeholders(qsizetype n)
{
    QStringList marks;
    for (qsizetype i = 0; i < n; ++i)
        marks << QStringLiteral("?");
    return QLatin1Char('(') + marks.join(QLatin1Char(',')) + QLatin1Char(')');
}

Sql InList(const QString& head, const QList<std::int16_t>& codes, const QString& tail)
{
    Sql sql(head + Placeholders(codes.size()) + tail);
    for (const std::int16_t code : codes)
        sql << static_cast<int>(code);
    return sql;
}

bool HasTable(C_DBConnection& connection, const char* table)
{
    C_Rcd rcd;
    // The name is one of the manager's own constants, never outside input.
    const bool found =
        rcd.OpenRcd(QStringLiteral("select 1 from %1 where 1=0").arg(QLatin1String(table)), connection, 3) == 0;
    rcd.CloseRcd();
    return found;
}

} // namespace detail

using detail::Text;

// ---------------------------------------------------------------------------
// Rights

std::int32_t ObjectPrivileges(C_DBConnection& connection, const User& user, ObjectKind kind, std::int32_t code)
{
    if (CGlobal::version() >= 70) {
        C_Rcd rcd;
        if (rcd.OpenRcd(Sql("select priv from objpriv where idObj=? and ObjType=? and usr=?")
                            << code << static_cast<int>(kind) << user.name,
                        connection, 3) == 0 &&
            !rcd.RECEOF()) {
            const std::int32_t priv = rcd.Values(0).toInt();
            rcd.CloseRcd();
            return priv;
        }
        rcd.CloseRcd();
    }
    return user.rights;
}

bool HasRight(C_DBConnection& connection, const User& user, ObjectKind kind, std::int32_t code, std::int32_t bit)
{
    return user.isRoot() || (ObjectPrivileges(connection, user, kind, code) & bit) != 0;
}

// ---------------------------------------------------------------------------
// Access passwords

namespace {
// Only the interface thread reads and extends the list.
QStringList& unlockList()
{
    static QStringList list;
    return list;
}
} // namespace

bool IsUnlocked(const QString& key) { return unlockList().contains(key); }

void AddUnlocked(const QString& key)
{
    if (!IsUnlocked(key))
        unlockList().append(key);
}

void ForgetUnlocked() { unlockList().clear(); }

QString UnlockKey(QChar kind, std::int32_t code, const QString& password)
{
    return QString(kind) + QString::number(code) + QLatin1Char('#') + password;
}

bool SamePassword(const QString& typed, const QString& stored)
{
    // Every character of the longer text is looked at, so the time taken
    // does not tell how much of a guess was right.
    const qsizetype n = std::max(typed.size(), stored.size());
    unsigned diff = typed.size() == stored.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t a = i < typed.size() ? typed.at(i).unicode() : char16_t(0);
        const char16_t b = i < stored.size() ? stored.at(i).unicode() : char16_t(0);
        diff |= static_cast<unsigned>(a ^ b);
    }
    return diff == 0;
}

Access CheckAccess(C_DBConnection& connection, const User& user, QChar kind, std::int16_t code, const Hooks& hooks,
                   bool useUnlockList)
{
    if (!user.asksPasswords())
        return Access::Open;
    C_Rcd rcd;
    const Sql query = kind == QLatin1Char('I') ? Sql("select rs,nm from netzemb where cod=?")
                                               : Sql("select rs,nm from ref where cod=?");
    if (rcd.OpenRcd(Sql(query) << static_cast<int>(code), connection, 3) != 0 || rcd.RECEOF()) {
        rcd.CloseRcd();
        return Access::Missing;
    }
    const QString stored = rcd.Values(QStringLiteral("rs")).toString();
    const QString name = rcd.Values(QStringLiteral("nm")).toString();
    rcd.CloseRcd();
    if (stored.isEmpty())
        return Access::Open;
    const QString key = UnlockKey(kind, code, stored);
    if (useUnlockList && IsUnlocked(key))
        return Access::Open;
    const QString typed = hooks.askPassword ? hooks.askPassword(name) : QString();
    if (!SamePassword(typed, stored))
        return Access::Refused;
    if (useUnlockList)
        AddUnlocked(key);
    return Access::Accepted;
}

void CountRefusal(std::int16_t& failures, const Hooks& hooks, const QString& logText)
{
    if (failures < 2)
        ++failures;
    else
        detail::Log(hooks, 5066, logText);
}

} // namespace mrv::client::cammng
