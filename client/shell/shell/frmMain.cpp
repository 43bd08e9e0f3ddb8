// The client's main window in one file: its toolbar and the commands behind
// each key, the desktop it restores and tiles, and the joystick keys it
// takes all act on the same window collections and child windows of the
// program (gbl_main), so they are read together. The mode window
// (frmModoFunc), the splash (frmSplash) and the start (gbl_main) are apart.
#include "shell/frmMain.h"

#include "shell/frmModoFunc.h"
#include "mrvwindows/StartKit.h"
#include "mrvwindows/WindowLoop.h"
#include "mrvwindows/FrmAbout.h"
#include "shell/gbl_main.h"
#include "settings/frmConfig.h"
#include "settings/FolderHandheld.h"
#include "settings/frmPDASync.h"
#include "mrv/platform/Registry.h"
#include "liveviewer/ViewerStream.h"
#include "views/frmNewGrp.h"
#include "cameraprops/FrmNewCam.h"
#include "cameraprops/FrmNewVirtualCam.h"
#include "devices/frmNewZEMB.h"
#include "views/frmcamgrpprops.h"
#include "mrvclient/modJoystick.h"

#include "mrvclient/mdl_ResJPG.h"
#include "mrvwindows/IconTable.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "database/PrmSettings.h"

#include "MRVJoystickControl/MRVJoystickControl.h"


#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

#include <signal.h>
#include <unistd.h>

#include <cmath>

namespace mrv::client::shell {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

namespace {

// Writes a line to the user log under id 5068. The step is optional; without it the commands run
// unlogged.
void log5068(const QString& text)
{
    if (gbl_main::Steps().writeUserLog)
        gbl_main::Steps().writeUserLog(5068, text);
}

// Reads a database value as text and drops any fraction, so "12.7" gives 12. Empty text, other
// text and values outside the 32-bit range throw; RestoreDesktop() relies on that to stop at a row
// it cannot read.
int toInt(const QVariant& v)
{
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok || d < -2147483648.0 || d > 2147483647.0)
        throw std::runtime_error("not a number");
    return static_cast<int>(d);
}

// Rounds halves to the even neighbour.
int roundEven(double v) { return static_cast<int>(std::nearbyint(v)); }

} // namespace

frmMain::frmMain(QWidget* parent)
    : QMainWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    // Registered before load() runs, so code that asks gbl_main for the main window during loading
    // already finds this one.
    gbl_main::setMainWindow(this);
    tlbMain = addToolBar(QStringLiteral("tlbMain"));
    tlbMain->setObjectName(QStringLiteral("tlbMain"));
    tlbMain->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    tlbMain->setIconSize(QSize(24, 24));
    tlbMain->setMovable(false);
    // The captions start as text numbers, the same ones GetText() takes for the log lines (386 for
    // closeall, 180 for about). The key, not the caption, decides what a button does.
    for (auto [key, caption] : {std::pair{"cams", "176"}, std::pair{"sort", "177"}, std::pair{"closeall", "386"},
                                std::pair{"recs", "110"}, std::pair{"sched", "178"}, std::pair{"config", "181"},
                                std::pair{"maps", "502"}, std::pair{"about", "180"}})
        addButton(QString::fromLatin1(key), QString::fromLatin1(caption));
    mdiClient = new QMdiArea(this);
    mdiClient->setBackground(Qt::black);
    setCentralWidget(mdiClient);
    // Must come before load(): a ShellWindow docks itself in its constructor only if the area is
    // known by then.
    ShellWindow::setDockArea(mdiClient);
    // A child of the viewport, like the sub-windows, so that it can lie beneath them as the
    // desktop's background.
    Picture1 = new QWidget(mdiClient->viewport());
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);
    QPalette black = Picture1->palette();
    black.setColor(QPalette::Window, Qt::black);
    Picture1->setPalette(black);
    Image1 = new QLabel(Picture1);
    Image2 = new QLabel(Picture1);
    // The background pictures are not in a layout; eventFilter() places them again when the
    // viewport changes size.
    mdiClient->viewport()->installEventFilter(this);
    // The timer is only prepared here. load() starts it when a reminder is due, and showReminder()
    // stops it at the first tick.
    TmrMsg.setInterval(500);
    connect(&TmrMsg, &QTimer::timeout, this, &frmMain::showReminder);
    // The user's other programs bring this window back through its channel,
    // open before the window shows itself as running (settings row APP).
    if (mrv::windows::StartKit::HoldsInstance())
        mrv::windows::StartKit::ServeRaise(this);
    load();
}

frmMain::~frmMain()
{
    // Cleared only if still this window, so a main window registered since then is not lost. The
    // same holds for the dock area below.
    if (gbl_main::MainWindow() == this)
        gbl_main::setMainWindow(nullptr);
    // The joystick control is a child of this window and goes with it, so the shared pointer must
    // not outlive it.
    gbl_main::setJoystick(nullptr);
    if (ShellWindow::dockArea() == mdiClient)
        ShellWindow::setDockArea(nullptr);
}

