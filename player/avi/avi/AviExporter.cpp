#include "avi/AviExporter.h"

#include "avi/AudioWord.h"
#include "avi/ExportCommon.h"
#include "avi/AviSubtitles.h"
#include "avi/CChunk.h"
#include "avi/CList.h"
#include "avi/ExportDecoder.h"
#include "avi/RiffFile.h"
#include "avi/mAVIDecs.h"

#include "mrvdib/CMRVM4Dib.h"

#include "CMorvaneVideoDec.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "recording/CRecording.h"

#include "mrv/platform/ComError.h"

#include <QFile>

#include <cmath>
#include <cstdio>

namespace mrv::avi {

namespace {

using mrv::brennix::CRecording;

constexpr std::int64_t kTicksPerMs = 10000;
constexpr std::int64_t kSlotMs = 20;
constexpr std::int64_t kGapMs = 5000;
constexpr std::uint32_t kIndexKeyFrame = 0x10;

QByteArray avihRecord(std::uint32_t totalFrames, std::uint32_t streams, std::int32_t width, std::int32_t height)
{
    QByteArray r;
    putU32(r, 20000); // microseconds per frame: 50 a second
    putU32(r, 0);
    putU32(r, 0);
    putU32(r, 0x10); // the file has an index
    putU32(r, totalFrames);
    putU32(r, 0);
    putU32(r, streams);
    putU32(r, 0);
    putU32(r, static_cast<std::uint32_t>(width));
    putU32(r, static_cast<std::uint32_t>(height));
    r.append(QByteArray(16, '\0'));
    return r;
}

struct StreamHeader {
    QString type;
    std::uint32_t handler = 0;
    std::uint32_t scale = 1, rate = 0, length = 0, quality = 0, sampleSize = 0;
};

QByteArray strhRecord(const StreamHeader& h)
{
    QByteArray r;
    putU32(r, MakeFourCC(h.type));
    putU32(r, h.handler);
    putU32(r, 0);     // flags
    putU16(r, 0);     // priority
    putU16(r, 0);     // language
    putU32(r, 0);     // initial frames
    putU32(r, h.scale);
    putU32(r, h.rate);
    putU32(r, 0);     // start
    putU32(r, h.length);
    putU32(r, 0);     // suggested buffer size
    putU32(r, h.quality);
    putU32(r, h.sampleSize);
    r.append(QByteArray(8, '\0'));
    return r;
}

QByteArray waveFormat(const AudioWord::AviSound& s)
{
    QByteArray r;
    putU16(r, s.formatTag);
    putU16(r, s.channels);
    putU32(r, s.samplesPerSecond);
    putU32(r, s.bytesPerSecond);
    putU16(r, s.blockAlign);
    putU16(r, s.bitsPerSample);
    putU16(r, 0);
    r.append(QByteArray(4, '\0'));
    return r;
}

} // namespace

std::uint8_t GetProgramType(mrv::brennix::C_DBConnection& db, const QString& name)
{
    if (name.isEmpty())
        return 0;
    mrv::brennix::C_Rcd rcd;
    std::uint8_t type = 0;
    try {
        if (rcd.OpenRcd(mrv::brennix::Sql(QStringLiteral("select tpe from prog where nm=?")) << name, db, 3) == 0 &&
            !rcd.RECEOF())
            type = static_cast<std::uint8_t>(rcd.Values(0).toInt());
    } catch (...) {
        type = 0;
    }
    if (rcd.state().toInt() != 0)
        rcd.CloseRcd();
    return type;
}

AviExporter::AviExporter() = default;
AviExporter::~AviExporter() = default;

AviExportResult AviExporter::ExportAviFileEx(const AviExportRequest& q)
{
    AviExportResult res;
    res.iniFrame = q.iniFrame;
    if (q.outPath.isEmpty()) {
        res.error = QStringLiteral("no file name was given");
        return res;
    }
    try {
        CRecording reader;
        reader.setRemote(q.remote);
        reader.setRemoteHost(q.remoteHost);
        reader.setRemotePort(q.remotePort);
        reader.setRemotePassword(q.remotePassword);
        if (reader.LoadRecording(q.fileName) == -1)
            failWith(QStringLiteral("the recording %1 cannot be opened").arg(QString::fromStdString(q.fileName)));
        reader.setPrefetch(true);
        reader.setCachingEnabled(true);
        reader.setKeepOpen(false);
        const int vf = reader.VideoFormat();
        std::int32_t ini = q.iniFrame;
        const std::int32_t fin = q.finFrame;
        if (ini < 1 || fin < ini || fin > reader.TotalFrames())
            failWith(QStringLiteral("frames %1 to %2 are not frames of the recording (1 to %3)")
                         .arg(ini)
                         .arg(fin)
                         .arg(reader.TotalFrames()));
        static const char* const kCodecs[] = {"MJPG", "DX50", "H263", "H264"};
        if (vf > 3)
            failWith(QStringLiteral("recordings of video format %1 cannot be exported as recorded").arg(vf));
        if (vf != 0)
            ini = reader.GetPrevIFrameNum(ini);
        res.iniFrame = ini;
        std::int32_t sz = 0;
        std::int64_t firstTime = 0, lastTime = 0;
        reader.GetImageDataUTC(ini, sz, firstTime);
        reader.GetImageDataUTC(fin, sz, lastTime);

        // The picture size, from the probe frame through the decoder.
        QByteArray config;
        if (vf != 0) {
            std::int32_t size = 0;
            std::int64_t when = 0;
            reader.GetImageUTC(0, config, size, when);
            config.truncate(std::max(size, 0));
        }
        if (!decoder_)
            decoder_ = std::make_unique<CMorvaneVideoDec>();
        mrv::client::CMRVM4Dib dib;
        if (SetUpExportDecoder(*decoder_, reader, ini, 0, dib)) {
            res.width = dib.Width();
            res.height = dib.Height();
        }
        res.fourCC = MakeFourCC(QString::fromLatin1(kCodecs[vf]));

        const std::int32_t word = reader.AudioFormat();
        const bool withAudio = q.hasAudio && reader.HasAudio();
        const AudioWord::AviSound sound = AudioWord::AviSoundOf(word);
        if (withAudio && !sound.supported)
            failWith(QStringLiteral("the recording's sound (audio word %1) cannot be exported").arg(word));
        const bool withText = q.withText && !q.events.isEmpty();
        const std::uint32_t streams = 1 + (withAudio ? 1 : 0) + (withText ? 1 : 0);

        auto hdrl = std::make_shared<CList>(QStringLiteral("hdrl"));
        auto avih = std::make_shared<CChunk>(QStringLiteral("avih"));
        auto movi = std::make_shared<CList>(QStringLiteral("movi"));
        std::shared_ptr<CList> strl[3];
        std::shared_ptr<CChunk> strh[3], strf[3];
        for (int i = 0; i < 3; ++i) {
            strl[i] = std::make_shared<CList>(QStringLiteral("strl"));
            strh[i] = std::make_shared<CChunk>(QStringLiteral("strh"));
            strf[i] = std::make_shared<CChunk>(QStringLiteral("strf"));
        }
        auto root = std::make_shared<CList>();
        root->setIsRIFF(true);

        RiffFile f;
        if (!f.Open(q.outPath))
            failWith(QStringLiteral("%1 cannot be written").arg(q.outPath));
        root->AddList(hdrl);

        const std::uint32_t estimate =
            static_cast<std::uint32_t>(fin - ini + 1 + (vf != 0 && ini > 1 ? 1 : 0));
        avih->AddData(avihRecord(estimate, streams, res.width, res.height));
        hdrl->AddChunk(avih);
        hdrl->AddList(strl[0]);
        StreamHeader vh{QStringLiteral("vids"), res.fourCC, 1, 50, estimate, 0, 0};
        strh[0]->AddData(strhRecord(vh));
        strf[0]->AddData(BitmapInfoHeader(res.width, res.height, res.fourCC));
        strl[0]->AddChunk(strh[0]);
        strl[0]->AddChunk(strf[0]);
        if (q.progress && !q.progress(0)) {
            res.cancelled = true;
            failWith(QString());
        }
        StreamHeader ah{QStringLiteral("auds"), 0, 1, sound.bytesPerSecond, 0, 0xFFFFFFFFu,
                        (word & 0xFF) == 5 ? sound.blockAlign : 1u};
        if (withAudio) {
            hdrl->AddList(strl[1]);
            strh[1]->AddData(strhRecord(ah));
            strf[1]->AddData(waveFormat(sound));
            strl[1]->AddChunk(strh[1]);
            strl[1]->AddChunk(strf[1]);
        }
        if (withText) {
            const int t = withAudio ? 2 : 1;
            hdrl->AddList(strl[t]);
            // A one-frame span lasts 0 ms; a scale of 0 is no time base.
            const auto spanMs = std::max<std::int64_t>(1, std::llround(static_cast<double>(lastTime - firstTime) /
                                                                       kTicksPerMs));
            StreamHeader th{QStringLiteral("txts"), 0, static_cast<std::uint32_t>(spanMs), 1000, 1, 0, 0};
            strh[t]->AddData(strhRecord(th));
            strl[t]->AddChunk(strh[t]);
            strl[t]->AddChunk(strf[t]);
        }
        root->Flush(f);
        root->AddList(movi);
        auto idx1 = std::make_shared<CChunk>(QStringLiteral("idx1"));

        // What the finished file will hold besides what is written: the
        // index with one more entry and, with text, the text chunk.
        const QString subtitleText = withText ? BuildSubtitleText(q.events, firstTime) : QString();
        const QByteArray gab2 = withText ? BuildGab2(subtitleText) : QByteArray();
        auto append = [&](const std::shared_ptr<CChunk>& chunk, std::uint32_t flags) {
            const std::int64_t after = f.Pos() - 1 + 8 + chunk->Length() + 8 + idx1->Size() + 16 +
                                       (withText ? 8 + gab2.size() + (gab2.size() & 1) + 16 : 0);
            if (after > q.maxFileBytes)
                failWith(QStringLiteral("the export would grow past %1 MiB, the most an AVI file of this kind can "
                                        "hold; mark a shorter span")
                             .arg(q.maxFileBytes / (1024 * 1024)));
            const std::int64_t size = chunk->Size();
            movi->AddChunk(chunk);
            // The list's size is written once, by the root's last flush.
            movi->FlushAppended(f);
            QByteArray entry;
            putU32(entry, chunk->FourCC());
            putU32(entry, flags);
            putU32(entry, static_cast<std::uint32_t>(chunk->FileSeek() - movi->FileSeek() - 8));
            putU32(entry, static_cast<std::uint32_t>(size));
            idx1->AddData(entry);
        };

        if (withAudio)
            reader.SetAudioPosition(firstTime);
        std::int64_t t = firstTime;
        std::int32_t last = ini - 1;
        auto video = std::make_shared<CChunk>(QStringLiteral("00dc"));
        video->setFreeMem(true);
        auto audio = std::make_shared<CChunk>(QStringLiteral("01wb"));
        audio->setFreeMem(true);
        const std::int32_t wantedSamples = static_cast<std::int32_t>(std::nearbyint(AudioWord::GetAudioSampleRate(word) / 50.0));
        // A block of every channel: the PCM of several channels reads that
        // many bytes a sample.
        const double sampleBytes =
            (word & 0xFF) == 5 ? AudioWord::GetAudioFrameBytes(word) : AudioWord::GetAudioBytesPerSample(word);
        const qsizetype blockBytes = static_cast<qsizetype>(std::nearbyint(wantedSamples * sampleBytes));
        bool first = true;
        auto progress = [&]() {
            if (q.progress && !q.progress(ProgressOf(t, firstTime, lastTime))) {
                res.cancelled = true;
                failWith(QString());
            }
        };
        while (last < fin) {
            std::int64_t at = t;
            const std::int32_t u = FrameAt(reader, at, false, last);
            if (u == 0 || u < last)
                failWith(QStringLiteral("no frame of the recording follows frame %1 in time").arg(last));
            std::int64_t written = 0;
            if (u == last) {
                video->Reset();
                append(video, 0);
                written = 1;
                progress();
            } else {
                for (std::int32_t n = last + 1; n <= u; ++n) {
                    QByteArray bytes;
                    std::int32_t size = 0;
                    std::int64_t date = 0;
                    std::uint8_t type = 0;
                    // The frame's time is not used: asked in the recording's
                    // own time base, it is not converted.
                    if (reader.UTC())
                        reader.GetImageUTC(n, bytes, size, date, &type);
                    else
                        reader.GetImage(n, bytes, size, date, &type);
                    video->Reset();
                    if (first && vf != 0)
                        video->AddData(config);
                    first = false;
                    if (size > 0)
                        video->AddData(bytes.left(size));
                    append(video, size > 0 && type == 1 ? kIndexKeyFrame : 0);
                    ++res.framesWritten;
                    ++written;
                    progress();
                }
                last = u;
            }
            res.videoChunks += written;
            bool shortRead = false;
            if (withAudio) {
                for (std::int64_t k = 0; k < written; ++k) {
                    QByteArray buf;
                    std::int32_t got = 0;
                    reader.GetSamples(buf, wantedSamples, got);
                    QByteArray block;
                    if (got > 0)
                        block = buf.left(blockBytes);
                    shortRead = got < wantedSamples;
                    if (block.size() < blockBytes)
                        block.append(QByteArray(blockBytes - block.size(), '\0'));
                    audio->Reset();
                    audio->AddData(AudioWord::ToHighFirst(word, block));
                    append(audio, kIndexKeyFrame);
                    res.audioBytes += block.size();
                }
            }
            // Only programs of other types cut a gap out: the next frame's
            // time is looked up for them alone.
            std::int32_t nextSize = 0;
            std::int64_t next = t;
            if (q.programType != 0)
                reader.GetImageDataUTC(u + 1, nextSize, next);
            if (nextSize > 0 && next - t > kGapMs * kTicksPerMs)
                t = next;
            else
                t += kSlotMs * kTicksPerMs * written;
            if (withAudio && shortRead)
                reader.SetAudioPosition(t);
        }
        if (withText) {
            auto text = std::make_shared<CChunk>(withAudio ? QStringLiteral("02tx") : QStringLiteral("01tx"));
            text->setFreeMem(true);
            text->AddData(gab2);
            append(text, kIndexKeyFrame);
            res.text = true;
        }
        root->AddChunk(idx1);
        if (withAudio) {
            ah.length = static_cast<std::uint32_t>(res.audioBytes);
            strh[1]->UpdateData(strhRecord(ah));
        }
        avih->UpdateData(avihRecord(static_cast<std::uint32_t>(res.videoChunks), streams, res.width, res.height));
        vh.length = static_cast<std::uint32_t>(res.videoChunks);
        strh[0]->UpdateData(strhRecord(vh));
        root->Flush(f);
        // A write that fails here fails the export.
        if (QString why; !f.Keep(&why))
            failWith(QStringLiteral("%1 cannot be written: %2").arg(q.outPath, why));
        res.failed = false;
    } catch (const ExportFailure& e) {
        res.error = e.message;
    } catch (const mrv::platform::ComError& e) {
        res.error = QString::fromStdString(e.description());
    } catch (const std::exception& e) {
        res.error = QString::fromLocal8Bit(e.what());
    }
    return res;
}

} // namespace mrv::avi
