#pragma once
// The text stream of the own AVI export: the events as an SRT text, each
// shown from two seconds before to two seconds after its time, carried in
// one GAB2 chunk under the stream name "Text Tags".
#include "avi/RecordingEvents.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace mrv::avi {

// The SRT text for an export whose first frame is at `firstFrameUtc` (UTC
// FILETIME; its milliseconds are dropped): events at or before it are left
// out, their numbers skipped; a start less than two seconds after it shows
// from the first frame on. Times of day wrap at 24 hours.
QString BuildSubtitleText(const QList<RecordingEvent>& events, std::int64_t firstFrameUtc);
// `text` through Windows-1252 and back, as UTF-16LE bytes.
QByteArray StringToUnicodeBytes(const QString& text);
// The GAB2 chunk data holding `text` (in Windows-1252).
QByteArray BuildGab2(const QString& text);

} // namespace mrv::avi
