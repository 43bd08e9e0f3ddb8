#include "kestraniui/mdl_main.h"

#include "kestraniui/frmmain.h"

#include "kestrani/DeviceTransfer.h"

#include "camera/C_DBIODevice.h"
#include "database/C_DBConnection.h"
#include "database/SqlConnection.h"
#include "mrvclient/CameraTables.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/FrmLogin.h"
#include "mrvlogin/LoginHandOff.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvwindows/StartKit.h"
#include "mrvwindows/frmSkinAux.h"

#include "mrv/devprops/DevicePropertiesFactory.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QSqlQuery>

#include <memory>

namespace mrv::kestrani::mdl_main {
namespace {

namespace kit = mrv::windows::StartKit;

struct Globals {
    StartUpState state;
    mrv::brennix::C_DBConnection db;
    std::unique_ptr<mrv::brennix::C_DBIODevice> device = std::make_unique<mrv::brennix::C_DBIODevice>();
    std::unique_ptr<AlarmAppModel> model = std::make_unique<AlarmAppModel>();
    frmmain* window = nullptr;
    QString languageCode;
    FileChooser chooser;
    bool exited = false;
};

// Never destroyed: the database connection must not outlive Qt's own
// statics at exit.
Globals& g()
{
    static Globals* globals = new Globals;
    return *globals;
}

constexpr const char* kTitle = "Net-ZEMB Manager";

void report(const QString& text)
{
    std::fprintf(stderr, "kestrani: %s\n", text.toLocal8Bit().constData());
}

// The system's file dialog, with the manager's own question before a file
// is overwritten.
QString dialogChooser(bool forOpen, const QString& initialName)
{
    const QString filter = QStringLiteral("PMA (*.pma);;") + Text(839) + QStringLiteral(" (*)");
    QWidget* parent = g().window;
    if (forOpen)
        return QFileDialog::getOpenFileName(parent, QString(), initialName, filter);
    for (;;) {
        const QString name = QFileDialog::getSaveFileName(parent, QString(), initialName, filter, nullptr,
                                                          QFileDialog::DontConfirmOverwrite);
        if (name.isEmpty() || !QFileInfo(name).isFile())
            return name;
        const auto answer = mrv::login::messageBoxes().show(
            parent, QMessageBox::Question, QLatin1String(kTitle),
            Text(821) + QLatin1Char(' ') + name + QStringLiteral(" ?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        if (answer == QMessageBox::Yes)
            return name;
        if (answer == QMessageBox::Cancel)
            return QString();
    }
}

} // namespace

StartUpState& State() { return g().state; }
mrv::brennix::C_DBConnection& Db() { return g().db; }
mrv::brennix::C_DBIODevice& Device() { return *g().device; }
AlarmAppModel& Model() { return *g().model; }
frmmain* MainWindow() { return g().window; }
QString LanguageCode() { return g().languageCode; }

bool MayChangeDevice()
{
    return mrv::brennix::UserPrivileges::Holds(g().device->UserPrivCll(), mrv::login::g_UserName,
                                               kChangeDeviceRight);
}

void setFileChooser(FileChooser chooser) { g().chooser = std::move(chooser); }

QString ChooseFile(bool forOpen, const QString& initialName)
{
    return g().chooser ? g().chooser(forOpen, initialName) : dialogChooser(forOpen, initialName);
}

std::int16_t LoadLanguage()
{
    QString reason;
    if (mrv::lang::LoadCatalogue(g().db, mrv::lang::Catalogue::DeviceManager, &reason) == 0) {
        QSqlQuery q(g().db.ADODBConnection()->database());
        if (q.exec(QStringLiteral("select [value] from lng where actv=1")) && q.next()) {
            static const std::pair<int, const char*> kCodes[] = {{270, "sp"}, {271, "en"}, {352, "it"}, {389, "pt"}};
            for (const auto& [value, code] : kCodes)
                if (q.value(0).toInt() == value)
                    g().languageCode = QLatin1String(code);
        }
        return 0;
    }
    report(QLatin1String(mrv::lang::kLanguageError) + QLatin1Char(' ') + reason);
    mrv::login::messageBoxes().show(nullptr, QMessageBox::Critical, QLatin1String(kTitle),
                                    QLatin1String(mrv::lang::kLanguageError) + QLatin1Char('\n') +
                                        mrv::lang::LanguageErrorDetail(reason),
                                    QMessageBox::Ok);
    return -1;
}

int Main(const QStringList& arguments, std::FILE* input)
{
    g().exited = false;
    // The device record's properties answer with its model's numbering.
    mrv::devprops::InstallDevicePropertiesFactory();
    if (mrv::windows::StartKit::programName().isEmpty())
        mrv::windows::StartKit::setProgram(QStringLiteral("kestrani"), kAppId);
    mrv::windows::StartKit::setBoxTitle([] { return QLatin1String(kTitle); });
    QStringList items = SplitCommandLine(kit::CommandItems(arguments, input, report).join(QLatin1Char('$')));
    QString error;
    if (!ParseCommandLine(items, g().state, &error)) {
        report(error);
        return kit::Ended(kExitFailed, ExitApp);
    }
    // The passwords handed on standard input, in the places their
    // references held.
    g().state.RemotePassword = mrv::login::LoginHandOff::HandedPassword(g().state.RemotePassword);
    g().state.LoginPassword = mrv::login::LoginHandOff::HandedPassword(g().state.LoginPassword);
    if (!kit::OpenDatabase(g().db, mrv::brennix::SqlConnection::defaultFile(), report))
        return kit::Ended(kExitFailed, ExitApp);
    kit::LoadSkin();
    if (!kit::LoadLoginSetting(g().db, QLatin1String(kTitle), report))
        return kit::Ended(kExitFailed, ExitApp);
    if (!kit::SignIn(false, report, [] {
            return mrv::login::LoginWithItem(g().db, g().state.HasLogin, g().state.LoginUser, g().state.LoginPassword);
        }))
        return kit::Ended(kExitFailed, ExitApp);

    g().db.setRemote(g().state.RemoteMode);
    g().db.setRemoteHost(g().state.RemoteHost);
    g().db.setRemotePort(g().state.RemotePort);
    g().db.setRemotePassword(g().state.RemotePassword);
    if (g().state.RemoteMode)
        mrv::client::modVersion::ProbeRemoteVersion(g().db);
    else
        mrv::client::modVersion::SetAppVersion();

    g().window = new frmmain;
    QObject::connect(g().window, &QObject::destroyed, [] { g().window = nullptr; });
    g().window->setAttribute(Qt::WA_DeleteOnClose);
    if (!g().window->Load()) {
        const bool refused = g().window->Refused();
        delete g().window;
        return kit::Ended(refused ? kExitDone : kExitFailed, ExitApp);
    }
    mrv::windows::StartKit::RegisterApp();
    return kRunning;
}

void ExitApp()
{
    if (!mrv::windows::StartKit::FirstTime(g().exited))
        return;
    mrv::windows::StartKit::ReleaseStart(g().db);
}

void ResetForTests()
{
    Globals& gl = g();
    delete gl.window;
    gl.window = nullptr;
    gl.state = StartUpState{};
    gl.device = std::make_unique<mrv::brennix::C_DBIODevice>();
    gl.model = std::make_unique<AlarmAppModel>();
    gl.languageCode.clear();
    if (gl.db.state() != 0)
        gl.db.CloseDB();
    gl.db.setRemote(false);
    gl.exited = false;
    mrv::windows::StartKit::UnregisterApp();
}

} // namespace mrv::kestrani::mdl_main
