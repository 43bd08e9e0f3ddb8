// mrvtool models | model: the camera model database (HAWKRIDGE.BIN) and the
// properties the model record gives for one model.
#include "Command.h"

#include "CHawkridge.h"
#include "ModelDatabase.h"
#include "Properties.h"

#include <iostream>

using mrv::hawkridge::CHawkridge;

namespace mrv::tool {
namespace {

// Points the model record at --file when given and reads the database;
// false (after the error line) when it cannot be read.
bool openDatabase(const std::optional<std::string>& file, int& exitCode)
{
    if (file)
        CHawkridge::setDatabaseFile(*file);
    if (hawkridge::LoadModelDatabase() < 0) {
        exitCode = fail("cannot read the model database " + CHawkridge::databaseFile().string()
                        + " (missing, unreadable or not a cabinet); give one with --file");
        return false;
    }
    return true;
}

int runModels(Args& args)
{
    bool missing = false;
    const auto file = takeOption(args, "file", &missing);
    if (missing || !args.empty())
        return usage("models");
    int code = 0;
    if (!openDatabase(file, code))
        return code;
    const CHawkridge builder; // indexes the rows
    for (const auto& row : hawkridge::ModelRows())
        std::cout << row.brand << ';' << row.model << '\n';
    return 0;
}

int runModel(Args& args)
{
    bool missing = false;
    const auto file = takeOption(args, "file", &missing);
    if (missing || args.size() != 2)
        return usage("model");
    int code = 0;
    if (!openDatabase(file, code))
        return code;
    CHawkridge h;
    h.setBrand(args[0]);
    h.setModel(args[1]);
    h.LoadProperties();
    for (const auto& [name, value] : hawkridge::propertiesInSlotOrder(h))
        print(name, value);
    if (!h.Found())
        return fail("no model '" + args[1] + "' of brand '" + args[0] + "' in " + CHawkridge::databaseFile().string()
                    + "; the values above are the defaults (try: mrvtool models)");
    return 0;
}

void aboutModels()
{
    const bool readable = hawkridge::LoadModelDatabase() >= 0;
    const CHawkridge builder;
    print("models", static_cast<long long>(readable ? hawkridge::ModelRows().size() : 0));
    print("modeldb", CHawkridge::databaseFile().string() + (readable ? "" : " (unreadable)"));
}

Registrar modelsCmd({"models", "models [--file HAWKRIDGE.BIN]",
                     "list the camera model database, one brand;model line per model in file order", runModels,
                     aboutModels});
Registrar modelCmd({"model", "model BRAND MODEL [--file HAWKRIDGE.BIN]",
                    "every property of a camera model as Property=value lines in interface order (flags 1/0; "
                    "MaxFR0/MaxFR1 and Resolutions0/Resolutions1 per TV standard)",
                    runModel});

} // namespace
} // namespace mrv::tool
