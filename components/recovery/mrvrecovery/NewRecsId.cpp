/*
 * Reads the next id and runs the caller's statements in one write transaction, and repeats both up
 * to five times when the transaction cannot begin or the commit reports a taken id or a busy
 * database. The caller's function can therefore run several times, with different ids.
 */
#include "mrvrecovery/NewRecsId.h"

#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QVariant>

namespace mrv::recovery {

std::optional<std::int32_t> WriteWithNewRecsId(
    brennix::C_DBConnection& conn, const std::function<void(brennix::WriteTransaction&, std::int32_t)>& write,
    QString* error)
{
    constexpr int kAttempts = 5;
    QString why;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        if (attempt > 0)
            QThread::msleep(500);
        brennix::WriteTransaction t(conn);
        if (!t.begin()) {
            why = t.error();
            continue;
        }
        QSqlQuery q(conn.ADODBConnection()->database());
        if (!q.exec(QStringLiteral("select max(id) + 1 from recs")) || !q.next()) {
            why = q.lastError().text();
            break;
        }
        // An empty table has a null maximum, so the first id is 0.
        const std::int32_t id = q.value(0).isNull() ? 0 : q.value(0).toInt();
        q.finish();
        write(t, id);
        if (t.commit())
            return id;
        why = t.error();
        // Any other error would come back on a new attempt, so it ends the loop.
        if (!why.contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive) &&
            !why.contains(QStringLiteral("locked"), Qt::CaseInsensitive) &&
            !why.contains(QStringLiteral("busy"), Qt::CaseInsensitive))
            break;
    }
    if (error)
        *error = why;
    return std::nullopt;
}

} // namespace mrv::recovery