// Adds a button in front of position `before`, or at the end when that position does not exist. An
// indexOf() that found nothing gives -1 and so also appends. The key serves as data for button(),
// as object name, as icon name and as the command passed on a click.
void frmMain::addButton(const QString& key, const QString& caption, int before)
{
    auto* action = new QAction(caption, tlbMain);
    action->setData(key);
    action->setObjectName(key);
    action->setIcon(mrv::windows::IconTable::icon(key, QStringLiteral("caldrix")));
    const QList<QAction*> actions = tlbMain->actions();
    if (before >= 0 && before < actions.size())
        tlbMain->insertAction(actions.at(before), action);
    else
        tlbMain->addAction(action);
    connect(action, &QAction::triggered, this, [this, key] { tlbMain_ButtonClick(key); });
}

QAction* frmMain::button(const QString& key) const
{
    for (QAction* a : tlbMain->actions())
        if (a->data().toString() == key)
            return a;
    return nullptr;
}

// Brings the window up in an order that matters: settings and joystick, then the extra buttons, so
// that the translation covers the whole toolbar, then the hooks, the camera manager that uses
// them, and last the saved desktop, which needs the manager to exist.
void frmMain::load()
{
    auto& st = gbl_main::State();
    auto& db = gbl_main::Db();
    setProperty("UVISTAL", 10);
    setProperty("UVISAPPID", 1);
    modJoystick::InitDirectInput();
    QString viewMode;
    QString joy;
    // Settings that cannot be read do not stop the start. The values stay empty, which means no
    // joystick and view mode "00".
    try {
        viewMode = mrv::brennix::GetPrmDef(db, QStringLiteral("vwmode"), QString());
        joy = mrv::brennix::GetPrmDef(db, QStringLiteral("joy"), QString());
    } catch (const std::exception&) {
    }
    // Joystick start.
    bool ok = false;
    // Text that is no number counts as 0, which stands for no joystick.
    const int number = joy.trimmed().toInt(&ok);
    gbl_main::JoystickNumber() = ok ? number : 0;
    gbl_main::JoystickInUse() = gbl_main::JoystickNumber() != 0;
    MRVJoystick = new mrv::controls::MRVJoystickControl(this);
    gbl_main::setJoystick(MRVJoystick);
    const int present = MRVJoystick->Initialize();
    if (gbl_main::JoystickNumber() > 0 && gbl_main::JoystickNumber() <= present) {
        gbl_main::JoystickInUse() = false;
        // The stored number counts from 1 and UseJoystick() from 0: with "2" stored and two
        // joysticks present, index 1 is opened. The flag is off during the attempt and comes back
        // only if it succeeds; only then are the buttons subscribed.
        if (MRVJoystick->UseJoystick(gbl_main::JoystickNumber() - 1) == 0) {
            gbl_main::JoystickInUse() = true;
            subscribeJoystick(true);
            MRVJoystick->Activate();
        }
    }
    if (viewMode.isEmpty()) {
        viewMode = QStringLiteral("00");
        db.Execute("insert into prms (nm,val) values ('vwmode','00')");
    }
    gbl_main::ViewMode() = viewMode;
    // "log" and "tolmar" go just before "maps".
    const int maps = static_cast<int>(tlbMain->actions().indexOf(button(QStringLiteral("maps"))));
    if (mrv::login::g_UserName == QLatin1String("root") && st.loginFlag)
        addButton(QStringLiteral("log"), mrv::lang::mdl_ml::GetTextOrEnglish(917), maps);
    if (mrv::login::g_UserName == QLatin1String("root") &&
        QFileInfo(mrv::windows::StartKit::ProgramFile(QStringLiteral("pendrake"))).isFile()) {
        addButton(QStringLiteral("tolmar"), QStringLiteral("Pendrake"),
                  static_cast<int>(tlbMain->actions().indexOf(button(QStringLiteral("maps")))));
        // Also decides further down whether the reminder is considered at all, since the reminder
        // leads to this button's command.
        platformButton_ = true;
    }
    // The handheld export, for an installation with a handheld set up.
    if (mrv::login::g_UserName == QLatin1String("root") &&
        mrv::platform::Registry().readString(mrv::platform::kSuiteKey, mrv::client::settings::FolderHandheld::kRegistryValue))
        addButton(QStringLiteral("pda"), QStringLiteral("PDA"),
                  static_cast<int>(tlbMain->actions().indexOf(button(QStringLiteral("maps")))));
    Image1->setPixmap(mrv::client::mdl_ResJPG::PictureFromResource(QStringLiteral("MWBACK")));
    Image1->resize(1018, 663);
    Image2->setPixmap(mrv::client::mdl_ResJPG::PictureFromResource(QStringLiteral("MWBACK2")));
    Image2->resize(208, 156);
    mrv::lang::mdl_ml::TranslateForm(this);
    setWindowTitle(mrv::lang::mdl_ml::GetTextOrEnglish(20040));
    {
        // What the camera manager opens and asks goes through the shell.
        auto& hooks = frmcammng::Hooks();
        // The step is looked up at each call, not now, so a step that is set or replaced later is
        // used. Without one the answer is an empty password.
        hooks.commands.askPassword = [this](const QString& message) {
            return gbl_main::Steps().askPassword ? gbl_main::Steps().askPassword(this, message) : QString();
        };
        hooks.commands.writeUserLog = [](std::int32_t id, const QString& text) {
            if (gbl_main::Steps().writeUserLog)
                gbl_main::Steps().writeUserLog(id, text);
        };
        hooks.commands.showCamViewer = [](std::int16_t camId, std::uint8_t mode, std::uint8_t res, bool keepSize,
                                          bool show, std::int16_t profile) {
            return gbl_main::ShowCamViewer(camId, mode, res, keepSize, 0, 0, show, profile);
        };
        hooks.commands.showPopupCamViewer = &gbl_main::ShowPopupCamViewer;
        hooks.commands.showDevViewer = [](std::int16_t devId, bool show) {
            return gbl_main::ShowDevViewer(devId, 0, show);
        };
        hooks.openView = [](std::int16_t code) {
            frmVr* view = gbl_main::NewViewWindow();
            // The code is set before Show() and Start(), so the view already knows which one it is
            // when it starts.
            view->Cod = code;
            view->Show();
            view->Start();
        };
        hooks.openSalvo = [](std::int16_t code) {
            frmGrpMain* salvo = gbl_main::NewSalvoWindow();
            salvo->CodGrp = code;
            salvo->Show();
        };
        // Views and salvos are created and edited in their dialog, shown
        // over the main window, which waits until it closes.
        hooks.commands.openWindow = [this](cammng::Window window, std::int16_t code) {
            using W = cammng::Window;
            // The camera wizards and a camera's properties: over the main
            // window, which waits until they close; a stored camera reloads
            // the manager's lists.
            if (window == W::NewCamera || window == W::CameraProperties || window == W::NewVirtualCamera) {
                QWidget* wizard = nullptr;
                // Runs when the wizard has stored something, which may be long after this call has
                // returned. The manager pointer is therefore checked at that time and not here.
                auto reload = [this] {
                    if (m_FrmCamManager) {
                        m_FrmCamManager->m_New = true;
                        m_FrmCamManager->FillCamGroups(false);
                    }
                };
                if (window == W::NewVirtualCamera) {
                    auto* w = new FrmNewVirtualCam(gbl_main::Db(), this);
                    w->saved = reload;
                    wizard = w;
                } else {
                    auto* w = new FrmNewCam(gbl_main::Db(), this);
                    w->saved = reload;
                    // A camera that cannot be loaded ends the request before anything is shown:
                    // the wizard is deleted and the caller gets false. New cameras skip the load.
                    if (window == W::CameraProperties && !w->ShowCamera(code)) {
                        delete w;
                        return false;
                    }
                    wizard = w;
                }
                wizard->setAttribute(Qt::WA_DeleteOnClose);
                wizard->setWindowModality(Qt::ApplicationModal);
                wizard->show();
                return true;
            }
            // The device wizard, new or on a stored device's properties: over
            // the main window, which waits until it closes.
            if (window == W::NewDevice || window == W::DeviceProperties) {
                auto* w = new mrv::client::frmNewZEMB(gbl_main::Db(), this);
                w->saved = [this] {
                    if (m_FrmCamManager) {
                        m_FrmCamManager->m_New = true;
                        m_FrmCamManager->FillCamGroups(false);
                    }
                };
                w->setWindowModality(Qt::ApplicationModal);
                if (window == W::DeviceProperties)
                    w->ShowDevice(code);
                w->show();
                return true;
            }
            // Only views and salvos are left from here on; any other kind of window is reported as
            // not opened.
            if (window != W::NewView && window != W::NewSalvo && window != W::ViewProperties &&
                window != W::SalvoProperties)
                return false;
            auto* dialog = new frmNewGrp(gbl_main::Db(), this);
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            dialog->setWindowModality(Qt::ApplicationModal);
            dialog->setSalvo(window == W::NewSalvo || window == W::SalvoProperties);
            // setSalvo() has to come first, so that LoadData() knows which of the two kinds the
            // code belongs to. LoadData() gives 0 on success; otherwise the dialog is dropped
            // unseen.
            if ((window == W::ViewProperties || window == W::SalvoProperties) && dialog->LoadData(code) != 0) {
                delete dialog;
                return false;
            }
            dialog->writeUserLog = frmcammng::Hooks().commands.writeUserLog;
            dialog->saved = [this] {
                if (m_FrmCamManager) {
                    m_FrmCamManager->m_New = true;
                    m_FrmCamManager->FillCamGroups();
                }
            };
            dialog->show();
            return true;
        };
        hooks.commands.camInViewDialog = [this](std::int16_t camera, const QString& viewName, std::int32_t position,
                                                std::int32_t maxPosition,
                                                const QString& profileName) -> std::optional<cammng::CamInViewChoice> {
            const frmcamgrpprops::Choice c = frmcamgrpprops::Ask(gbl_main::Db(), this, camera, viewName, position,
                                                                 maxPosition, profileName,
                                                                 frmcammng::Hooks().commands.writeUserLog);
            // An empty result means the operator backed out, which the caller can tell apart from
            // a choice. A negative profile leaves profileId at its default, while the position is
            // still taken over.
            if (!c.chosen)
                return std::nullopt;
            cammng::CamInViewChoice choice;
            if (c.profileId >= 0)
                choice.profileId = static_cast<std::int16_t>(c.profileId);
            choice.position = c.position;
            return choice;
        };
    }
    m_FrmCamManager = new frmcammng(this);
    m_FrmCamManager->setChkTopSt(true);
    m_FrmCamManager->Refresh(db);
    // Other programs find the running client by its process id.
    std::int32_t rows = 0;
    const QString pid = QString::number(::getpid());
    // Update first and insert only when the update succeeded without touching a row, so that
    // repeated starts keep a single APP row.
    if (db.Execute(Sql("update prms set val=? where nm='APP'") << pid, &rows) == 0 && rows == 0)
        db.Execute(Sql("insert into prms (nm,val) values ('APP',?)") << pid);
    st.mainWindowLoaded = true;
    RestoreDesktop();
    // A saved desktop may already have placed and shown the manager (row type 10); without such a
    // row it is shown here.
    if (!m_FrmCamManager->frameWindow()->isVisible())
        m_FrmCamManager->Show();
    if (platformButton_) {
        QString next;
        try {
            next = mrv::brennix::GetPrmDef(db, QStringLiteral("TOLMARMSG"), QString());
        } catch (const std::exception&) {
        }
        const double now = mrv::brennix::toDayNumber(QDateTime::currentDateTime());
        // TOLMARMSG holds the day number at which the reminder is due, or "-1" for never. With
        // nothing stored, the first reminder is set one hour ahead (1/24 of a day) and nothing
        // appears on this start.
        if (next.isEmpty()) {
            mrv::brennix::SetPrm(db, QStringLiteral("TOLMARMSG"), mrv::brennix::NumToSql(now + 1.0 / 24));
        } else if (next != QLatin1String("-1")) {
            bool isDate = false;
            const double when = next.toDouble(&isDate);
            // The difference in days becomes whole seconds, rounded down: half a second past due
            // gives -1 and starts the timer, half a second early gives 0 and does not. Text that
            // is no number is ignored.
            if (isDate && std::floor((when - now) * 86400.0) < 0)
                TmrMsg.start();
        }
    }
    layoutBackground();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only watched, not used up: it goes on to the base class, so the area still
    // handles its own resize.
    if (watched == mdiClient->viewport() && event->type() == QEvent::Resize)
        layoutBackground();
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::layoutBackground()
{
    const QRect area = mdiClient->viewport()->rect();
    // Stretched over the whole viewport and put below the sub-windows, so the windows are not
    // covered by it.
    Picture1->setGeometry(area);
    Picture1->lower();
    Image2->move(area.width() - Image2->width(), area.height() - Image2->height());
    // The big picture is centred and may start outside the area. In 1000 by 600 its 1018 by 663
    // pixels give -9 and -31, so it is cut on both sides, while the small one ends flush in the
    // corner at 792, 444.
    Image1->move((area.width() - Image1->width()) / 2, (area.height() - Image1->height()) / 2);
}

void frmMain::subscribeJoystick(bool on)
{
    if (!MRVJoystick)
        return;
    // Disconnected even when switching on, so that calling this twice does not run a button's
    // action twice.
    disconnect(MRVJoystick, &mrv::controls::MRVJoystickControl::ButtonUp, this, nullptr);
    joystickSubscribed_ = on;
    if (on)
        connect(MRVJoystick, &mrv::controls::MRVJoystickControl::ButtonUp, this, &frmMain::JoystickButtonUp);
}

// Carries out the command of a toolbar key. showReminder() calls it as well, so a command must not
// depend on a real click. A key that is not known does nothing.
void frmMain::tlbMain_ButtonClick(const QString& key)
{
    auto& st = gbl_main::State();
    if (key == QLatin1String("cams")) {
        if (m_FrmCamManager) {
            m_FrmCamManager->Show();
            // Show() leaves a minimised window minimised, so it is restored before it is brought
            // to the front.
            if (m_FrmCamManager->WindowState() == 1)
                m_FrmCamManager->setWindowState(0);
            m_FrmCamManager->BringToTop();
            m_FrmCamManager->setFocus();
        }
        if (isVisible())
            log5068(GetText(150));
    } else if (key == QLatin1String("sort")) {
        SortWindows();
        log5068(GetText(177) + QLatin1Char(' ') + GetText(176));
    } else if (key == QLatin1String("closeall")) {
        // Camera, view, salvo and device windows are closed; maps windows and the camera manager
        // stay open.
        for (auto* w : gbl_main::CamViewers().Windows())
            w->Unload();
        for (auto* w : gbl_main::ViewWindows().Windows())
            w->Unload();
        for (auto* w : gbl_main::SalvoWindows().Windows())
            w->Unload();
        for (auto* w : gbl_main::DevViewers().Windows())
            w->Unload();
        log5068(GetText(386));
    } else if (key == QLatin1String("recs")) {
        log5068(GetText(449));
        startOrRaise(player_, QStringLiteral("tessaro"), QStringLiteral("tessaro"), false);
    } else if (key == QLatin1String("sched")) {
        log5068(GetText(240));
        startOrRaise(scheduler_, QStringLiteral("scheduler"), QStringLiteral("scheduler"), true);
    } else if (key == QLatin1String("config")) {
        // One settings window at a time: a further request brings the open one forward and ends
        // here, without a second log entry.
        if (auto* open = mrv::client::settings::frmConfig::instance()) {
            open->raise();
            open->activateWindow();
            return;
        }
        log5068(GetText(5094));
        // While the settings are open the joystick control is lent to them, so its buttons must
        // not move or close windows meanwhile.
        subscribeJoystick(false);
        mrv::client::settings::ConfigHooks hooks;
        hooks.writeUserLog = gbl_main::Steps().writeUserLog;
        hooks.joystick = MRVJoystick;
        // These point at the shared values themselves. What the settings window writes there is
        // what the handler below reads when it decides whether to take the buttons back.
        hooks.joystickNumber = &gbl_main::JoystickNumber();
        hooks.joystickEnabled = &gbl_main::JoystickInUse();
        hooks.setDispatcher = [](const QString& address) {
            gbl_main::State().relayAddress = address;
            mrv::client::ViewerStream::setRelayAddress(address);
        };
        auto* config = new mrv::client::settings::frmConfig(gbl_main::Db(), this, std::move(hooks));
        // Tied to the window's destruction, so the main window is enabled again however the
        // settings end. With `this` as context the handler is dropped if the main window goes
        // first.
        connect(config, &QObject::destroyed, this, [this] {
            setEnabled(true);
            // The main window takes the joystick's buttons back.
            subscribeJoystick(gbl_main::JoystickInUse());
        });
        config->show();
        setEnabled(false);
    } else if (key == QLatin1String("about")) {
        log5068(GetText(180));
        mrv::windows::FrmAbout about(this);
        about.exec();
    } else if (key == QLatin1String("log")) {
        log5068(QStringLiteral("Logs ") + GetText(104));
        if (gbl_main::Steps().showUserLog)
            gbl_main::Steps().showUserLog(this);
    } else if (key == QLatin1String("tolmar")) {
        log5068(QStringLiteral("Pendrake"));
        const QString file = mrv::windows::StartKit::ProgramFile(QStringLiteral("pendrake"));
        if (QFileInfo(file).isExecutable()) {
            // The wizard gets the login like the other programs do.
            auto* wizard = new QProcess(this);
            wizard->setProgram(file);
            wizard->setWorkingDirectory(mrv::windows::StartKit::ProgramFolder());
            // The step does the starting itself; start() is only the way without it, and the
            // wizard then gets nothing passed along.
            if (gbl_main::Steps().startForUser)
                gbl_main::Steps().startForUser(*wizard);
            else
                wizard->start();
        }
    } else if (key == QLatin1String("maps")) {
        openMaps();
    } else if (key == QLatin1String("pda")) {
        if (mrv::login::messageBoxes().show(this, QMessageBox::Question, QStringLiteral("PDA"),
                                            GetText(381) + QStringLiteral("\r\n") + GetText(382),
                                            QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            mrv::client::settings::frmPDASync sync(gbl_main::Db(), this);
            sync.exec();
            QApplication::restoreOverrideCursor();
        }
    }
    (void)st;
}

// Starts a companion program or brings its window forward. `process` tells the two apart: it only
// knows a copy started from here, so one that has ended, or was never started, leads to a new
// start. If the program file is missing nothing happens.
void frmMain::startOrRaise(std::unique_ptr<QProcess>& process, const QString& program, const QString& channelName,
                           bool maximised)
{
    const QString file = mrv::windows::StartKit::ProgramFile(program);
    if (!QFileInfo(file).isFile())
        return;
    if (!process || process->state() == QProcess::NotRunning) {
        process = std::make_unique<QProcess>();
        process->setProgram(file);
        // The program's output goes to the client's own output channels instead of piling up
        // unread in the QProcess.
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        // Only a property on the QProcess object, for the step that starts it. QProcess itself
        // pays no attention to it, so a plain start() ignores the wish.
        if (maximised)
            process->setProperty("maximised", true);
        if (gbl_main::Steps().startForUser)
            gbl_main::Steps().startForUser(*process);
        else
            process->start();
        return;
    }
    // The running copy brings its window back on request through its
    // channel (none when it does not listen).
    mrv::windows::StartKit::RequestRaise(channelName);
}

void frmMain::openMaps()
{
    // The button opens no second maps window, while RestoreDesktop() may open several from its
    // rows.
    if (gbl_main::MapWindows().Count() > 0)
        return;
    frmMaps* maps = gbl_main::NewMapWindow();
    log5068(GetText(502));
    maps->LoadMap(0);
    maps->Show();
}

// Asks when to be reminded again and stores the answer. The dialog is shown without exec(), so the
// method returns at once and the work is done in the `finished` handler; until then the main
// window is disabled.
void frmMain::showReminder()
{
    // The timer repeats every 500 ms and would otherwise open one dialog after another.
    TmrMsg.stop();
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Pendrake"));
    auto* layout = new QVBoxLayout(dialog);
    for (int n : {5263, 5264, 5275})
        layout->addWidget(new QLabel(GetText(n), dialog));
    auto* now = new QCheckBox(GetText(5265), dialog);
    layout->addWidget(now);
    layout->addWidget(new QLabel(GetText(5266), dialog));
    auto* when = new QComboBox(dialog);
    when->addItems({QStringLiteral("1 ") + GetText(582), QStringLiteral("1 ") + GetText(1142),
                    QStringLiteral("7 ") + GetText(551), QStringLiteral("15 ") + GetText(551),
                    QStringLiteral("30 ") + GetText(551), GetText(5267)});
    layout->addWidget(when);
    // Ticking "now" selects the last entry, the one that ends the reminders; unticking goes back
    // to the first. The operator can still change the list afterwards.
    connect(now, &QCheckBox::toggled, when, [when](bool on) { when->setCurrentIndex(on ? when->count() - 1 : 0); });
    auto* ok = new QPushButton(GetText(455), dialog);
    layout->addWidget(ok);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::close);
    connect(dialog, &QObject::destroyed, this, [this, now, when] {
        (void)now;
        (void)when;
        setEnabled(true);
    });
    connect(dialog, &QDialog::finished, this, [this, now, when] {
        if (now->isChecked())
            tlbMain_ButtonClick(QStringLiteral("tolmar"));
        // One value for each of the first five entries, in the same order, in days. The third
        // entry adds 7 to the present day number; the sixth has no value here and stores "-1",
        // which load() takes as never. Entries and values must be changed together.
        static const double days[] = {1.0 / 24, 1, 7, 15, 30};
        const int i = when->currentIndex();
        const double base = mrv::brennix::toDayNumber(QDateTime::currentDateTime());
        mrv::brennix::SetPrm(gbl_main::Db(), QStringLiteral("TOLMARMSG"),
                                          i >= 0 && i < 5 ? mrv::brennix::NumToSql(base + days[i])
                                                          : QStringLiteral("-1"));
        setEnabled(true);
    });
    dialog->show();
    setEnabled(false);
    // Disabling a window also disables its children, and the dialog is one. Being a window itself,
    // it can be enabled again on its own, but only after the line above.
    dialog->setEnabled(true);
}

int frmMain::PasswordTest()
{
    const UserSteps& steps = gbl_main::Steps();
    const QString typed = steps.askPassword ? steps.askPassword(this, GetText(162)) : QString();
    // 0 means accepted and 1 refused. Without a step that checks the password the result is 1, so
    // a missing check refuses and does not let pass.
    passwordResult_ = steps.rootPasswordAccepted && steps.rootPasswordAccepted(typed) ? 0 : 1;
    return passwordResult_;
}

void frmMain::BringToTop(QWidget* window)
{
    if (!window)
        return;
    window->raise();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window)) {
        mdiClient->setActiveSubWindow(sub);
        // A sub-window can only come to the front of the screen together with the main window that
        // holds it.
        raise();
    }
}

