// Commands 0 and 1: a query whose whole result comes back in one reply, and
// a statement that answers only whether it ran. Running SQL sent by an
// authenticated client is what these commands are for; the channel password
// guards them. They run on the workers of SqlWorkers, each on its own
// connection restricted to the rows of the database's tables, bounded in
// time and memory. A query must be one read-only statement (checked before
// it runs). A statement refused by those rules, or stopped by a bound, is
// answered with the failure and its reason as text after it.
#include "Commands.h"
#include "ServiceContext.h"
#include "SqlRewrite.h"

#include "channel/modCodec.h"
#include "util/LittleEndian.h"
#include "util/modMRVStrConv.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>


#include <limits>
#include <optional>

namespace mrv::lindqvar {
namespace {

using mrv::brennix::modCodec::Decode;
using mrv::brennix::modCodec::Encode;
namespace conv = mrv::brennix::modMRVStrConv;

constexpr std::int32_t kMaxRows = std::numeric_limits<std::int16_t>::max();
constexpr std::int32_t kCellCountLimit = 32701;
// The largest row set a reply carries: far beyond what the suite's own
// queries return, well below what would strain the service.
constexpr qsizetype kMaxRowSetBytes = 64 << 20;

using mrv::brennix::SqlConnection;

// The failure answer, with the reason of a refusal after it.
QByteArray failure(const QString& reason)
{
    QByteArray out = int32Bytes(-1);
    if (!reason.isEmpty())
        out += conv::ConvertString(reason, conv::vbFromUnicode).toByteArray();
    return out;
}

// The SQL text of a request: unscrambled, as ANSI text, empty values made
// NULL.
bool requestSql(const Request& request, QString& sql)
{
    bool ok = false;
    const QByteArray bytes = Decode(request.payload, &ok);
    if (!ok)
        return false;
    sql = rewriteEmptyValues(conv::ConvertString(bytes, conv::vbUnicode).toString());
    return true;
}

using mrv::brennix::le::put;

// Appends one value entry; false for a value that cannot travel.
bool putValue(QByteArray& out, const QVariant& v)
{
    if (v.isNull()) {
        out.append('\x01');
        return true;
    }
    switch (v.typeId()) {
    case QMetaType::Short:
        out.append('\x02');
        put<qint16>(out, v.value<short>());
        return true;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        if (ok && n >= std::numeric_limits<std::int32_t>::min() && n <= std::numeric_limits<std::int32_t>::max()) {
            out.append('\x03');
            put<qint32>(out, static_cast<qint32>(n));
        } else {
            // Integers beyond 32 bits travel as doubles, as local results hold them.
            out.append('\x05');
            put<double>(out, v.toDouble());
        }
        return true;
    }
    case QMetaType::Float:
        out.append('\x04');
        put<float>(out, v.toFloat());
        return true;
    case QMetaType::Double:
        out.append('\x05');
        put<double>(out, v.toDouble());
        return true;
    case QMetaType::QString: {
        const QByteArray bytes = conv::ConvertString(v.toString(), conv::vbFromUnicode).toByteArray();
        if (bytes.size() > std::numeric_limits<std::int16_t>::max())
            return false;
        out.append('\x08');
        put<qint16>(out, static_cast<qint16>(bytes.size()));
        out.append(bytes);
        return true;
    }
    case QMetaType::Bool:
        out.append('\x0b');
        out.append(v.toBool() ? '\x01' : '\x00');
        return true;
    case QMetaType::UChar:
        out.append('\x11');
        out.append(static_cast<char>(v.value<uchar>()));
        return true;
    case QMetaType::QByteArray: {
        const QByteArray bytes = v.toByteArray();
        if (bytes.size() > std::numeric_limits<std::int16_t>::max())
            return false;
        out.append('\xff');
        put<qint16>(out, static_cast<qint16>(bytes.size()));
        out.append(bytes);
        return true;
    }
    default:
        return false; // dates, money and the like: the query fails as a whole
    }
}

// The row-set of a query (before scrambling), or nothing when it fails,
// with the reason when it was refused.
std::optional<QByteArray> rowSet(SqlConnection& connection, const QString& sql, QString& reason)
{
    connection.beginStatement();
    // A query changes nothing: checked before it runs.
    if (!connection.isReadOnlyStatement(sql)) {
        reason = connection.refusal();
        return std::nullopt;
    }
    QSqlQuery query(connection.database());
    query.setForwardOnly(true);
    if (!query.exec(sql) || !query.isSelect()) {
        reason = connection.refusal(query.lastError());
        return std::nullopt;
    }
    const QSqlRecord record = query.record();
    const int fields = record.count();
    QByteArray body;
    std::int32_t rows = 0;
    while (query.next()) {
        if (++rows > kMaxRows)
            return std::nullopt;
        for (int f = 0; f < fields; ++f)
            if (!putValue(body, query.value(f)))
                return std::nullopt;
        if (body.size() > kMaxRowSetBytes) {
            reason = QStringLiteral("refused: the rows take more than %1 bytes").arg(kMaxRowSetBytes);
            return std::nullopt;
        }
    }
    if (query.lastError().isValid()) {
        reason = connection.refusal(query.lastError());
        return std::nullopt;
    }
    QByteArray out;
    if (rows == 0) {
        put<qint16>(out, 0);
        put<qint16>(out, 0);
        return out;
    }
    put<qint16>(out, static_cast<qint16>(fields));
    const std::int64_t cells = static_cast<std::int64_t>(fields) * rows;
    put<qint16>(out, static_cast<qint16>(cells < kCellCountLimit ? cells : -rows - 1));
    for (int f = 0; f < fields; ++f) {
        const QByteArray name = conv::ConvertString(record.fieldName(f), conv::vbFromUnicode).toByteArray();
        put<qint16>(out, static_cast<qint16>(name.size()));
        out.append(name);
    }
    out.append(body);
    return out;
}

void handleQueryRows(SqlSession& session, const Request& request, Reply& reply)
{
    QString sql;
    QString reason = session.refusal;
    std::optional<QByteArray> rows;
    if (session.connection && requestSql(request, sql))
        rows = rowSet(*session.connection, sql, reason);
    reply.data = Encode(rows ? *rows : failure(reason));
}

void handleExecuteSql(SqlSession& session, const Request& request, Reply& reply)
{
    QString sql;
    QString reason = session.refusal;
    bool done = false;
    if (session.connection && requestSql(request, sql)) {
        session.connection->beginStatement();
        session.connection->awaitWriteTurn();
        QSqlQuery query(session.connection->database());
        done = query.exec(sql);
        if (!done)
            reason = session.connection->refusal(query.lastError());
    }
    reply.data = done ? int32Bytes(0) : failure(reason);
}

const CommandRegistrar databaseCommands{{
    {0, FileMark::Clear, nullptr, false, &handleQueryRows},
    {1, FileMark::Clear, nullptr, false, &handleExecuteSql},
}};

} // namespace
} // namespace mrv::lindqvar
