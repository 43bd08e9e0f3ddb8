#include "shell/gbl_main.h"

#include "shell/frmMain.h"
#include "camerapages/CameraPages.h"
#include "settings/frmgrabaciones.h"
#include "devices/DevicePages.h"
#include "mrvwindows/StartKit.h"
#include "mrvwindows/frmSkinAux.h"
#include "shell/frmSplash.h"
#include "shell/modBlockWindowsUI.h"

#include "liveviewer/ViewerStream.h"
#include "mrvclient/CameraTables.h"
#include "mrvclient/SckWndMdl.h"
#include "mrvclient/gbl_funcs.h"
#include "mrvclient/modDragDrop.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/FrmLogin.h"
#include "mrvlogin/LoginHandOff.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmPassword.h"
#include "mrvuserlog/UserLogWriter.h"
#include "usrlog/frmUsrLog.h"

#include "app/C_App.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/SqlConnection.h"
#include "database/PrmSettings.h"
#include "files/C_File.h"
#include "files/C_FileSystem.h"
#include "security/LoginPassword.h"
#include "recording/TimeHelpers.h"
#include "records/UserPrivileges.h"

#include "mrv/devprops/DevicePropertiesFactory.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/IniFile.h"
#include "mrv/platform/InstallationFolder.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMdiArea>
#include <QMessageBox>
#include <QProcess>
#include <QSqlDatabase>
#include <QTextStream>

#include <unistd.h>

#include <cstdio>