void frmMain::kioskDoubleClick()
{
    // exec() keeps handling events, so a second double click could arrive while the mode window is
    // open. The flag keeps it from opening another.
    if (kioskDialog_)
        return;
    kioskDialog_ = true;
    frmModoFunc dialog(this);
    dialog.exec();
    kioskDialog_ = false;
}

void frmMain::mouseDoubleClickEvent(QMouseEvent* event)
{
    QMainWindow::mouseDoubleClickEvent(event);
    kioskDoubleClick();
}

bool frmMain::acceptClose()
{
    // In kiosk mode the password comes before the question; when it is refused the question is not
    // asked at all.
    if (gbl_main::State().kiosk && PasswordTest() != 0)
        return false;
    const QString title = windowTitle();
    return mrv::login::MsgYesNo(this, title, GetText(1111));
}

void frmMain::userClose()
{
    if (!acceptClose())
        return;
    // Tells closeEvent() that the operator has already agreed, so that it does not ask again.
    closing_ = true;
    close();
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // Only a close that comes from the window system is spontaneous and asks the operator. A
    // close() called by the program, as at a log-off, goes through without a question.
    if (!closing_ && event->spontaneous() && !acceptClose()) {
        event->ignore();
        return;
    }
    // The windows go with this one: what runs in one of them, and a box
    // open over them, end first.
    if (!closing_ && mrv::windows::WindowLoop::PutOffProgramEnd(this, event))
        return;
    closing_ = true;
    subscribeJoystick(false);
    if (MRVJoystick)
        MRVJoystick->DeActivate();
    // The programs started from here are asked to end with SIGTERM and get up to five seconds
    // each, so a hanging pair can hold the close for ten. One that is still running after that is
    // not waited for any longer.
    for (QProcess* p : {player_.get(), scheduler_.get()}) {
        if (p && p->state() != QProcess::NotRunning) {
            ::kill(static_cast<pid_t>(p->processId()), SIGTERM);
            p->waitForFinished(5000);
        }
    }
    gbl_main::EndProgram();
    // Deleted only after EndProgram(), which can still use the manager. The pointer clears itself,
    // so the hooks that check it find nothing.
    if (m_FrmCamManager)
        delete m_FrmCamManager.data();
    mrv::lang::mdl_ml::FreeLanguage();
    event->accept();
}

