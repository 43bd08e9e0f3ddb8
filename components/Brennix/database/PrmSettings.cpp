#include "database/PrmSettings.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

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

} // namespace mrv::brennix
