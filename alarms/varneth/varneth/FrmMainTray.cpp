// The main window's life: its set-up after the login, the tray icon with
// the console's only menu (settings, reception off and on, the alarm log,
// closing) and the first stage of its closing.
#include "varneth/FrmMain.h"

#include "varneth/ConsoleSettings.h"
#include "varneth/frmCfg.h"
#include "varneth/frmLog.h"
#include "varneth/mdl_Log.h"
#include "varneth/mdl_main.h"

#include "mrvclient/PopupMenu.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"

#include "database/PrmSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QRadioButton>
#include <QSystemTrayIcon>

namespace mrv::varneth {
namespace {

constexpr int kTwipsPerPixel = 15;

QIcon trayPicture(bool receptionOn)
{
    return mrv::windows::IconTable::icon(receptionOn ? QStringLiteral("tray-on") : QStringLiteral("tray-off"),
                                         QStringLiteral("varneth"));
}

// The list and the alarm viewers stay on top of other windows: what the
// menu opens joins them there and opens above them.
void showAbove(QWidget* window)
{
    window->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

frmCfg* FrmMain::settingsWindow() const { return m_FrmCfg.data(); }
frmLog* FrmMain::logWindow() const { return m_FrmLog.data(); }

void FrmMain::Load()
{
    // How the suite's other programs and the taskbar know the window.
    setProperty("ALARM", 10);
    setProperty("UVISAPPID", mdl_main::kAppId);
    BuildMenu();
    setWindowTitle(mdl_main::Text(70));
    UpdateConfig();
    // Where the settings put the window is where an undocking returns to.
    docking_.savedRect = frameGeometry();
    flashCountdown_ = 10;
    SetTrayIcon(0);
    if (!receptionOn_)
        showReceptionOff();
    setUpJoystick();
}

void FrmMain::BuildMenu()
{
    if (!m_PUM) {
        m_PUM = new mrv::client::PopupMenu(this);
        connect(m_PUM, &mrv::client::PopupMenu::Click, this, &FrmMain::RunMenuCommand);
    }
    QList<QIcon> images;
    for (const char* key : {"menu/settings", "menu/alarms", "menu/disable", "menu/log", "menu/close"})
        images << mrv::windows::IconTable::icon(QString::fromLatin1(key), QStringLiteral("varneth"));
    m_PUM->setImageList(images);
    m_PUM->setOwner(this);
    m_PUM->Clear();
    const int heading = m_PUM->AddItem(mdl_main::Text(71), QString(), 0, 0, 0, false, true, QString());
    m_PUM->AddItem(mdl_main::Text(72), QString(), 0, heading, 1, false, true, QStringLiteral("ConfigAlarms"));
    m_PUM->AddItem(QStringLiteral("-"), QString(), 0, 0, -1, false, true, QString());
    m_PUM->AddItem(mdl_main::Text(76), QString(), 0, 0, 2, false, true, QStringLiteral("Disable"));
    m_PUM->AddItem(QStringLiteral("-"), QString(), 0, 0, -1, false, true, QString());
    m_PUM->AddItem(mdl_main::Text(77), QString(), 0, 0, 3, false, true, QStringLiteral("ViewLog"));
    m_PUM->AddItem(QStringLiteral("-"), QString(), 0, 0, -1, false, true, QString());
    m_PUM->AddItem(mdl_main::Text(78), QString(), 0, 0, 4, false, true, QStringLiteral("Close"));
    m_PUM->StoreMenu(QStringLiteral("MAIN"));
}

void FrmMain::SetTrayIcon(std::uint8_t action)
{
    switch (action) {
    case 0:
        if (!tray_) {
            tray_ = new QSystemTrayIcon(this);
            // The menu, and so its command, runs once the tray icon's own
            // mouse event has returned: "Close" takes the icon away, which
            // must not happen under the icon's event handler.
            connect(
                tray_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason why) {
                    if (why == QSystemTrayIcon::Context)
                        ShowTrayMenu();
                },
                Qt::QueuedConnection);
        }
        tray_->setIcon(trayPicture(true));
        tray_->setToolTip(mdl_main::Text(70));
        tray_->show();
        break;
    case 1:
        if (tray_)
            tray_->hide();
        break;
    case 3:
    case 4:
        if (tray_)
            tray_->setIcon(trayPicture(action == 3));
        break;
    default:
        break;
    }
}

void FrmMain::ShowTrayMenu(const QPoint& at)
{
    if (m_FrmCfg)
        m_FrmCfg->close();
    if (!m_PUM || !m_PUM->LoadMenu(QStringLiteral("MAIN")))
        return;
    using mrv::client::PopupMenu;
    if (at.x() < 0 || at.y() < 0)
        m_PUM->Show(PopupMenu::kAtPointer, PopupMenu::kAtPointer);
    else
        m_PUM->Show(at.x() * kTwipsPerPixel, at.y() * kTwipsPerPixel);
}

void FrmMain::contextMenuEvent(QContextMenuEvent* event)
{
    // Without a notification area the tray menu has no icon to hang on: the
    // list window offers it (right button, or the menu key at the window).
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        event->ignore();
        return;
    }
    event->accept();
    ShowTrayMenu(event->reason() == QContextMenuEvent::Mouse ? QPoint(-1, -1) : event->pos());
}

void FrmMain::RunMenuCommand(int itemNumber)
{
    if (itemNumber == 0 || !m_PUM)
        return;
    const QString key = m_PUM->ItemKey(itemNumber).section(QLatin1Char('#'), 0, 0);
    if (key == QLatin1String("ConfigAlarms"))
        OpenSettings();
    else if (key == QLatin1String("Disable"))
        ToggleReception();
    else if (key == QLatin1String("ViewLog"))
        ShowLog();
    else if (key == QLatin1String("Close"))
        CloseConsole();
}

void FrmMain::OpenSettings()
{
    // One settings window at a time.
    if (m_FrmCfg)
        m_FrmCfg->close();
    auto* cfg = new frmCfg(this);
    m_FrmCfg = cfg;
    connect(cfg, &frmCfg::Unload, this, [this] { m_FrmCfg = nullptr; });
    cfg->IndexGroup(config_.layoutCode);
    cfg->Load();
    cfg->chkAutoclear()->setChecked(config_.autoDelete);
    cfg->chkDeleteOnClose()->setChecked(config_.deleteOnClose);
    cfg->chkDockWindow()->setChecked(config_.dockWindow);
    cfg->Ud()->setValue(config_.delayValue);
    cfg->Cmb()->setCurrentIndex(config_.delayUnit);
    if (config_.showMode >= 0 && config_.showMode <= 2)
        cfg->optShowAlarm(config_.showMode)->setChecked(true);
    showAbove(cfg);
    mdl_main::WriteUserLog(5068, mdl_main::Text(5094));
}

void FrmMain::storeRectangle(bool hideAfter)
{
    // Without a row the console runs on the default value: that value, with
    // the window's place, is what is stored, so the place is all that changes.
    const QString key = QString::fromLatin1(kSettingsKey);
    QString error;
    const QString stored = mrv::brennix::GetPrmDef(mdl_main::Db(), key, QString::fromLatin1(kDefaultSettings), &error);
    const QRect place = ListPlace();
    if (error.isEmpty() && !place.isNull())
        mrv::brennix::SetPrm(mdl_main::Db(), key, settings::WithRectangle(stored, place));
    else if (!error.isEmpty())
        mdl_Log::WriteLog(1049, QStringLiteral("the window's place was not stored: ") + error);
    if (hideAfter)
        hide();
}

void FrmMain::showReceptionOff()
{
    if (m_PUM && m_PUM->LoadMenu(QStringLiteral("MAIN"))) {
        m_PUM->CheckItem(QStringLiteral("Disable"), true);
        m_PUM->StoreMenu(QStringLiteral("MAIN"));
    }
    SetTrayIcon(4);
}

void FrmMain::ToggleReception()
{
    if (!m_PUM || !m_PUM->LoadMenu(QStringLiteral("MAIN")))
        return;
    const auto* item = m_PUM->item(QStringLiteral("Disable"));
    const bool off = !(item && item->checked);
    m_PUM->CheckItem(QStringLiteral("Disable"), off);
    m_PUM->StoreMenu(QStringLiteral("MAIN"));
    std::int32_t event = 0;
    if (off) {
        if (!config_.groupMode)
            storeRectangle(true);
        SetReception(false);
        SetTrayIcon(4);
        emit undockRequested();
        event = 5091;
    } else {
        QString cause;
        if (!mdl_main::CreateMailslot(&cause)) {
            // Reception stays off, and says so, until a later try succeeds.
            mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(),
                                            mdl_main::Text(1203) + QLatin1Char('\n') + cause, QMessageBox::Ok);
            mdl_Log::WriteLog(1049, QStringLiteral("the alarm mailslot could not be made: ") + cause);
            showReceptionOff();
            return;
        }
        SetReception(true);
        SetTrayIcon(3);
        UpdateConfig();
        event = 5072;
    }
    mdl_main::WriteUserLog(event, mdl_main::Text(145));
}

void FrmMain::ShowLog()
{
    if (!m_FrmLog)
        m_FrmLog = new frmLog;
    showAbove(m_FrmLog);
    mdl_main::WriteUserLog(5068, QStringLiteral("Logs"));
}

void FrmMain::CloseConsole() { close(); }

void FrmMain::QueryUnload()
{
    closing_ = true;
    tmrDelAlarAut_.stop();
    SetTrayIcon(1);
    // What the mailslot still holds was sent to this console: it joins the
    // queue, and the journal, before the mailslot goes.
    if (receptionOn_)
        DrainMailslot();
    SetReception(false);
    // The alarm windows report their closing; with delete on close their
    // alarms are removed and acknowledged before the console ends.
    emit alarmWindowsClosing();
    // A clean end (a log-off, a shutdown) is no sign that anyone saw the
    // alarms: those nobody attended, whether still waiting for their tile
    // or standing on the list unopened, come back at the next start,
    // marked as such.
    KeepUnattended();
    storeRectangle(false);
    if (m_FrmLog)
        m_FrmLog->close();
    if (m_FrmCfg)
        m_FrmCfg->close();
}

} // namespace mrv::varneth