// ---------------------------------------------------------------------------
// Desktop.

void frmMain::RestoreDesktop()
{
    // Opens the windows stored for this user, one row each, with `tpe` choosing the kind. The
    // descending order opens the camera viewers, type 0, last. A window that cannot be shown is
    // skipped; a value that cannot be read ends the loop.
    C_Rcd rcd;
    try {
        if (rcd.OpenRcd(Sql("select l,t,w,h,prm,tpe,chld,flags from desk where uid=? order by tpe desc")
                            << mrv::login::g_UserName,
                        gbl_main::Db(), 3) != 0)
            return;
        for (; !rcd.RECEOF(); rcd.MoveNext()) {
            const int l = toInt(rcd.Values(0));
            const int t = toInt(rcd.Values(1));
            const int w = toInt(rcd.Values(2));
            const int h = toInt(rcd.Values(3));
            const int prm = toInt(rcd.Values(4));
            const int tpe = toInt(rcd.Values(5));
            const bool docked = rcd.Values(6).toString().trimmed() == QLatin1String("1");
            const QString flags = rcd.Values(7).toString();
            // Camera rows hold fields split by '#': resolution, mode, full screen, joystick.
            // "1#0#1#1" opens with resolution 1 and mode 0, goes full screen and takes the
            // joystick. Without a '#' the fields are 255, 255 and 0, and the missing ones are
            // filled up so that the indexes below exist.
            QStringList f = flags.contains(QLatin1Char('#')) ? flags.split(QLatin1Char('#'))
                                                               : QStringList{"255", "255", "0"};
            while (f.size() < 5)
                f << QString();
            for (int i = 3; i < 5; ++i)
                if (f[i].isEmpty())
                    f[i] = QStringLiteral("0");
            bool numeric = false;
            // The other kinds store a plain "1" for full screen. A camera's "1#0#1" is no number
            // and gives false here.
            const bool full = flags.trimmed().toDouble(&numeric) == 1 && numeric;
            // The check comes before the cast, which would otherwise wrap silently and turn 256
            // into 0.
            const auto byteOf = [](const QString& s) {
                const int v = toInt(s);
                if (v < 0 || v > 255)
                    throw std::runtime_error("out of range");
                return static_cast<std::uint8_t>(v);
            };
            // Codes are 16 bits wide. Unchecked, 40000 would become -25536 and ask for a different
            // row.
            if (prm < -32768 || prm > 32767)
                throw std::runtime_error("out of range");
            switch (tpe) {
            case 0: {
                if (gbl_main::ShowCamViewer(static_cast<std::int16_t>(prm), byteOf(f[1]), byteOf(f[0]), false, 0, 0,
                                            true, -1) == -1)
                    break;
                frmCamViewerb* v = gbl_main::CamViewers().Last();
                // The docked state has to be set first, because SetWindowPos() reads l and t as
                // area coordinates when docked and as screen coordinates when floating. Full
                // screen comes last, since it remembers the rectangle to return to.
                v->setChkTopSt(docked);
                v->SetWindowPos(l, t, w, h, true);
                if (f[2] == QLatin1String("1"))
                    v->SetFullScreen(true);
                if (f[3] == QLatin1String("1"))
                    v->CaptureJoystick();
                break;
            }
            case 1: {
                frmVr* v = gbl_main::NewViewWindow();
                v->Cod = static_cast<std::int16_t>(prm);
                v->setChkTopSt(docked);
                v->SetWindowPos(l, t, w, h);
                v->Show();
                v->Start();
                if (full)
                    v->SetFullScreen(true);
                break;
            }
            case 2: {
                frmGrpMain* v = gbl_main::NewSalvoWindow();
                v->CodGrp = static_cast<std::int16_t>(prm);
                v->setChkTopSt(docked);
                v->SetWindowPos(l, t, w, h);
                v->Show();
                if (full)
                    v->SetFullScreen(true);
                break;
            }
            case 3: {
                frmMaps* v = gbl_main::NewMapWindow();
                v->setChkTopSt(docked);
                v->SetWindowPos(l, t, w, h);
                v->LoadMap(static_cast<std::int16_t>(prm));
                v->Show();
                if (full)
                    v->SetFullScreen(true);
                break;
            }
            case 4: {
                if (gbl_main::ShowDevViewer(static_cast<std::int16_t>(prm), 0, true) == -1)
                    break;
                frmDevViewer* v = gbl_main::DevViewers().Last();
                v->setChkTopSt(docked);
                v->SetWindowPos(l, t, w, h, true);
                break;
            }
            // The manager already exists, so it is only moved and shown; its stored docked state
            // is not applied.
            case 10:
                if (m_FrmCamManager) {
                    m_FrmCamManager->SetWindowPos(l, t, w, h);
                    m_FrmCamManager->Show();
                }
                break;
            default:
                break;
            }
        }
    } catch (const std::exception&) {
        // A row that cannot be applied ends the restore; what is open stays.
    }
    rcd.CloseRcd();
}

