#include "channel/StatementBatch.h"

#include "util/modMRVStrConv.h"

#include <QtEndian>

namespace mrv::brennix::StatementBatch {
namespace {

namespace conv = modMRVStrConv;

void putInt32(QByteArray& out, std::int32_t value)
{
    char buf[4];
    qToLittleEndian<qint32>(value, buf);
    out.append(buf, 4);
}

bool takeInt32(const QByteArray& in, qsizetype& at, std::int32_t* value)
{
    if (in.size() - at < 4)
        return false;
    *value = qFromLittleEndian<qint32>(in.constData() + at);
    at += 4;
    return true;
}

} // namespace

QByteArray encode(const QStringList& statements)
{
    QByteArray out;
    putInt32(out, static_cast<std::int32_t>(statements.size()));
    for (const QString& s : statements) {
        const QByteArray ansi = conv::ConvertString(s, conv::vbFromUnicode).toByteArray();
        putInt32(out, static_cast<std::int32_t>(ansi.size()));
        out.append(ansi);
    }
    return out;
}

bool decode(const QByteArray& payload, QStringList* statements)
{
    qsizetype at = 0;
    std::int32_t count = 0;
    if (!takeInt32(payload, at, &count) || count < 0 || count > payload.size() / 4)
        return false;
    QStringList out;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t length = 0;
        if (!takeInt32(payload, at, &length) || length < 0 || length > payload.size() - at)
            return false;
        out << conv::ConvertString(payload.mid(at, length), conv::vbUnicode).toString();
        at += length;
    }
    if (at != payload.size())
        return false;
    *statements = std::move(out);
    return true;
}

} // namespace mrv::brennix::StatementBatch
