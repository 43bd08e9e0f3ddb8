// mrvtool map: loads a map in the operator client's map window, offscreen,
// as a given user sees it, and reports its objects: how many it holds, how
// many are shown at their place, how many are not placed yet and how many
// the user's view right hides; optionally the picture with its icons and
// labels as PNG, at the picture's size. Nothing is written back.
#include "Command.h"

#if __has_include("MorvaneCamControl/CMorvaneCamCtrl.h")
#include "ClientSession.h"
#include "maps/frmMaps.h"
#include "mrvlogin/UserState.h"
#include "shell/gbl_main.h"

#include "database/C_Rcd.h"
#include "records/UserPrivileges.h"

#include <QLabel>
#include <QPixmap>

#include <iostream>

namespace mrv::tool {
namespace {

int runMap(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto map = takeOption(args, "map", &missing);
    const auto user = takeOption(args, "user", &missing);
    const auto png = takeOption(args, "png", &missing);
    if (missing || !args.empty() || !map)
        return usage("map");
    int code = 0;
    if (!optionInt(map, 0, 32767, code))
        return fail("--map takes 0..32767");
    ClientSession session;
    if (const int failed = session.open(db, user))
        return failed;
    namespace gbl_main = mrv::client::shell::gbl_main;
    if (user && *user != mrv::brennix::modPrivileges::kRootUser) {
        // The user's rights as the login gives them.
        mrv::brennix::C_Rcd r;
        if (r.OpenRcd(mrv::brennix::Sql("select rtm from sc where cod=?") << QString::fromStdString(*user),
                      gbl_main::Db(), 3) != 0 ||
            r.RECEOF())
            return fail("no user " + *user);
        std::int32_t rights = r.Values(0).toInt();
        mrv::brennix::modUserGranularity::ExpandPrivileges(rights, false, 0, 1);
        mrv::login::g_UserPrivs = rights;
        mrv::login::g_UsersOn = true;
    }
    mrv::client::frmMaps* window = gbl_main::NewMapWindow();
    // The user log of the installation is not this tool's.
    window->writeUserLog = nullptr;
    window->SetWindowPos(0, 0, 800, 600, true);
    window->LoadMap(static_cast<std::int16_t>(code));
    if (window->Cod != code) {
        window->PositionsChanged = false;
        window->Unload();
        return fail("map " + std::to_string(code) + " cannot be shown (the user lacks the right to see it, or its " +
                    "picture cannot be read)");
    }
    const auto& found = window->lastObjects;
    int placed = 0;
    for (const auto& o : found.shown)
        placed += o.placed() ? 1 : 0;
    print("map", code);
    print("name", window->MapName.toStdString());
    std::cout << "objects=" << found.rows << " placed=" << placed
              << " unplaced=" << found.shown.size() - placed << " hidden=" << found.hidden << '\n';
    for (int i = 0; i < window->iconCount(); ++i) {
        const QPoint tw = window->iconPosTw(i);
        print("icon", (window->iconTag(i) + QStringLiteral(" x=%1 y=%2").arg(tw.x()).arg(tw.y())).toStdString());
    }
    int result = 0;
    if (png) {
        // The picture at its size with every icon and label on it.
        if (!window->picMap->grab().save(QString::fromStdString(*png), "PNG"))
            result = fail("cannot write " + *png);
        else
            print("png", *png);
    }
    // Objects given the middle of the picture are not stored from here.
    window->PositionsChanged = false;
    window->Unload();
    return result;
}

Registrar reg({"map", "map [--db PATH] --map ID [--user NAME] [--png FILE]",
               "loads a map as the map window does and counts its objects (placed, not placed, hidden)", runMap});

} // namespace
} // namespace mrv::tool
#endif