// Tiles the docked camera, view, salvo and device windows at a 4:3 shape, in the order of their
// collections. Five windows in 1000 by 700: three columns of 333, height 250, two rows. The third
// window still fits at x 666, since the limit is 667, and the fourth starts the next row at y 250.
void frmMain::SortWindows()
{
    std::vector<ShellWindow*> docked;
    const auto collect = [&](auto& collection) {
        for (auto* w : collection.Windows())
            if (w->ChkTopSt())
                docked.push_back(w);
    };
    collect(gbl_main::CamViewers());
    collect(gbl_main::ViewWindows());
    collect(gbl_main::SalvoWindows());
    collect(gbl_main::DevViewers());
    const int n = static_cast<int>(docked.size());
    if (n == 0)
        return;
    const QSize area = mdiClient->viewport()->size();
    const int W = area.width();
    const int H = area.height();
    const int c = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    int w = W / c;
    // With more columns than pixels the width is 0, and the division by w below must not be
    // reached.
    if (w <= 0)
        return;
    int h = roundEven(w * 0.75);
    // Counted again from the real width, because the truncated w can leave room for more columns
    // than c: a width of 10 with c 4 gives w 2 and p 5.
    const int p = W / w;
    const int r = static_cast<int>(std::ceil(static_cast<double>(n) / p));
    if (h * r > H) {
        const int e = roundEven(static_cast<double>(h) * r - H);
        // Takes the excess height off evenly, plus one pixel for what the integer division drops.
        // In 1000 by 400 five windows need 500: e is 100, h falls by 51 to 199 and w becomes 265,
        // so two rows take 398.
        h -= e / r + 1;
        w = 4 * h / 3;
    }
    int x = 0;
    int y = 0;
    for (ShellWindow* win : docked) {
        // A minimised window is restored first, so that it takes up its tile.
        if (win->WindowState() == 1)
            win->setWindowState(0);
        win->SetWindowPos(x, y, w, h);
        x += w;
        if (x > W - w) {
            x = 0;
            y += h;
        }
    }
}

