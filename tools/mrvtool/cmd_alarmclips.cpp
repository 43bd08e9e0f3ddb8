// mrvtool alarmclips --db PATH [--cam CODE]: the recording player's import
// of the alarm clips cameras keep, for every camera of the database or one:
// camera=N clips=N cleared=0|1 per camera.
#include "Command.h"

#include "downloads/ClipImporter.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"

#include <QCoreApplication>

namespace mrv::tool {
namespace {

int runAlarmClips(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto camText = takeOption(args, "cam", &missing);
    if (missing || !args.empty() || !db)
        return usage("alarmclips");
    int cam = -1;
    if (camText && !parseInt(*camText, 0, 2147483647L, cam))
        return fail("--cam takes a camera code, got '" + *camText + "'");

    static int argc = 1;
    static char name[] = "mrvtool";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    mrv::brennix::C_DBConnection conn;
    QString message;
    if (!conn.ADODBConnection()->open(QString::fromStdString(*db), &message))
        return fail("cannot open the database " + *db + ": " + message.toStdString());
    mrv::brennix::CGlobal::setGlobalVersion(70);

    mrv::player::ClipImporter importer(conn);
    int code = 0;
    bool found = false;
    for (const mrv::player::AlarmCamera& camera : mrv::player::ClipImporter::LoadCameras(conn)) {
        if (cam >= 0 && camera.code != cam)
            continue;
        found = true;
        const auto outcome = importer.ImportCamera(camera);
        std::printf("camera=%d clips=%d cleared=%d\n", camera.code, outcome.entered, outcome.cleared ? 1 : 0);
        if (!outcome.listFetched || outcome.failed || outcome.aborted)
            code = 1;
        if (outcome.aborted)
            break;
    }
    conn.CloseDB();
    if (!found)
        return fail("no such camera");
    return code;
}

Registrar reg({"alarmclips", "alarmclips --db PATH [--cam CODE]",
               "import the alarm clips the cameras keep as alarm recordings", runAlarmClips});

} // namespace
} // namespace mrv::tool
