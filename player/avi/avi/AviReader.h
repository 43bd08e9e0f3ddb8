#pragma once
// Reads back the layout of an AVI 1.0 file: its streams' headers and
// formats, the chunks of its movi list and whether its index names each of
// them at its place with its size. The diagnostic tool and the tests read
// the exports through it.
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace mrv::avi {

struct AviStreamInfo {
    QString type;    // "vids", "auds", "txts"
    QString handler; // the four characters, empty for 0
    std::uint32_t scale = 0, rate = 0, start = 0, length = 0, sampleSize = 0;
    std::int32_t quality = 0;
    QByteArray format; // the strf data
};

struct AviChunkInfo {
    QString code;
    std::int64_t offset = 0; // of its code from the movi list's type code
    std::uint32_t size = 0;
    QByteArray data;         // kept when asked for
};

struct AviIndexEntry {
    QString code;
    std::uint32_t flags = 0, offset = 0, size = 0;
};

struct AviFileInfo {
    bool ok = false;
    QString error;
    std::uint32_t microsecondsPerFrame = 0, totalFrames = 0, streamCount = 0, width = 0, height = 0;
    QList<AviStreamInfo> streams;
    QList<AviChunkInfo> chunks;
    QList<AviIndexEntry> index;
    // Every chunk has its entry, in order, pointing at its code with its size.
    bool indexOk = false;
};

AviFileInfo ReadAviFile(const QString& path, bool keepData = false);

} // namespace mrv::avi