// ---------------------------------------------------------------------------
// Joystick actions.

void frmMain::ReleaseJoystick()
{
    // All viewers are asked, but only the one connected to the joystick restarts it; the others
    // just reset their button and indicator.
    for (frmCamViewerb* v : gbl_main::CamViewers().Windows())
        v->ReleaseJoystick(false);
}

// Carries out the action assigned to a joystick button: 1 next viewer, 5 previous viewer, 2 close,
// 3 toggle the viewer's joystick, 4 toggle full screen. The target is looked up first through the
// active window and then through the front docked window.
void frmMain::JoystickButtonUp(std::int32_t /*joystickId*/, std::int32_t buttonIndex)
{
    const std::int32_t action = modJoystick::GetButtonAction(gbl_main::Db(), buttonIndex);
    // A docked viewer is never the active window, since Qt reports the top-level window around it.
    // That is why D is needed beside A: A finds floating windows and D docked ones. Both can be
    // replaced through the two function members.
    QWidget* A = activeWindowOf ? activeWindowOf() : QApplication::activeWindow();
    QWidget* D = nullptr;
    if (topDockedOf) {
        D = topDockedOf();
    } else {
        const auto stack = mdiClient->subWindowList(QMdiArea::StackingOrder);
        // StackingOrder lists the sub-windows from back to front, so the last one is on top.
        if (!stack.isEmpty())
            D = stack.last();
    }
    auto& viewers = gbl_main::CamViewers();
    // Positions count from 1, as Item() expects, which leaves 0 for "not a camera viewer" and for
    // a null candidate.
    const auto positionOf = [&](QWidget* candidate) {
        int i = 1;
        for (frmCamViewerb* v : viewers.Windows()) {
            if (candidate && v->frameWindow() == candidate)
                return i;
            ++i;
        }
        return 0;
    };
    const auto bringAndCapture = [&](frmCamViewerb* v) {
        BringToTop(v->frameWindow());
        v->CaptureJoystick();
    };
    // Looks through viewers, views and salvos only. A maps, device or manager window in front
    // matches nothing, so closing and full screen leave it alone.
    const auto firstMatch = [&](QWidget* candidate) -> ShellWindow* {
        if (!candidate)
            return nullptr;
        for (auto* v : viewers.Windows())
            if (v->frameWindow() == candidate)
                return v;
        for (auto* v : gbl_main::ViewWindows().Windows())
            if (v->frameWindow() == candidate)
                return v;
        for (auto* v : gbl_main::SalvoWindows().Windows())
            if (v->frameWindow() == candidate)
                return v;
        return nullptr;
    };
    const bool anyOfThree = viewers.Count() + gbl_main::ViewWindows().Count() + gbl_main::SalvoWindows().Count() > 0;
    switch (action) {
    case 1:
    case 5: {
        const int count = viewers.Count();
        if (count == 0)
            return;
        int i = positionOf(A);
        if (i == 0)
            i = positionOf(D);
        int target;
        // With three viewers, next goes from 2 to 3 and from 3 to 1, and previous from 1 to 3.
        // When no viewer is in front, i is 0: next starts at the first and previous at the last.
        if (action == 1)
            target = i > 0 && i < count ? i + 1 : 1;
        else
            target = i > 1 ? i - 1 : count;
        bringAndCapture(viewers.Item(target));
        break;
    }
    case 2: {
        if (!anyOfThree)
            return;
        ShellWindow* w = firstMatch(A);
        if (!w)
            w = firstMatch(D);
        if (w)
            QMetaObject::invokeMethod(w, [w] { w->Unload(); }, Qt::QueuedConnection);
        break;
    }
    case 3: {
        if (viewers.Count() == 0)
            return;
        const int a = positionOf(A);
        // Unlike the other actions this does not stop at the first match: an active floating
        // viewer and the front docked one are both toggled.
        if (a > 0)
            viewers.Item(a)->ToggleJoystick();
        const int d = positionOf(D);
        if (d > 0)
            viewers.Item(d)->ToggleJoystick();
        break;
    }
    case 4: {
        if (!anyOfThree)
            return;
        ShellWindow* w = firstMatch(A);
        if (!w)
            w = firstMatch(D);
        if (w)
            w->SetFullScreen(!w->FullScreen());
        break;
    }
    default:
        break;
    }
}

} // namespace mrv::client::shell
