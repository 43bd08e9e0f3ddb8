// mrvtool recs copy --db PATH --id N --dest DIR [--from T --to T]: the
// recording player's copy of a recording (whole, or the frames between two
// times) into a new file set in DIR, as its download does it.
#include "Command.h"

#include "downloads/CRecDownload.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "recording/TimeHelpers.h"

#include "mrv/platform/FileTime.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>

namespace mrv::tool {
namespace {

// "2026-12-16T21:30:00[.000][Z]" as a frame time (local FILETIME); 0 when
// absent. False for any other text.
bool frameTime(const std::optional<std::string>& text, std::int64_t& out)
{
    out = 0;
    if (!text)
        return true;
    QDateTime when = QDateTime::fromString(QString::fromStdString(*text), Qt::ISODateWithMs);
    if (!when.isValid())
        return false;
    if (when.timeSpec() != Qt::LocalTime)
        when = when.toLocalTime();
    const QDate d = when.date();
    const QTime t = when.time();
    const mrv::platform::DateTimeParts parts{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second(), 0};
    out = mrv::brennix::modTimeFuncs::DateToFileTime(mrv::platform::toOleDate(parts), t.msec());
    return true;
}

int runRecsCopy(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto idText = takeOption(args, "id", &missing);
    const auto dest = takeOption(args, "dest", &missing);
    const auto from = takeOption(args, "from", &missing);
    const auto to = takeOption(args, "to", &missing);
    int id = 0;
    if (missing || !args.empty() || !db || !idText || !dest)
        return usage("recs copy");
    if (!parseInt(*idText, 0, 2147483647L, id))
        return fail("--id takes a recording id, got '" + *idText + "'");
    std::int64_t start = 0, end = 0;
    if (!frameTime(from, start) || !frameTime(to, end))
        return fail("the times take the form 2026-12-16T21:30:00[.000][Z]");
    // A range that ends before it starts holds no frame to copy.
    if (start != 0 && end != 0 && start > end)
        return fail("--from lies after --to");
    const QString folder = QDir(QString::fromStdString(*dest)).absolutePath();
    if (!QDir(folder).exists())
        return fail("no folder " + folder.toStdString());

    static int argc = 1;
    static char name[] = "mrvtool";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    mrv::brennix::C_DBConnection conn;
    QString message;
    if (!conn.ADODBConnection()->open(QString::fromStdString(*db), &message))
        return fail("cannot open the database " + *db + ": " + message.toStdString());
    // A local database has the current layout.
    mrv::brennix::CGlobal::setGlobalVersion(70);

    mrv::player::CRecDownload copy;
    copy.setDBConn(&conn);
    copy.setDestFolder(folder);
    const int result = copy.PartialDownload(id, QString(), start, end);
    print("result", result == mrv::player::CRecDownload::kCancelled ? std::string("cancelled") : std::to_string(result));
    print("file", copy.FileName().toStdString());
    print("frames", copy.FramesWritten());
    conn.CloseDB();
    return result == mrv::player::CRecDownload::kDone ? 0 : 1;
}

Registrar reg({"recs copy", "recs copy --db PATH --id N --dest DIR [--from T --to T]",
               "copy a recording, or its frames between two times, into a new file set", runRecsCopy});

} // namespace
} // namespace mrv::tool