namespace mrv::client::shell {

namespace gbl_main {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;

struct Globals {
    StartState state;
    UserSteps steps = DefaultUserSteps();
    mrv::brennix::C_DBConnection db;
    std::unique_ptr<mrv::brennix::C_App> app;
    std::unique_ptr<mrv::brennix::C_FileSystem> fileSystem;
    std::unique_ptr<mrv::brennix::C_File> file;
    WindowCollection<frmCamViewerb> camViewers;
    WindowCollection<frmDevViewer> devViewers;
    WindowCollection<frmVr> viewWindows;
    WindowCollection<frmGrpMain> salvoWindows;
    WindowCollection<frmMaps> mapWindows;
    QPointer<frmCamViewerb> popup;
    QPointer<frmMain> mainWindow;
    mrv::controls::MRVJoystickControl* joystick = nullptr;
    std::int32_t joystickNumber = 0;
    bool joystickInUse = false;
    bool ended = false;
};

Globals& g()
{
    static Globals* globals = new Globals; // outlives every window
    return *globals;
}

QString installPath(const char* windowsPath)
{
    return QString::fromStdString(mrv::platform::InstallationFolder::path(windowsPath).string());
}

void reportError(const QString& text)
{
    std::fprintf(stderr, "caldrix: %s\n", text.toLocal8Bit().constData());
    mrv::login::MsgError(nullptr, QStringLiteral("Caldrix"), text);
}

void writeUserLog(std::int32_t id, const QString& text)
{
    if (g().steps.writeUserLog)
        g().steps.writeUserLog(id, text);
}

// The client among the suite's desktop programs (its instance and channel
// names, its id in run/apps).
void identify()
{
    if (mrv::windows::StartKit::programName().isEmpty())
        mrv::windows::StartKit::setProgram(QStringLiteral("caldrix"), 1);
    mrv::windows::StartKit::setBoxTitle([] { return QStringLiteral("Caldrix"); });
}

int failureEnd(const QString& pendingError)
{
    mrv::lang::mdl_ml::FreeLanguage();
    if (!pendingError.isEmpty())
        reportError(pendingError);
    EndProgram();
    return 1;
}

} // namespace

UserSteps DefaultUserSteps()
{
    UserSteps steps;
    steps.loginAtStart = [](QWidget* parent) { return mrv::login::LoginAtStart(Db(), parent); };
    steps.askPassword = [](QWidget* parent, const QString& message) {
        mrv::login::frmPassword prompt(parent);
        prompt.setMsg(message);
        prompt.exec();
        return prompt.Password();
    };
    steps.rootPasswordAccepted = [](const QString& typed) {
        // Root without a stored password is refused.
        const auto r = mrv::brennix::LoginPassword::CheckLogin(Db(), QStringLiteral("root"), typed);
        return r.accepted || r.expired;
    };
    steps.openUserLog = [] {
        auto& log = mrv::userlog::gbl_funcs::UserLog();
        log.setSource(mrv::lang::mdl_ml::GetText(150));
        QString error;
        if (mrv::userlog::gbl_funcs::OpenUserLog(&error) == 0)
            return std::int16_t(0);
        reportError(mrv::lang::mdl_ml::GetTextOrEnglish(20016).replace(QLatin1String("%1"), error));
        return std::int16_t(-1);
    };
    steps.writeUserLog = [](std::int32_t id, const QString& text) {
        mrv::userlog::gbl_funcs::WriteUserLog(id, text);
    };
    steps.closeUserLog = [] { mrv::userlog::gbl_funcs::CloseUserLog(); };
    steps.startForUser = [](QProcess& process) {
        return mrv::login::LoginHandOff::Start(process, process.program(),
                                                {mrv::login::LoginHandOff::LoginItem(mrv::login::g_UserName)},
                                                {mrv::login::g_UserPassword},
                                                mrv::windows::StartKit::ProgramFolder());
    };
    steps.showUserLog = [](QWidget* parent) {
        auto* viewer = new mrv::usrlog::frmUsrLog(Db(), parent);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setWindowFlag(Qt::Window);
        viewer->show();
    };
    return steps;
}

StartState& State() { return g().state; }
UserSteps& Steps() { return g().steps; }
mrv::brennix::C_DBConnection& Db() { return g().db; }
WindowCollection<frmCamViewerb>& CamViewers() { return g().camViewers; }
WindowCollection<frmDevViewer>& DevViewers() { return g().devViewers; }
WindowCollection<frmVr>& ViewWindows() { return g().viewWindows; }
WindowCollection<frmGrpMain>& SalvoWindows() { return g().salvoWindows; }
WindowCollection<frmMaps>& MapWindows() { return g().mapWindows; }
frmMain* MainWindow() { return g().mainWindow; }
void setMainWindow(frmMain* window) { g().mainWindow = window; }
mrv::controls::MRVJoystickControl* Joystick() { return g().joystick; }
void setJoystick(mrv::controls::MRVJoystickControl* joystick)
{
    // Open viewers steer the new control (or none once it is gone).
    g().joystick = joystick;
    for (frmCamViewerb* v : g().camViewers.Windows())
        v->setJoystick(joystick);
    if (g().popup)
        g().popup->setJoystick(joystick);
}
std::int32_t& JoystickNumber() { return g().joystickNumber; }
bool& JoystickInUse() { return g().joystickInUse; }
// The camera manager reads and changes it while it lives.
QString& ViewMode() { return mrv::client::cammng::g_ViewMode; }
frmCamViewerb* PopupViewer() { return g().popup; }

int Main(const QStringList& arguments)
{
    auto& st = g().state;
    QString pending;
    identify();
    try {
        mrv::client::modDragDrop::RegisterDragFormats();
        st.configFile = installPath("\\config.ini");
        mrv::windows::StartKit::LoadSkin();
        const QString commandLine = arguments.mid(1).join(QLatin1Char('$'));
        ReadCommandLine(commandLine);
        st.camManagerTexts = QStringList{QString()};
        mrv::client::modWinSockets::StartWinsock();
        if (!ClaimSingleInstance(commandLine))
            return 0;
        mrv::client::gbl_funcs::GetComctlVersion();
        st.windowAnimation = true;
        st.databasePath = GetDatabasePath();
        if (OpenDatabase() != 0)
            return failureEnd({});
        ReadConnectionSettings();
        g().db.setRemote(false);
        g().db.setRemoteHost(QString());
        g().db.setRemotePort(900);
        g().db.setRemotePassword(QString());
        mrv::client::modVersion::SetAppVersion();
        mrv::brennix::modUTC::LoadUTCFlag();
        mrv::brennix::modRecTextInFile::LoadRecTextInFileFlag();
        mrv::brennix::modUserGranularity::ReadUserGranularity();
        if (mrv::lang::mdl_ml::LoadLanguageShowingError(g().db, QStringLiteral("Caldrix")) != 0)
            return failureEnd({});
        g().app = std::make_unique<mrv::brennix::C_App>();
        g().fileSystem = std::make_unique<mrv::brennix::C_FileSystem>();
        g().file = std::make_unique<mrv::brennix::C_File>();
        for (mrv::brennix::RemoteChannel* c : std::initializer_list<mrv::brennix::RemoteChannel*>{
                 g().app.get(), g().fileSystem.get(), g().file.get()}) {
            c->setRemote(false);
            c->setRemoteHost(QString());
            c->setRemotePort(900);
            c->setRemotePassword(QString());
        }
        st.usrsConf = mrv::brennix::GetPrmRcd(g().db, QStringLiteral("USRSCONF"), QStringLiteral("0#3"));
        st.listBackground = QStringLiteral("app00.dat");
        mrv::windows::StartKit::RegisterApp();
        frmSplash::ShowSplash();
        st.kiosk = modBlockWindowsUI::IsTaskMgrDisabled();
        if (st.kiosk) {
            modBlockWindowsUI::LockDesktop();
        } else {
            modBlockWindowsUI::UnlockDesktop();
            modBlockWindowsUI::InstallKeyboardHook();
        }
        if (st.loginFlag && g().steps.openUserLog && g().steps.openUserLog() != 0)
            return failureEnd({});
        return -1;
    } catch (const mrv::platform::ComError& e) {
        pending = QString::fromStdString(e.description());
    } catch (const std::exception& e) {
        pending = QString::fromLocal8Bit(e.what());
    }
    return failureEnd(pending);
}

void ReadConnectionSettings()
{
    g().state.relayAddress = mrv::brennix::GetPrmDef(g().db, QStringLiteral("DISPATCHER"), QString());
    // The client works on the local installation: remote mode off, the
    // relay's default ports; the viewers build their addresses from these.
    mrv::client::ViewerStream::setRemote(mrv::client::ViewerStream::Remote{});
    mrv::client::ViewerStream::setRelayAddress(g().state.relayAddress);
    mrv::client::camerapages::Install();
    mrv::client::settings::InstallRecordingsPage(g().db);
}

void ReadCommandLine(const QString& commandLine)
{
    for (const auto& item : mrv::windows::StartKit::Items(commandLine)) {
        if (item.name == QLatin1String("OPEN")) {
            bool ok = false;
            item.field(1).trimmed().toDouble(&ok);
            if (!ok)
                // The command line is read before any texts are loaded: the
                // text comes from the built-in English then.
                throw mrv::platform::ComError(13, mrv::lang::mdl_ml::GetTextOrEnglish(20017).toStdString());
        }
        // LOGIN, OPEN and -NP are accepted and take no action here; other
        // names are ignored as well.
    }
}

QString GetDatabasePath() { return mrv::brennix::SqlConnection::programFile(); }

std::int16_t OpenDatabase()
{
    // Device records read their models' numbering from the device-model library.
    mrv::devprops::InstallDevicePropertiesFactory();
    mrv::client::devices::Install(g().db);
    QString path = g().state.databasePath;
    for (int i = 0; i < 2 && path.endsWith(QChar(0)); ++i)
        path.chop(1);
    QString error;
    auto conn = g().db.ADODBConnection();
    if (path.isEmpty() || !QFileInfo(path).isFile() || !conn->open(path, &error)) {
        if (error.isEmpty())
            error = path.isEmpty() ? mrv::lang::mdl_ml::GetTextOrEnglish(20018)
                                   : mrv::lang::mdl_ml::GetTextOrEnglish(20019).replace(QLatin1String("%1"), path);
        reportError(error + QStringLiteral(" 3709"));
        return -1;
    }
    // A database that says nothing about logins is not taken as one without
    // them; nothing is written into it.
    if (!mrv::windows::StartKit::LoadLoginSetting(g().db, QStringLiteral("Caldrix"), reportError)) {
        conn->close();
        return -1;
    }
    g().state.loginFlag = mrv::login::g_UsersOn;
    return 0;
}

bool ClaimSingleInstance(const QString& commandLine)
{
    if (commandLine.contains(QLatin1String("-np"), Qt::CaseInsensitive))
        return true;
    identify();
    return mrv::windows::StartKit::ClaimInstance();
}

void ReleaseSingleInstance() { mrv::windows::StartKit::ReleaseInstance(); }

// ---------------------------------------------------------------------------
// Window collections.

namespace {
// A viewer about to take the joystick: every other viewer lets go of it.
void releaseViewersJoystick()
{
    if (frmMain* main = MainWindow())
        main->ReleaseJoystick();
}
} // namespace

std::int16_t ShowCamViewer(std::int16_t camId, std::uint8_t mode, std::uint8_t res, bool keepSize,
                           std::int16_t /*icon*/, std::int16_t /*reserved*/, bool show, std::int16_t profile)
{
    auto* viewer = new frmCamViewerb(g().joystick);
    viewer->setDBConn(&g().db);
    viewer->releaseMainJoystick = releaseViewersJoystick;
    if (profile != -1)
        viewer->setCxProfile(profile);
    if (viewer->ShowCamera(camId, mode, res, 0) < 0) {
        viewer->deleteLater();
        return -1;
    }
    if (!keepSize)
        viewer->CropWnd();
    viewer->onClosed = [](std::int32_t h) { RemoveCamViewer(h); };
    g().camViewers.Add(viewer);
    const auto count = static_cast<std::int16_t>(g().camViewers.Count());
    if (show)
        viewer->Show();
    return count;
}

std::int16_t ShowDevViewer(std::int16_t devId, std::int16_t /*reserved*/, bool show)
{
    auto* viewer = new frmDevViewer;
    viewer->setDBConn(&g().db);
    if (viewer->ShowDevice(devId) < 0) {
        viewer->deleteLater();
        return -1;
    }
    viewer->onClosed = [](std::int32_t h) { RemoveDevViewer(h); };
    g().devViewers.Add(viewer);
    viewer->CropWnd();
    const auto count = static_cast<std::int16_t>(g().devViewers.Count());
    if (show)
        viewer->Show();
    return count;
}

std::int16_t RemoveCamViewer(std::int32_t hwnd)
{
    g().camViewers.Remove(hwnd);
    return 0;
}
std::int16_t RemoveDevViewer(std::int32_t hwnd)
{
    g().devViewers.Remove(hwnd);
    return 0;
}
std::int16_t RemoveViewWindow(std::int32_t hwnd)
{
    g().viewWindows.Remove(hwnd);
    return 0;
}
std::int16_t RemoveSalvoWindow(std::int32_t hwnd)
{
    g().salvoWindows.Remove(hwnd);
    return 0;
}
std::int16_t RemoveMapWindow(std::int32_t hwnd)
{
    g().mapWindows.Remove(hwnd);
    return 0;
}

namespace {
// A new window of a kind that is tracked under its handle as decimal text.
template <typename Window>
Window* newTracked(WindowCollection<Window>& collection, std::int16_t (*remover)(std::int32_t))
{
    auto* w = new Window;
    w->onClosed = [remover](std::int32_t h) { remover(h); };
    collection.Add(w, QString::number(w->hwnd()));
    return w;
}
} // namespace

namespace {
// What the view windows (and the salvo windows' views) use of the shell.
void wireViewWindows()
{
    ViewWindowHooks& hooks = frmVr::Hooks();
    if (hooks.connection)
        return;
    hooks.connection = [] { return &Db(); };
    hooks.askPassword = [](const QString& name) {
        return Steps().askPassword ? Steps().askPassword(nullptr, name) : QString();
    };
    hooks.showPopupCamViewer = &ShowPopupCamViewer;
    hooks.showCamViewer = [](std::int16_t camera) -> ShellWindow* {
        if (ShowCamViewer(camera, 255, 255, false, 0, 0, false, -1) < 0)
            return nullptr;
        return CamViewers().Last();
    };
}
} // namespace

frmVr* NewViewWindow()
{
    wireViewWindows();
    return newTracked(g().viewWindows, &RemoveViewWindow);
}
frmGrpMain* NewSalvoWindow()
{
    wireViewWindows();
    return newTracked(g().salvoWindows, &RemoveSalvoWindow);
}
namespace {
// What the map windows open and ask through the shell.
void wireMapWindows()
{
    MapWindowHooks& hooks = frmMaps::Hooks();
    if (hooks.connection)
        return;
    hooks.connection = [] { return &Db(); };
    hooks.askPassword = [](const QString& name, QWidget* over) {
        return Steps().askPassword ? Steps().askPassword(over ? over : MainWindow(), name) : QString();
    };
    hooks.showPopupCamViewer = &ShowPopupCamViewer;
    hooks.showCamViewer = [](std::int16_t camera) -> ShellWindow* {
        if (ShowCamViewer(camera, 255, 255, false, 0, 0, false, -1) < 0)
            return nullptr;
        return CamViewers().Last();
    };
    hooks.showDevViewer = [](std::int16_t device) -> ShellWindow* {
        if (ShowDevViewer(device, 0, false) < 0)
            return nullptr;
        return DevViewers().Last();
    };
    hooks.openView = [](std::int16_t code) -> ShellWindow* {
        frmVr* view = NewViewWindow();
        view->Cod = code;
        view->Start();
        return view;
    };
    hooks.openSalvo = [](std::int16_t code) -> ShellWindow* {
        frmGrpMain* salvo = NewSalvoWindow();
        salvo->CodGrp = code;
        return salvo;
    };
    hooks.newMapWindow = [] { return NewMapWindow(); };
    hooks.owner = []() -> QWidget* { return MainWindow(); };
    hooks.animatedWindows = [] { return State().windowAnimation; };
}
} // namespace

frmMaps* NewMapWindow()
{
    wireMapWindows();
    return newTracked(g().mapWindows, &RemoveMapWindow);
}

std::int16_t ShowPopupCamViewer(std::int16_t camId, std::uint8_t kind)
{
    try {
        const auto ini = [](const char* key) {
            return QString::fromStdString(mrv::platform::IniFile::getProfileString(
                                              g().state.configFile.toStdString(), "general", key, ""))
                .remove(QChar(0))
                .trimmed();
        };
        const QString wnd = ini("vrcamwnd");
        const QString conf = ini("vrcamconf");
        if (wnd.isEmpty() || conf.isEmpty() || conf.split(QLatin1Char('#')).value(kind) != QLatin1String("1"))
            return -1;
        bool fresh = false;
        if (!g().popup) {
            ClosePopupCamViewers();
            fresh = true;
        } else if (!g().popup->isVisible()) {
            ClosePopupCamViewers();
            fresh = true;
        } else {
            g().popup->NoResize = true;
        }
        if (fresh) {
            g().popup = new frmCamViewerb(g().joystick);
            g().popup->setDBConn(&g().db);
            g().popup->releaseMainJoystick = releaseViewersJoystick;
            g().popup->setProperty("VRCAMVIEWER", 1);
            g().popup->setChkTopSt(false); // placed in screen pixels
        }
        frmCamViewerb* viewer = g().popup;
        if (viewer->ShowCamera(camId, 255, 255, 0) < 0) {
            viewer->deleteLater();
            g().popup = nullptr;
            return -1;
        }
        if (fresh) {
            const QStringList f = wnd.split(QLatin1Char('#'));
            viewer->SetWindowPos(f.value(1).toInt(), f.value(2).toInt(), f.value(3).toInt(), f.value(4).toInt(), true);
            if (f.value(5) == QLatin1String("1"))
                viewer->SetFullScreen(true);
            viewer->Show();
        } else {
            viewer->NoResize = false;
        }
        viewer->OldParent = 0;
        viewer->BringToTop();
        return 0;
    } catch (const std::exception&) {
        return -1;
    }
}

void ClosePopupCamViewers()
{
    // Only this process's own pop-up viewer: another client's windows are
    // not this one's to close.
    if (g().popup) {
        frmCamViewerb* viewer = g().popup;
        g().popup = nullptr;
        viewer->Unload();
    }
}

// ---------------------------------------------------------------------------
// The end procedure.

namespace {

QString cameraFlags(frmCamViewerb* v)
{
    return QStringLiteral("%1#%2#%3#%4")
        .arg(v->Resolution)
        .arg(v->StreamType)
        .arg(v->FullScreen() ? 1 : 0)
        .arg(v->picJoyVisible() ? 1 : 0);
}

void saveRow(const QString& user, int kind, ShellWindow* w, std::int32_t prm, const QVariant& flags, bool useOld)
{
    QRect r = useOld && w->FullScreen() ? QRect(w->OldLeft, w->OldTop, w->OldRight - w->OldLeft,
                                                w->OldBottom - w->OldTop)
                                        : w->outerRect();
    // The camera manager is always kept relative to the area, as not docked.
    const bool docked = kind != 10 && w->ChkTopSt();
    if ((docked || kind == 10) && ShellWindow::dockArea())
        r.moveTopLeft(ShellWindow::dockArea()->viewport()->mapFromGlobal(r.topLeft()));
    g().db.Execute(Sql("insert into desk (uid,tpe,l,t,w,h,prm,chld,flags) values (?,?,?,?,?,?,?,?,?)")
                   << user << kind << r.left() << r.top() << r.width() << r.height() << prm
                   << (docked ? 1 : 0) << flags);
}

template <typename Window, typename RowOf>
void saveAndClose(WindowCollection<Window>& collection, RowOf rowOf)
{
    const int count = collection.Count();
    for (int i = 0; i < count; ++i) {
        Window* w = collection.Item(1);
        if (!w)
            break;
        rowOf(w);
        collection.Remove(w->hwnd());
        w->Unload();
    }
}

void upsertPrm(const QString& name, const QString& value)
{
    std::int32_t rows = 0;
    if (g().db.Execute(Sql("update prms set val=? where nm=?") << value << name, &rows) == 0 && rows == 0)
        g().db.Execute(Sql("insert into prms (nm,val) values (?,?)") << name << value);
}

} // namespace

void EndProgram()
{
    Globals& s = g();
    if (s.ended)
        return;
    s.ended = true;
    if (s.state.kiosk)
        modBlockWindowsUI::UnlockDesktop();
    else
        modBlockWindowsUI::RemoveKeyboardHook();
    const bool open = s.db.state() != 0;
    if (open)
        s.db.Execute("delete from prms where nm='APP'");
    const QString user = mrv::login::g_UserName;
    if (s.state.mainWindowLoaded && open) {
        // The user's desktop is replaced as a whole or not at all.
        QSqlDatabase database = s.db.ADODBConnection()->database();
        const bool transaction = database.transaction();
        s.db.Execute(Sql("delete from desk where uid=?") << user);
        saveAndClose(s.camViewers, [&](frmCamViewerb* v) { saveRow(user, 0, v, v->Cod, cameraFlags(v), true); });
        saveAndClose(s.devViewers, [&](frmDevViewer* v) { saveRow(user, 4, v, v->Cod, QVariant(QMetaType::fromType<QString>()), false); });
        const auto fullFlag = [](ShellWindow* w) { return QVariant(QString::number(w->FullScreen() ? 1 : 0)); };
        saveAndClose(s.viewWindows, [&](frmVr* v) { saveRow(user, 1, v, v->Cod, fullFlag(v), true); });
        saveAndClose(s.salvoWindows, [&](frmGrpMain* v) { saveRow(user, 2, v, v->CodGrp, fullFlag(v), true); });
        saveAndClose(s.mapWindows, [&](frmMaps* v) { saveRow(user, 3, v, v->Cod, fullFlag(v), true); });
        if (s.mainWindow && !user.isEmpty()) {
            ShellWindow* manager = s.mainWindow->m_FrmCamManager;
            if (manager && manager->frameWindow()->isVisible())
                saveRow(user, 10, manager, 0, QVariant(QMetaType::fromType<QString>()), false);
        }
        if (transaction && !database.commit())
            database.rollback();
    }
    writeUserLog(1077, QString());
    if (s.state.mainWindowLoaded && open) {
        upsertPrm(QStringLiteral("vwmode"), ViewMode());
        upsertPrm(QStringLiteral("joy"), s.joystickInUse ? QString::number(s.joystickNumber) : QStringLiteral("0"));
    }
    if (open)
        s.db.CloseDB();
    if (s.steps.closeUserLog)
        s.steps.closeUserLog();
    mrv::client::modWinSockets::EndWinsock();
    mrv::windows::frmSkinAux::Unload();
    ClosePopupCamViewers();
    // The raise channel's socket goes now: the window it follows may be
    // deleted only after the event loop has stopped, or never.
    mrv::windows::StartKit::StopServingRaise();
    mrv::windows::StartKit::UnregisterApp();
    ReleaseSingleInstance();
}

void ResetForTests()
{
    Globals& s = g();
    for (auto* w : s.camViewers.Windows())
        delete w;
    for (auto* w : s.devViewers.Windows())
        delete w;
    for (auto* w : s.viewWindows.Windows())
        delete w;
    for (auto* w : s.salvoWindows.Windows())
        delete w;
    for (auto* w : s.mapWindows.Windows())
        delete w;
    delete s.popup.data();
    s.db.CloseDB();
    s.state = StartState{};
    s.steps = DefaultUserSteps();
    s.ended = false;
    ViewMode().clear();
    mrv::client::cammng::ForgetUnlocked();
    mrv::client::cammng::g_NoDeviceTable = false;
    s.joystickNumber = 0;
    s.joystickInUse = false;
    mrv::windows::StartKit::ResetForTests();
    s.app.reset();
    s.fileSystem.reset();
    s.file.reset();
    ReleaseSingleInstance();
}

} // namespace gbl_main
} // namespace mrv::client::shell
