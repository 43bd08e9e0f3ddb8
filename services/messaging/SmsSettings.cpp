#include "SmsSettings.h"

#include <QSqlError>
#include <QSqlQuery>

namespace mrv::messaging {

std::int32_t SmsSettings::OpenDB(QString* error)
{
    const QString file = mrv::brennix::SqlConnection::registerDefaultFile(error);
    if (file.isEmpty())
        return -1;
    return connection_.open(file, error) ? 0 : -1;
}

void SmsSettings::CloseDB() { connection_.close(); }

bool SmsSettings::isOpen() const { return connection_.isOpen(); }

std::optional<QVariant> SmsSettings::firstValue(const QString& name)
{
    if (!connection_.isOpen())
        return std::nullopt;
    QSqlQuery query(connection_.database());
    query.prepare(QStringLiteral("select val from prms where nm = ?"));
    query.addBindValue(name);
    if (!query.exec() || !query.next())
        return std::nullopt;
    return query.value(0);
}

QString SmsSettings::GetPrmDef(const QString& name, const QString& def)
{
    const std::optional<QVariant> value = firstValue(name);
    return value && !value->isNull() ? value->toString() : def;
}

std::optional<QString> SmsSettings::GetPrmRow(const QString& name)
{
    const std::optional<QVariant> value = firstValue(name);
    if (!value)
        return std::nullopt;
    return value->isNull() ? QStringLiteral("") : value->toString();
}

bool SmsSettings::SetPrm(const QString& name, const QString& value, QString* error)
{
    QSqlDatabase db = connection_.database();
    if (!connection_.isOpen() || !db.transaction()) {
        if (error)
            *error = QStringLiteral("The database is not open.");
        return false;
    }
    QSqlQuery remove(db);
    remove.prepare(QStringLiteral("delete from prms where nm = ?"));
    remove.addBindValue(name);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("insert into prms (nm, val) values (?, ?)"));
    insert.addBindValue(name);
    insert.addBindValue(value);
    if (!remove.exec() || !insert.exec()) {
        if (error)
            *error = (remove.lastError().isValid() ? remove.lastError() : insert.lastError()).text();
        db.rollback();
        return false;
    }
    return db.commit();
}

} // namespace mrv::messaging
