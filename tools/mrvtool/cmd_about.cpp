// mrvtool init | about: the installation folder and what this build holds.
#include "Command.h"

#include "database/SqlConnection.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrvlang/mdl_ml.h"

#include "maps/MapData.h"

using mrv::platform::InstallationFolder;

namespace mrv::tool {
namespace {

int runInit(Args& args)
{
    if (!args.empty())
        return usage("init");
    std::string error;
    if (!InstallationFolder::ensureLayout(&error))
        return fail(error);
    QString texts, textsError;
    if (!mrv::lang::installDefaultTexts(&texts, &textsError))
        return fail(textsError.toStdString());
    // The picture a map without one of its own shows.
    QString mapsError;
    if (!mrv::client::maps::InstallDefaultPicture(&mapsError))
        return fail(mapsError.toStdString());
    // Where every program of the installation finds the shared database.
    const QString database = mrv::brennix::SqlConnection::registerDefaultFile(&textsError);
    if (database.isEmpty())
        return fail(textsError.toStdString());
    print("home", InstallationFolder::root().string());
    print("texts", texts.toStdString());
    print("database", database.toStdString());
    print("status", "ready");
    return 0;
}

int runAbout(Args& args)
{
    if (!args.empty())
        return usage("about");
    print("suite", "Morvane");
    print("version", MRV_VERSION);
    print("home", InstallationFolder::root().string());
    print("log", InstallationFolder::logDir().string());
    print("tmp", InstallationFolder::tmpDir().string());
    print("registry", InstallationFolder::registryDir().string());
    std::string names;
    for (const auto& c : commands())
        names += (names.empty() ? "" : ",") + c.name;
    print("commands", names);
    for (const auto& c : commands())
        if (c.about)
            c.about();
    return 0;
}

Registrar initCmd({"init", "init",
                   "create the installation folder's standard sub-folders and default texts, and register its database",
                   runInit});
Registrar aboutCmd({"about", "about", "describe this installation and build", runAbout});

} // namespace
} // namespace mrv::tool
