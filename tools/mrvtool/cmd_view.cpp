// mrvtool view: opens a view of the database in the operator client's view
// window, offscreen, as the camera manager opens it (as a given user), lets
// it play for some seconds and reports each cell's camera and how many
// pictures it showed, then how many cells were live; optionally a grab of
// the window as PNG. A view with an access password reads it from the first
// line of standard input.
#include "Command.h"

#if __has_include("MorvaneCamControl/CMorvaneCamCtrl.h")
#include "MorvaneCamControl/CMorvaneCamCtrl.h"

#include "ClientSession.h"
#include "mrvlogin/UserState.h"
#include "shell/gbl_main.h"
#include "views/frmVr.h"

#include <QPixmap>
#include <QTimer>

#include <climits>
#include <cstdio>
#include <iostream>
#include <string>

namespace mrv::tool {
namespace {

constexpr const char* kUsage = "view [--db PATH] --view CODE [--user NAME] [--seconds S] [--shot PNG]";

int runView(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto view = takeOption(args, "view", &missing);
    const auto user = takeOption(args, "user", &missing);
    const auto seconds = takeOption(args, "seconds", &missing);
    const auto shot = takeOption(args, "shot", &missing);
    if (missing || !args.empty() || !view)
        return usage("view");
    int code = 0, secs = 5;
    if (!optionInt(view, 0, 32767, code) || !optionInt(seconds, 0, INT_MAX / 1000, secs))
        return fail("--view takes 0..32767, --seconds a whole number");

    ClientSession session;
    if (const int failed = session.open(db, user))
        return failed;
    namespace gbl_main = mrv::client::shell::gbl_main;

    mrv::client::frmVr* window = gbl_main::NewViewWindow();
    // The password of a protected view comes on standard input, never on
    // the command line.
    mrv::client::frmVr::Hooks().askPassword = [](const QString&) {
        std::string line;
        std::getline(std::cin, line);
        return QString::fromStdString(line);
    };
    // The user log of the installation is not this tool's: entries are shown.
    window->writeUserLog = [](std::int32_t id, const QString& text) {
        std::printf("event=userlog id=%d text=%s\n", id, QString(text).replace('\t', ' ').toUtf8().constData());
    };
    window->Cod = static_cast<std::int16_t>(code);
    window->SetWindowPos(0, 0, 640, 480, true);
    window->Start();
    if (window->refused())
        return fail("view " + std::to_string(code) + ": wrong access password");
    std::printf("view=%d name=%s user=%s cameras=%d cells=%d\n", code, window->viewName().toUtf8().constData(),
                mrv::login::g_UserName.toUtf8().constData(), window->camCount(), window->cellCount());
    for (const auto& cam : window->cams())
        std::printf("camera=%d name=%s\n", cam.CamId, cam.Nm.toUtf8().constData());
    std::fflush(stdout);
    if (window->camCount() == 0 || window->cellCount() == 0) {
        window->Unload();
        return fail("view " + std::to_string(code) + " shows no camera (no such view, no camera the user may " +
                    "watch, or a layout without cells)");
    }

    QPixmap grab;
    QTimer::singleShot(secs * 1000, &session.app(), [&] {
        if (shot)
            grab = window->grab();
        // Not quit(): that closes the windows before the counts are read.
        QCoreApplication::exit(0);
    });
    session.app().exec();
    int cells = 0, live = 0;
    for (int i = 0; i < window->cellCount(); ++i) {
        const int ctl = window->cells()[i].Ctl;
        const int cam = window->controlCamera(ctl);
        if (cam < 0)
            continue;
        ++cells;
        const int images = window->imagesOf(ctl);
        live += images > 0 ? 1 : 0;
        std::printf("cell.%d=%d images=%d\n", i, window->cams()[cam].CamId, images);
    }
    std::printf("cells=%d live=%d\n", cells, live);
    window->Unload();
    QCoreApplication::processEvents();
    if (shot) {
        if (!grab.save(QString::fromStdString(*shot), "PNG"))
            return fail("cannot write " + *shot);
        std::printf("shot=%s\n", shot->c_str());
    }
    return live == cells ? 0 : 1;
}

Registrar reg({"view", kUsage, "opens a view in the view window offscreen and reports its live cells", runView});

} // namespace
} // namespace mrv::tool
#endif
