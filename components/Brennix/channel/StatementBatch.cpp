#include "channel/StatementBatch.h"

#include "util/LittleEndian.h"
#include "util/modMRVStrConv.h"

namespace mrv::brennix::StatementBatch {
namespace conv = modMRVStrConv;

QByteArray encode(const QStringList& statements)
{
    QByteArray out;
    le::put<qint32>(out, static_cast<std::int32_t>(statements.size()));
    for (const QString& s : statements) {
        const QByteArray ansi = conv::ConvertString(s, conv::vbFromUnicode).toByteArray();
        le::put<qint32>(out, static_cast<std::int32_t>(ansi.size()));
        out.append(ansi);
    }
    return out;
}

bool decode(const QByteArray& payload, QStringList* statements)
{
    qsizetype at = 0;
    std::int32_t count = 0;
    if (!le::take<qint32>(payload, at, count) || count < 0 || count > payload.size() / 4)
        return false;
    QStringList out;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t length = 0;
        if (!le::take<qint32>(payload, at, length) || length < 0 || length > payload.size() - at)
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
