/*
 * Finds the circle factor among a model's start-up items and packs the settings into the bytes the
 * filter takes.
 */
#include "imageproc/DewarpSettings.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstring>

namespace mrv::player {

DewarpSettings::ModelFactor DewarpSettings::factorOf(const QString& startupItems)
{
    for (const QString& item : startupItems.split(QLatin1Char('#'))) {
        const qsizetype at = item.indexOf(QLatin1String("DEWARP="));
        if (at < 0)
            continue;
        // The match ends with the number, so "DEWARP=85x" gives 0.85, while "DEWARP=x" is named
        // but has no factor.
        static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
        const QRegularExpressionMatch m = number.match(item.mid(at + 7));
        if (!m.hasMatch())
            return {true, std::nullopt};
        return {true, static_cast<float>(m.captured(0).trimmed().toDouble() / 100.0)};
    }
    return {};
}

DewarpSettings DewarpSettings::firstView(float factor)
{
    return {1, 0, 45.0F, 60.0F, 0.0F, factor};
}

QByteArray DewarpSettings::block() const
{
    QByteArray bytes(sizeof *this, '\0');
    // A plain copy works because six four-byte fields leave no padding, as the header's size check
    // proves.
    std::memcpy(bytes.data(), this, sizeof *this);
    return bytes;
}

} // namespace mrv::player
