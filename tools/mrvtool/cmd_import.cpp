// mrvtool import: the player's import of one recording without windows.
#include "Command.h"

#include "tessaro/RecordingImporter.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/SqlConnection.h"

namespace mrv::tool {
namespace {

using mrv::player::ImportResult;
using mrv::player::RecordingImporter;

// Imports one file into the default database and reports what became of it. Without --camera the
// id stays -1, which is also the lowest value the option accepts.
int runImport(Args& args)
{
    bool missing = false;
    const auto camera = takeOption(args, "camera", &missing);
    const auto password = takeOption(args, "password", &missing);
    const auto copyTo = takeOption(args, "copy-to", &missing);
    int cameraId = -1;
    if (missing || args.size() != 1 || !optionInt(camera, -1, 32767, cameraId))
        return usage("import");
    mrv::brennix::C_DBConnection db;
    QString error;
    if (!db.ADODBConnection()->open(mrv::brennix::SqlConnection::defaultFile(), &error))
        return fail("cannot open the database: " + error.toStdString());
    mrv::brennix::CGlobal().setVersion(70);
    // The argument need not be the recording itself: Resolve looks for the one that belongs to it,
    // and an empty result ends the import before anything is added.
    QString file = RecordingImporter::Resolve(QString::fromStdString(args[0]));
    if (file.isEmpty())
        return fail("no recording (.arch, .dsc or .dat) beside " + args[0]);
    RecordingImporter importer(db);
    // A password or target folder that was not given is passed as a null QString.
    const ImportResult r = importer.ImportRec(file, cameraId, password ? QString::fromStdString(*password) : QString(),
                                              copyTo ? QString::fromStdString(*copyTo) : QString());
    // Only a Row result has an id and frames to print. RecImport is a success too, but prints
    // imported=rec in their place. Failed leaves the switch and ends in the importer's own error
    // text.
    switch (r.outcome) {
    case ImportResult::Outcome::Row:
        print("id", r.id);
        print("frames", r.frames);
        print("file", r.file.toStdString());
        return 0;
    case ImportResult::Outcome::RecImport:
        print("imported", "rec");
        return 0;
    case ImportResult::Outcome::Failed:
        break;
    }
    return fail(r.error.toStdString());
}

Registrar reg({"import", "import FILE [--camera ID] [--password -] [--copy-to DIR]",
               "add a recording on disk to table recs as the player's import does (prints id, frames and file, or "
               "imported=rec when its .rec and .rcm restore it)",
               runImport});

} // namespace
} // namespace mrv::tool
