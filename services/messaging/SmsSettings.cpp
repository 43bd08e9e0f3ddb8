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

QString SmsSettings::GetPrmDef(const QString& name, const QString& def)
{
    if (!connection_.isOpen())
        return def;
    QSqlQuery query(connection_.database());
    query.prepare(QStringLiteral("select val from prms where nm = ?"));
    query.addBindValue(name);
    if (!query.exec() || !query.next() || query.value(0).isNull())
        return def;
    return query.value(0).toString();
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
