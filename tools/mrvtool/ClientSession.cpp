/*
 * Prepares the process for the client's windows without a screen: a Qt application first, then the
 * shell's shared database connection and the settings read from it. The constructor creates the
 * application, so it already exists when open() runs. open() stops at the first step that fails
 * and sets the process-wide user name last, once the schema has been accepted.
 */
#include "ClientSession.h"

namespace mrv::tool {

std::unique_ptr<QApplication> offscreenApplication()
{
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps references to argc and argv, so they are static and outlive this call.
    static int argc = 1;
    static char name[] = "mrvtool";
    static char* argv[] = {name, nullptr};
    return std::make_unique<QApplication>(argc, argv);
}

} // namespace mrv::tool

#if __has_include("MorvaneCamControl/CMorvaneCamCtrl.h")
#include "Command.h"

#include "mrvclient/CameraTables.h"
#include "mrvlogin/UserState.h"
#include "shell/gbl_main.h"

#include "database/C_DBConnection.h"
#include "database/SharedDatabase.h"
#include "database/SqlConnection.h"
#include "records/UserPrivileges.h"

namespace mrv::tool {

ClientSession::ClientSession() : app_(offscreenApplication()) {}

ClientSession::~ClientSession() = default;

int ClientSession::open(const std::optional<std::string>& db, const std::optional<std::string>& user)
{
    if (user && user->empty())
        return fail("--user takes a user name");
    using namespace mrv::client::shell;
    using mrv::brennix::SharedDatabase;
    mrv::client::modVersion::SetAppVersion();
    QString message;
    const QString path = db ? QString::fromStdString(*db) : mrv::brennix::SqlConnection::defaultFile();
    if (!gbl_main::Db().ADODBConnection()->open(path, &message))
        return fail("cannot open the database " + path.toStdString() + ": " + message.toStdString());
    const int schema = SharedDatabase::detectVersion(gbl_main::Db());
    // Any difference is refused, a newer schema as well as an older one.
    if (schema != SharedDatabase::kSchemaVersion)
        return fail("the database has schema version " + std::to_string(schema) + "; update it first");
    mrv::brennix::modUserGranularity::RefreshUserGranularity(gbl_main::Db());
    // The relay address the shell reads at start: cameras sent through the
    // relay get their addresses from it, in the viewer and in views alike.
    gbl_main::ReadConnectionSettings();
    mrv::login::g_UserName = QString::fromStdString(user.value_or(mrv::brennix::modPrivileges::kRootUser));
    return 0;
}

} // namespace mrv::tool
#endif
