#include "devices/IoState.h"

#include <QStringList>

#include <cmath>

namespace mrv::client::iostate {

QString DecodeLine(const QString& line)
{
    QString out;
    const QStringList elements = line.split(QLatin1Char(','));
    for (const QString& raw : elements) {
        const QString element = raw.trimmed();
        if (element == QLatin1String("-1")) {
            out += QLatin1String("-1");
            continue;
        }
        bool ok = false;
        const qlonglong value = element.toLongLong(&ok);
        if (!ok)
            continue;
        // The low byte; a negative element gives its two's-complement digits.
        const unsigned byte = static_cast<unsigned>(static_cast<unsigned long long>(value) & 0xFFu);
        out += QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    }
    return out;
}

QString ModuleSlice(const QString& decoded, int index, int perModule)
{
    const int length = perModule / 4;
    if (length <= 0 || index < 0)
        return {};
    const qsizetype start = static_cast<qsizetype>(index) * perModule / 4;
    return decoded.mid(start, length);
}

QString NoStateMarker(int perModule)
{
    return perModule >= 8 ? QStringLiteral("-1").repeated(perModule / 8) : QString();
}

bool PortOn(const QString& slice, int port)
{
    if (port < 0)
        return false;
    const qsizetype at = static_cast<qsizetype>(port / 8) * 2;
    if (at + 2 > slice.size())
        return false;
    bool ok = false;
    const int byte = slice.mid(at, 2).toInt(&ok, 16);
    if (!ok || slice.mid(at, 2).startsWith(QLatin1Char('-')))
        return true;
    return (byte >> (port % 8)) & 1;
}

bool SplitRecord(const QString& record, QString* inputs, QString* outputs)
{
    const QStringList lines = record.split(QLatin1Char('\n'));
    if (lines.size() < 2)
        return false;
    QString first = lines[0];
    QString second = lines[1];
    first.remove(QLatin1Char('\r'));
    second.remove(QLatin1Char('\r'));
    *inputs = first.mid(7);   // "INPUTS="
    *outputs = second.mid(8); // "OUTPUTS="
    return true;
}

QString SeedTag(int perModule, int moduleCount)
{
    const double groups = static_cast<double>(perModule) * moduleCount / 8.0;
    const int n = static_cast<int>(std::nearbyint(groups)); // half to even under the default rounding
    return n > 0 ? QStringLiteral("-1").repeated(n) : QString();
}

} // namespace mrv::client::iostate
