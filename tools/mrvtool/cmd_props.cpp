// mrvtool props: binds a camera of the database to the camera properties
// window offscreen, as the operator client does for a given user, and
// reports the tabs it shows, the model and the stream; optionally a grab of
// the window as PNG. Nothing is written to the database.
#include "Command.h"

#if __has_include("cameraprops/CameraPropertiesWindow.h") && __has_include("MorvaneCamControl/CMorvaneCamCtrl.h")
#include "ClientSession.h"
#include "cameraprops/CameraPropertiesWindow.h"
#include "mrvclient/CameraTables.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"
#include "shell/gbl_main.h"

#include "camera/C_DBCam.h"
#include "database/C_Rcd.h"
#include "database/PrmSettings.h"
#include "records/UserPrivileges.h"

#include "Quillon/C_Cam.h"

#include <QPixmap>

#include <cstdio>

namespace mrv::tool {
namespace {

constexpr const char* kUsage = "props [--db PATH] --cam CODE [--user NAME] [--png FILE]";

int runProps(Args& args)
{
    bool missing = false;
    const auto db = takeOption(args, "db", &missing);
    const auto camOption = takeOption(args, "cam", &missing);
    const auto user = takeOption(args, "user", &missing);
    const auto png = takeOption(args, "png", &missing);
    if (missing || !args.empty() || !camOption)
        return usage("props");
    int code = 0;
    if (!optionInt(camOption, 0, 32767, code))
        return fail("--cam takes a camera code 0..32767");

    ClientSession session;
    if (const int failed = session.open(db, user))
        return failed;
    namespace gbl_main = mrv::client::shell::gbl_main;
    // A name the database does not know would show the tabs of nobody.
    if (user && QString::fromStdString(*user) != QLatin1String(mrv::brennix::modPrivileges::kRootUser)) {
        mrv::brennix::C_Rcd users;
        const bool known = users.OpenRcd(mrv::brennix::Sql("select cod from sc where cod = ?")
                                             << QString::fromStdString(*user),
                                         gbl_main::Db(), 3) == 0 &&
                           !users.RECEOF();
        users.CloseRcd();
        if (!known)
            return fail("no user " + *user + " in the database");
    }
    mrv::lang::mdl_ml::LoadLanguage(gbl_main::Db());
    // Whether logins are on decides the privileges tab, as at the client's
    // start; a database that cannot say counts as off.
    mrv::login::g_UsersOn =
        mrv::brennix::GetPrmDef(gbl_main::Db(), QStringLiteral("USRS"), QStringLiteral("0")) != QLatin1String("0");

    mrv::brennix::C_DBCam record;
    record.setDBConn(&gbl_main::Db());
    if (record.LoadCamera(static_cast<std::int16_t>(code)) != 0 || record.DbCamId != code)
        return fail("camera " + std::to_string(code) + " is not in the database");
    std::unique_ptr<mrv::quillon::C_Cam> driver = mrv::client::modICCTools::NewCam(record.Brand.toUpper());
    driver->setModel(record.Model());
    driver->LoadCfgFromDb();
    mrv::client::modICCTools::SetCamFromDBCam(record, *driver);

    mrv::client::CameraPropertiesWindow window;
    window.resize(560, 420);
    window.setCam(driver.get());
    window.show();
    window.setDBCam(&record);
    QCoreApplication::processEvents();

    std::printf("camera=%d name=%s user=%s\n", code, record.Nm.toUtf8().constData(),
                mrv::login::g_UserName.toUtf8().constData());
    std::printf("tabs=%s\n", window.tabKeys().join(QLatin1Char(',')).toUtf8().constData());
    std::printf("brand=%s\n", record.Brand.toUtf8().constData());
    std::printf("model=%s\n", record.Model().toUtf8().constData());
    std::printf("stream=%d %s\n", record.stream,
                mrv::client::modStreamTypes::StreamTypeName(record.stream & 0x0F).toUtf8().constData());
    if (png) {
        if (!window.grab().save(QString::fromStdString(*png), "PNG"))
            return fail("cannot write " + *png);
        std::printf("png=%s\n", png->c_str());
    }
    return 0;
}

Registrar reg({"props", kUsage, "shows which tabs the camera properties window gives a camera and user", runProps});

} // namespace
} // namespace mrv::tool
#endif
