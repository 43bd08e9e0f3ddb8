#pragma once
// Keeps a recording service that a test starts off the default alarm ports.
// The site scenarios run the services on their default ports, as a site set
// up by the README does; a test's own service listening there at the same
// time would take the scenario's alarms (and answer its probes) in its place.
#include "LoopbackPort.h"
#include "database/SqlConnection.h"

#include <QSqlQuery>
#include <QString>

namespace mrv::brennix::test {

// Gives the installation's database a free alarm port and no second port,
// unless the test has already chosen them; false when the database cannot
// be opened or written.
inline bool keepAlarmPortsOffDefaults(const QString& database)
{
    SqlConnection c;
    if (!c.open(database))
        return false;
    QSqlQuery q(c.database());
    const auto setOnce = [&q](const QString& name, const QString& value) {
        // Looked up first: a setting already there needs no write, so a test
        // may hold the database locked while its service starts.
        q.prepare(QStringLiteral("select 1 from prms where nm = ?"));
        q.addBindValue(name);
        if (q.exec() && q.next())
            return true;
        q.prepare(QStringLiteral(
            "insert into prms (nm, val) select ?, ? where not exists (select 1 from prms where nm = ?)"));
        q.addBindValue(name);
        q.addBindValue(value);
        q.addBindValue(name);
        return q.exec();
    };
    return setOnce(QStringLiteral("ALMPORT"), QString::number(freeLoopbackPort())) &&
           setOnce(QStringLiteral("ALMPANPORT"), QStringLiteral("0"));
}

} // namespace mrv::brennix::test
