#include "database/PrmSettings.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include "mrv/platform/ComError.h"

namespace mrv::brennix {

QString NumToSql(double value) { return QString::number(value, 'g', 15); }

QString GetPrmDef(C_DBConnection& connection, const QString& key, const QString& def, QString* error)
{
    if (error)
        error->clear();
    C_Rcd rcd;
    Sql sql("select val from prms where nm=?");
    sql << key;
    if (rcd.OpenRcd(sql, connection) != 0) {
        if (error)
            *error = rcd.lastError().isEmpty() ? QStringLiteral("the query failed") : rcd.lastError();
        return def;
    }
    if (rcd.RECEOF())
        return def;
    const QVariant value = rcd.Values(0);
    return value.isNull() ? QString() : value.toString();
}

QString GetPrm(C_DBConnection& connection, const QString& key)
{
    QString error;
    const QString value = GetPrmDef(connection, key, QString(), &error);
    if (!error.isEmpty())
        throw platform::ComError(-2147467259, error.toStdString(), "GetPrm");
    return value;
}

QString GetPrmRcd(C_DBConnection& connection, const QString& key, const QString& def)
{
    QString error;
    const QString value = GetPrmDef(connection, key, def, &error);
    return error.isEmpty() ? value : QString();
}

std::int16_t SetPrm(C_DBConnection& connection, const QString& key, const QString& value)
{
    const QString k = key.trimmed();
    const QString v = value.trimmed();
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select nm from prms where nm=?") << k, connection) != 0)
        return 0;
    const bool exists = !rcd.RECEOF();
    rcd.CloseRcd();
    const QVariant stored = v.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v);
    const Sql sql = exists ? (Sql("update prms set val=? where nm=?") << stored << k)
                           : (Sql("insert into prms (nm,val) values (?,?)") << k << stored);
    return connection.Execute(sql) == 0 ? -1 : 0;
}

QString SitePort(C_DBConnection& connection, const QString& key, int def)
{
    const QString value = GetPrmDef(connection, key, QString()).trimmed();
    bool ok = false;
    const int port = value.toInt(&ok);
    return QString::number(ok && port >= 1 && port <= 65535 ? port : def);
}

} // namespace mrv::brennix
