// mrvtool init | about: the installation folder and what this build holds.
#include "Command.h"

#include "database/SqlConnection.h"

#include "mrv/platform/InstallationFolder.h"
#include "mrvlang/mdl_ml.h"

#include "maps/MapData.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using mrv::platform::InstallationFolder;

namespace mrv::tool {
namespace {

// The files the programs load from their own folder (the alarm sound, the
// lists' background picture; the orphan recovery reads the picture from the
// installation folder), written where missing: shipped with the programs,
// readable by all, changed by nobody but their owner.
bool installProgramAssets(QStringList* installed, QString* error)
{
    const QString programs = QString::fromStdString(InstallationFolder::executableDir().string());
    const QString root = QString::fromStdString(InstallationFolder::root().string());
    const struct {
        const char* name;
        QStringList folders;
    } assets[] = {{"alarm.wav", {programs}}, {"app00.dat", {programs, root}}};
    for (const auto& asset : assets)
        for (const QString& folder : asset.folders) {
            const QString target = folder + QLatin1Char('/') + QLatin1String(asset.name);
            if (QFileInfo::exists(target))
                continue;
            QFile in(QStringLiteral(":/assets/") + QLatin1String(asset.name));
            QSaveFile out(target);
            if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly) ||
                !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                    QFileDevice::ReadOther) ||
                out.write(in.readAll()) != in.size() || !out.commit()) {
                *error = QStringLiteral("cannot write %1: %2").arg(target, out.errorString());
                return false;
            }
            *installed << target;
        }
    return true;
}

int runInit(Args& args)
{
    if (!args.empty())
        return usage("init");
    std::string error;
    if (!InstallationFolder::ensureLayout(&error))
        return fail(error);
    // An existing installation gets the texts of this build: each shipped
    // catalogue it replaces is named.
    QString texts, textsError;
    QStringList replaced;
    if (!mrv::lang::installDefaultTexts(&texts, &textsError, &replaced))
        return fail(textsError.toStdString());
    // The picture a map without one of its own shows.
    QString mapsError;
    if (!mrv::client::maps::InstallDefaultPicture(&mapsError))
        return fail(mapsError.toStdString());
    QStringList assets;
    if (!installProgramAssets(&assets, &mapsError))
        return fail(mapsError.toStdString());
    // Where every program of the installation finds the shared database.
    const QString database = mrv::brennix::SqlConnection::registerDefaultFile(&textsError);
    if (database.isEmpty())
        return fail(textsError.toStdString());
    print("home", InstallationFolder::root().string());
    print("texts", texts.toStdString());
    for (const QString& file : replaced)
        print("replaced", file.toStdString());
    for (const QString& file : assets)
        print("asset", file.toStdString());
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
