// mrvtool edge list|fetch --db PATH --cam CODE [--rec ID] [--from T --to T]:
// the recordings an Axis camera keeps on its own storage, as the recording
// player's edge storage wizard lists them (recording=ID type= start= stop=
// codec= rectype= per recording: type the wizard's kind, rectype the
// recs.rectype a fetch stores), and the fetch of one of them into a recording of
// the database (progress= lines, then finish id=N frames=N or error).
#include "Command.h"

#include "ClientSession.h"

#include "downloads/EdgeRecordingList.h"
#include "downloads/ctrlRecDownload.h"

#include "camera/C_DBCam.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include "Falloway/CCamQuery.h"
#include "mrv/platform/FileTime.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>

#include <cmath>

namespace mrv::tool {
namespace {

// "2026-12-16T21:30:00" as a local OLE date; 0 when absent.
bool oleTime(const std::optional<std::string>& text, double& out)
{
    // Cleared before anything can fail, so a false return also leaves 0 behind. False means that a
    // text was given and could not be read; an absent option is no error.
    out = 0;
    if (!text)
        return true;
    // ISO form also takes a date alone, which then counts as midnight.
    const QDateTime when = QDateTime::fromString(QString::fromStdString(*text), Qt::ISODate);
    if (!when.isValid())
        return false;
    const QDate d = when.date();
    const QTime t = when.time();
    // An OLE date counts days from 1899-12-30 with the time of day as the fraction:
    // 2026-12-16T21:30:00 becomes about 46372.896 (46372 days, and 21.5 of 24 hours).
    out = mrv::platform::toOleDate({d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), 0});
    return true;
}

// Writes an OLE date in the form oleTime reads, so a start or stop printed by the list can be
// given back as --from or --to. 0 stands for no time and gives an empty text, not a date in 1899.
std::string shown(double ole)
{
    if (ole == 0)
        return {};
    const auto p = mrv::platform::fromOleDate(ole);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                  p.second);
    return text;
}

