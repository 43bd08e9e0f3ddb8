#include "avi/AviReader.h"

#include "avi/mAVIDecs.h"

#include <QFile>

#include <algorithm>
#include <functional>

namespace mrv::avi {

namespace {

struct Cursor {
    const QByteArray& b;
    bool has(qsizetype at, qsizetype n) const { return at >= 0 && n >= 0 && at + n <= b.size(); }
};

} // namespace

AviFileInfo ReadAviFile(const QString& path, bool keepData)
{
    AviFileInfo info;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        info.error = QStringLiteral("cannot read ") + path;
        return info;
    }
    // Mapped, not read: an export may be gigabytes.
    const qint64 fileSize = file.size();
    uchar* mapped = fileSize > 0 ? file.map(0, fileSize) : nullptr;
    const QByteArray b = mapped ? QByteArray::fromRawData(reinterpret_cast<const char*>(mapped), fileSize) : QByteArray();
    const Cursor c{b};
    if (!c.has(0, 12) || b.left(4) != "RIFF" || b.mid(8, 4) != "AVI ") {
        info.error = QStringLiteral("no RIFF AVI file");
        return info;
    }
    const qsizetype end = std::min<qsizetype>(b.size(), 8 + static_cast<qsizetype>(getU32(b, 4)));
    qsizetype moviType = -1;
    qsizetype stream = -1; // the stream whose strl list is being read
    // Walks the lists and chunks between `from` and `to`.
    std::function<bool(qsizetype, qsizetype, const QByteArray&)> walk = [&](qsizetype from, qsizetype to,
                                                                            const QByteArray& listType) -> bool {
        qsizetype at = from;
        while (at + 8 <= to) {
            const QByteArray code = b.mid(at, 4);
            const qsizetype size = getU32(b, at + 4);
            if (!c.has(at + 8, size) || at + 8 + size > to) {
                info.error = QStringLiteral("chunk %1 at %2 runs past its list").arg(QString::fromLatin1(code)).arg(at);
                return false;
            }
            if (code == "LIST") {
                const QByteArray type = b.mid(at + 8, 4);
                if (type == "movi")
                    moviType = at + 8;
                if (type == "strl") {
                    info.streams.append(AviStreamInfo{});
                    stream = info.streams.size() - 1;
                }
                if (!walk(at + 12, at + 8 + size, type))
                    return false;
            } else if (listType == "movi") {
                AviChunkInfo ch;
                ch.code = QString::fromLatin1(code);
                ch.offset = at - moviType;
                ch.size = static_cast<std::uint32_t>(size);
                if (keepData)
                    ch.data = QByteArray(b.constData() + at + 8, size); // a copy, the mapping goes
                info.chunks.append(ch);
            } else if (code == "avih" && size >= 40) {
                info.microsecondsPerFrame = getU32(b, at + 8);
                info.totalFrames = getU32(b, at + 8 + 16);
                info.streamCount = getU32(b, at + 8 + 24);
                info.width = getU32(b, at + 8 + 32);
                info.height = getU32(b, at + 8 + 36);
            } else if (code == "strh" && stream >= 0 && size >= 48) {
                const qsizetype d = at + 8;
                AviStreamInfo* const s = &info.streams[stream];
                s->type = QString::fromLatin1(b.mid(d, 4));
                const std::uint32_t handler = getU32(b, d + 4);
                s->handler = handler ? FourCCText(handler) : QString();
                s->scale = getU32(b, d + 20);
                s->rate = getU32(b, d + 24);
                s->start = getU32(b, d + 28);
                s->length = getU32(b, d + 32);
                s->quality = static_cast<std::int32_t>(getU32(b, d + 40));
                s->sampleSize = getU32(b, d + 44);
            } else if (code == "strf" && stream >= 0) {
                info.streams[stream].format = QByteArray(b.constData() + at + 8, size);
            } else if (code == "idx1") {
                for (qsizetype e = at + 8; e + 16 <= at + 8 + size; e += 16)
                    info.index.append(AviIndexEntry{QString::fromLatin1(b.mid(e, 4)), getU32(b, e + 4), getU32(b, e + 8),
                                       getU32(b, e + 12)});
            }
            at += 8 + size + (size & 1);
        }
        return true;
    };
    if (!walk(12, end, "AVI "))
        return info;
    info.indexOk = info.index.size() == info.chunks.size();
    for (qsizetype i = 0; info.indexOk && i < info.index.size(); ++i) {
        const auto& e = info.index[i];
        const auto& ch = info.chunks[i];
        info.indexOk = e.code == ch.code && e.offset == ch.offset && e.size == ch.size;
    }
    info.ok = true;
    return info;
}

} // namespace mrv::avi
