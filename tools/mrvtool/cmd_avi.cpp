// mrvtool avi: the navigator's AVI exports without their windows (the frames
// of a span as recorded, or re-encoded) and the layout of an AVI file.
#include "Command.h"

#include "avi/AviExporter.h"
#include "avi/AviReader.h"
#include "avi/AviRecoder.h"
#include "avi/RecordingEvents.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/Sql.h"
#include "recording/CRecording.h"

#include <QString>

#include <climits>
#include <map>
#include <optional>

namespace mrv::tool {
namespace {

constexpr const char* kUsage =
    "avi export (--file BASE | --db PATH --rec ID) --from N --to N --out FILE [--events yes|no] "
    "[--program-type T] | avi recode (--file BASE | --db PATH --rec ID) --from N --to N --codec "
    "mjpeg|mpeg4|h264|ffv1 [--keyint N] [--kbps N] --out FILE | avi dump FILE";

// The recording a command names: its file set, and with a database its row's
// program type and events.
struct Source {
    std::string base;
    std::uint8_t programType = 0;
    QList<mrv::avi::RecordingEvent> events;
    bool hasAudio = false;
};

int openSource(Args& args, Source& src, bool* missing)
{
    const auto file = takeOption(args, "file", missing);
    const auto db = takeOption(args, "db", missing);
    const auto recText = takeOption(args, "rec", missing);
    const auto typeText = takeOption(args, "program-type", missing);
    if (*missing || file.has_value() == db.has_value() || db.has_value() != recText.has_value())
        return usage("avi");
    int type = -1;
    if (typeText && !parseInt(*typeText, 0, 255, type))
        return fail("--program-type takes a number from 0 to 255");
    mrv::brennix::C_DBConnection conn;
    int recId = 0;
    QString program;
    if (file) {
        src.base = *file;
    } else {
        if (!parseInt(*recText, 0, INT_MAX, recId))
            return fail("--rec takes a recording id");
        QString message;
        if (!conn.ADODBConnection()->open(QString::fromStdString(*db), &message))
            return fail("cannot open the database " + *db + ": " + message.toStdString());
        // A local database has the current layout.
        mrv::brennix::CGlobal::setGlobalVersion(70);
        mrv::brennix::C_Rcd rcd;
        if (rcd.OpenRcd(mrv::brennix::Sql("select \"file\", nmx from recs where id=?") << recId, conn) != 0 ||
            rcd.RECEOF())
            return fail("no recording " + std::to_string(recId));
        src.base = rcd.Values(0).toString().toStdString();
        program = rcd.Values(1).toString();
        rcd.CloseRcd();
    }
    mrv::brennix::CRecording rec;
    if (rec.LoadRecording(src.base) != 0)
        return fail("cannot open the recording " + src.base);
    src.hasAudio = rec.HasAudio();
    mrv::avi::RecordingEvents events;
    if (db) {
        src.programType = type >= 0 ? static_cast<std::uint8_t>(type) : mrv::avi::GetProgramType(conn, program);
        events.LoadRecordingEvents(rec, recId, conn);
    } else {
        src.programType = static_cast<std::uint8_t>(std::max(type, 0));
        if (rec.HasText())
            events.LoadEventsFromTextTrack(rec);
    }
    src.events = events.Events();
    return 0;
}

int runExport(Args& args)
{
    bool missing = false;
    const auto fromText = takeOption(args, "from", &missing);
    const auto toText = takeOption(args, "to", &missing);
    const auto out = takeOption(args, "out", &missing);
    const auto eventsText = takeOption(args, "events", &missing);
    Source src;
    if (const int rc = openSource(args, src, &missing))
        return rc;
    if (missing || !fromText || !toText || !out || !args.empty())
        return usage("avi");
    mrv::avi::AviExportRequest q;
    if (!parseInt(*fromText, 1, INT_MAX, q.iniFrame) || !parseInt(*toText, 1, INT_MAX, q.finFrame))
        return fail("--from and --to take frame numbers from 1");
    if (eventsText && *eventsText != "yes" && *eventsText != "no")
        return fail("--events takes yes or no");
    // The end mark never stands before the start mark.
    q.finFrame = std::max(q.finFrame, q.iniFrame);
    q.fileName = src.base;
    q.hasAudio = src.hasAudio;
    q.programType = src.programType;
    q.withText = eventsText.value_or("yes") == "yes";
    q.events = src.events;
    q.outPath = QString::fromStdString(*out);
    mrv::avi::AviExporter exporter;
    const auto r = exporter.ExportAviFileEx(q);
    if (r.failed)
        return fail("the export failed: " + r.error.toStdString());
    const std::uint32_t c = r.fourCC;
    print("fourcc", std::string{static_cast<char>(c & 0xFF), static_cast<char>((c >> 8) & 0xFF),
                                static_cast<char>((c >> 16) & 0xFF), static_cast<char>(c >> 24)});
    print("chunks", r.videoChunks);
    print("frames", r.framesWritten);
    print("audio_bytes", r.audioBytes);
    print("text", r.text ? 1 : 0);
    return 0;
}

int runRecode(Args& args)
{
    bool missing = false;
    const auto fromText = takeOption(args, "from", &missing);
    const auto toText = takeOption(args, "to", &missing);
    const auto out = takeOption(args, "out", &missing);
    const auto codec = takeOption(args, "codec", &missing);
    const auto keyint = takeOption(args, "keyint", &missing);
    const auto kbps = takeOption(args, "kbps", &missing);
    Source src;
    if (const int rc = openSource(args, src, &missing))
        return rc;
    if (missing || !fromText || !toText || !out || !codec || !args.empty())
        return usage("avi");
    mrv::avi::AviRecodeRequest q;
    if (!parseInt(*fromText, 1, INT_MAX, q.iniFrame) || !parseInt(*toText, 1, INT_MAX, q.finFrame))
        return fail("--from and --to take frame numbers from 1");
    if (!mrv::avi::CompressionOptions::FromName(QString::fromStdString(*codec), q.options.codec))
        return fail("--codec takes mjpeg, mpeg4, h264 or ffv1, got '" + *codec + "'");
    if (!optionInt(keyint, 1, 10000, q.options.keyFrameInterval))
        return fail("--keyint takes a number of frames from 1 to 10000");
    if (!optionInt(kbps, 1, 1000000, q.options.kbps))
        return fail("--kbps takes a data rate from 1 to 1000000 kbit/s");
    q.finFrame = std::max(q.finFrame, q.iniFrame);
    q.fileName = src.base;
    q.hasAudio = src.hasAudio;
    q.outPath = QString::fromStdString(*out);
    mrv::avi::AviRecoder recoder;
    const auto r = recoder.ExportAviRecoded(q);
    if (r.failed)
        return fail("the export failed: " + r.error.toStdString());
    print("rate", r.rate);
    print("frames", r.positions);
    return 0;
}

int runDump(Args& args)
{
    if (args.size() != 1)
        return usage("avi");
    const auto info = mrv::avi::ReadAviFile(QString::fromStdString(args[0]));
    if (!info.ok)
        return fail(args[0] + ": " + info.error.toStdString());
    print("frame_us", info.microsecondsPerFrame);
    print("total_frames", info.totalFrames);
    print("size", std::to_string(info.width) + "x" + std::to_string(info.height));
    for (qsizetype i = 0; i < info.streams.size(); ++i) {
        const auto& s = info.streams[i];
        std::string line = s.type.toStdString();
        if (!s.handler.isEmpty())
            line += " " + s.handler.toStdString();
        line += " scale=" + std::to_string(s.scale) + " rate=" + std::to_string(s.rate) +
                " length=" + std::to_string(s.length);
        if (s.type == QLatin1String("auds") && s.format.size() >= 16) {
            const auto* f = reinterpret_cast<const unsigned char*>(s.format.constData());
            line += " tag=" + std::to_string(f[0] | (f[1] << 8)) + " channels=" + std::to_string(f[2] | (f[3] << 8)) +
                    " bits=" + std::to_string(f[14] | (f[15] << 8));
        }
        print("stream" + std::to_string(i), line);
    }
    std::map<std::string, long long> counts;
    for (const auto& ch : info.chunks)
        ++counts[ch.code.toStdString()];
    for (const auto& [code, n] : counts)
        print("chunks_" + code, n);
    print("chunks", static_cast<long long>(info.chunks.size()));
    print("index_ok", info.indexOk ? 1 : 0);
    return info.indexOk ? 0 : 1;
}

int runAvi(Args& args)
{
    if (args.empty())
        return usage("avi");
    const std::string verb = args.front();
    args.erase(args.begin());
    if (verb == "export")
        return runExport(args);
    if (verb == "recode")
        return runRecode(args);
    if (verb == "dump")
        return runDump(args);
    return usage("avi");
}

Registrar reg({"avi", kUsage, "AVI exports of a span of a recording, and the layout of an AVI file", runAvi});

} // namespace
} // namespace mrv::tool
