#include "playback/PlaybackDewarp.h"

#include "liveviewer/frmCamViewerb.h"

#include <QRegularExpression>
#include <QStringList>

#include <cstring>

namespace mrv::player {

std::optional<float> PlaybackDewarp::factorOf(const QString& startupItems)
{
    for (const QString& item : startupItems.split(QLatin1Char('#'))) {
        const qsizetype at = item.indexOf(QLatin1String("DEWARP="));
        if (at < 0)
            continue;
        static const QRegularExpression number(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)"));
        const QRegularExpressionMatch m = number.match(item.mid(at + 7));
        if (!m.hasMatch())
            return std::nullopt;
        return static_cast<float>(m.captured(0).trimmed().toDouble() / 100.0);
    }
    return kDefaultFactor;
}

QByteArray PlaybackDewarp::settingsBlock(float factor)
{
    // The same block as the live viewer sends.
    mrv::client::frmCamViewerb::DewarpParams settings;
    settings.enabled = 1;
    settings.mode = 0;
    settings.fieldOfView = 45.0F;
    settings.tilt = 60.0F;
    settings.pan = 0.0F;
    settings.factor = factor;
    QByteArray block(sizeof settings, '\0');
    std::memcpy(block.data(), &settings, sizeof settings);
    return block;
}

} // namespace mrv::player