// Runs both subcommands, which share the options, the camera code and the database. The list asks
// the camera itself and leaves early; the fetch hands the work to ctrlRecDownload and waits for
// its signals. The exit code is 0 only when the list was printed or the recording finished.
int runEdge(Args& args, bool fetch)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto camText = takeOption(args, "cam", &missing);
    const auto rec = takeOption(args, "rec", &missing);
    const auto from = takeOption(args, "from", &missing);
    const auto to = takeOption(args, "to", &missing);
    const char* name = fetch ? "edge fetch" : "edge list";
    // The options have been taken out of args by now, so anything left over is unknown. A fetch
    // must name its recording, while a list refuses --rec, --from and --to rather than ignoring
    // them.
    if (missing || !args.empty() || !db || !camText || (fetch && !rec) || (!fetch && (rec || from || to)))
        return usage(name);
    int cam = 0;
    // The upper bound keeps the casts to std::int16_t below from changing the code.
    if (!parseInt(*camText, 0, 32767, cam))
        return fail("--cam takes a camera code, got '" + *camText + "'");
    double start = 0, end = 0;
    if (!oleTime(from, start) || !oleTime(to, end))
        return fail("the times take the form 2026-12-16T21:30:00");

    const auto app = offscreenApplication();
    mrv::brennix::C_DBConnection conn;
    QString message;
    if (!conn.ADODBConnection()->open(QString::fromStdString(*db), &message))
        return fail("cannot open the database " + *db + ": " + message.toStdString());
    mrv::brennix::CGlobal::setGlobalVersion(70);

    if (!fetch) {
        mrv::brennix::C_DBCam camera;
        camera.setDBConn(&conn);
        // The camera row must be loaded before the query is set up: the login and the base address
        // of the request both come from it.
        if (camera.LoadCamera(static_cast<std::int16_t>(cam)) != 0)
            return fail("no such camera");
        mrv::falloway::CCamQuery query;
        query.setNetworkTimeout(5000);
        query.setCredentials(camera.usr, camera.Pwd);
        QVariant answer;
        query.OpenURL(mrv::player::EdgeBaseUrl(camera) + QStringLiteral("/axis-cgi/record/list.cgi?recordingid=all"),
                      mrv::falloway::RTPE_STRING, &answer);
        int32_t code = 0, info = 0;
        // Whether the request worked is read from the query's last error, before the answer is
        // parsed.
        query.GetLastError(&code, &info);
        if (code != 0)
            return fail("the camera did not answer the list request");
        // A recording that is not completed is printed with an empty stop=, whatever its stop
        // field holds.
        for (const auto& r : mrv::player::ParseEdgeRecordingList(answer.toString().toUtf8()))
            std::printf("recording=%s type=%d start=%s stop=%s codec=%s rectype=%d\n", r.id.toStdString().c_str(),
                        static_cast<int>(r.type), shown(r.start).c_str(), r.completed ? shown(r.stop).c_str() : "",
                        r.codec.toStdString().c_str(), mrv::player::EdgeRecType(r.type));
        conn.CloseDB();
        return 0;
    }

    mrv::player::ctrlRecDownload control;
    control.setDBConn(&conn);
    QEventLoop loop;
    // Only Finish sets this. An Error signal, a negative id and a download that ends without
    // Finish therefore all come out as error with exit code 1.
    bool ok = false;
    int lastPercent = -1;
    // The value is a fraction: 0.537 gives progress=53, and 0.539 after it prints nothing, since
    // the whole percent is unchanged. Starting lastPercent at -1 lets 0 be printed. The flush lets
    // a program reading through a pipe see each step as it happens.
    QObject::connect(&control, &mrv::player::ctrlRecDownload::Progress, [&](double value) {
        const int percent = static_cast<int>(std::floor(value * 100));
        if (percent != lastPercent)
            std::printf("progress=%d\n", percent);
        lastPercent = percent;
        std::fflush(stdout);
    });
    QObject::connect(&control, &mrv::player::ctrlRecDownload::Finish, &loop, [&] {
        ok = true;
        loop.quit();
    });
    QObject::connect(&control, &mrv::player::ctrlRecDownload::Error, &loop, [&] { loop.quit(); });
    // The signals are connected before this call, so one sent while it still runs is not lost.
    const std::int32_t id = control.DownloadRec(static_cast<std::int16_t>(cam), QString::fromStdString(*rec), start, end);
    // Quitting a loop that has not started does nothing. If the download was refused, or was over
    // before DownloadRec returned, entering the loop could wait for a signal that never comes.
    if (id >= 0 && control.Busy())
        loop.exec();
    if (ok) {
        mrv::brennix::C_Rcd rcd;
        int frames = 0;
        // The count is read back from the stored row. If the row cannot be read, the line still
        // reports the finish, with frames=0.
        if (rcd.OpenRcd(mrv::brennix::Sql("select frames from recs where id=?") << id, conn) == 0 && !rcd.RECEOF())
            frames = rcd.Values(0).toInt();
        rcd.CloseRcd();
        std::printf("finish id=%d frames=%d\n", id, frames);
    } else {
        std::printf("error\n");
    }
    conn.CloseDB();
    return ok ? 0 : 1;
}

// The registered function gets only the arguments, so each lambda fixes whether runEdge lists or
// fetches.
Registrar regList({"edge list", "edge list --db PATH --cam CODE",
                   "list the recordings an Axis camera keeps on its own storage",
                   [](Args& a) { return runEdge(a, false); }});
Registrar regFetch({"edge fetch", "edge fetch --db PATH --cam CODE --rec ID [--from T --to T]",
                    "fetch a recording kept on an Axis camera into a recording of the database",
                    [](Args& a) { return runEdge(a, true); }});

} // namespace
} // namespace mrv::tool
