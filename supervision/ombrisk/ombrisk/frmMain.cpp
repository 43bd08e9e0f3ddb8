/*
 * Runs the supervision console's main window, which shows incoming notices as list rows or embeds
 * a server-state view, depending on the stored display mode. UpdateConfig reads the settings,
 * drops the old connection and starts the one the mode needs. Notices from SupClient pass through
 * NewMessage into addRow, and the row's key and "#"-joined tag later let OpenAdvise build or find
 * its notice window. Menu choices from the tray and the list arrive as text keys in MenuCommand,
 * which opens the other windows into self-clearing pointers. Showing or hiding those windows
 * decides whether notices stay on top, and closeEvent takes everything down in a fixed order.
 */
#include "ombrisk/frmMain.h"

#include "ombrisk/Frmcall.h"
#include "ombrisk/frmAdvise.h"
#include "ombrisk/frmCfg.h"
#include "ombrisk/frmLog.h"
#include "ombrisk/frmOnLine.h"
#include "ombrisk/frmProfile.h"
#include "ombrisk/frmSearch.h"
#include "ombrisk/frmServerState.h"
#include "ombrisk/mdl_main.h"
#include "ombrisk/modCodec.h"

#include "mrvclient/ListHelpers.h"
#include "mrvclient/PopupMenu.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/WindowLoop.h"
#include "mrvwindows/StartKit.h"
#include "mrvwindows/WorkArea.h"

#include "mrv/platform/ComError.h"

#include "Gbl_NET.h"
#include "SupClientCtrl.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QHeaderView>
#include <QLocale>
#include <QStyle>
#include <QSoundEffect>
#include <QSystemTrayIcon>
#include <QTreeWidget>
#include <QUrl>
#include <QWindow>

#include <algorithm>

namespace mrv::ombrisk {
namespace {

using mrv::lang::mdl_ml::GetText;

// The console's windows are laid out in twips, 15 to a pixel.
constexpr int kTwips = 15;
// CheckSound reads these fields as sounds on, loop, information and results, warnings, errors. The
// default therefore plays for errors alone, and once.
constexpr const char* kSoundDefault = "1#0#0#0#1";
// The first field is the flag that deletes a row when its notice closes, the second the window's
// rectangle.
constexpr const char* kClientDefault = "1#0,0,0,0";
// UpdateConfig sends fields 0 to 2 on in the login text and takes field 4 as the display mode;
// field 3 is not read here.
constexpr const char* kConfDefault = "1#1#1#30#0";
constexpr const char* kDateSortForm = "yyyy/mm/dd hh:nn:ss";

// A toolkit date pattern in the list sorting's words (mm month, nn minutes).
QString sortWords(const QString& pattern)
{
    // Works one character at a time, so an M already turned into m is not turned again into n:
    // "dd/MM/yyyy hh:mm:ss" becomes "dd/mm/yyyy hh:nn:ss".
    QString out;
    for (const QChar c : pattern)
        out += c == QLatin1Char('M') ? QLatin1Char('m') : c == QLatin1Char('m') ? QLatin1Char('n') : c.toLower();
    return out;
}

} // namespace

// Both the date cells and the column's sort tag are built from this pattern. They have to agree,
// or sorting could not read the displayed dates back.
QString frmMain::DateFormat() { return frmSearch::dateFormat() + QStringLiteral(" hh:mm:ss"); }

frmMain::Windows& frmMain::windows()
{
    // A table of window makers built on first use and returned by reference, so an entry can be
    // replaced. Callers check for an empty maker and for a null window before using either.
    static Windows w = [] {
        Windows d;
        d.settings = [](frmMain* main) -> QWidget* { return new frmCfg(main); };
        d.onDemand = [](frmMain* main) -> QWidget* { return new frmOnLine(main); };
        d.commands = [](frmMain* main) -> QWidget* { return new Frmcall(main); };
        // Opened by the main window it has no owner and is not modal.
        d.profiles = [](frmMain*) -> QWidget* { return new frmProfile; };
        // The log viewer opens maximised, a window of its own.
        d.logViewer = [](frmMain*) -> QWidget* {
            // Made without a parent, so destroying the main window would not take it along;
            // closeEvent deletes it through its slot.
            auto* viewer = new frmLog;
            viewer->setWindowState(Qt::WindowMaximized);
            return viewer;
        };
        d.serverState = [](frmMain* main, const QString& host, int port, const QString& loginConf) -> QWidget* {
            auto* view = new frmServerState(main);
            // The connection fields are filled in before Load is called, so that it finds them
            // set.
            view->ServerId = 0;
            view->ServerHost = host;
            view->ServerPort = port;
            view->LoginConf = loginConf;
            view->Load();
            return view;
        };
        return d;
    }();
    return w;
}

frmMain::frmMain(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    setAttribute(Qt::WA_DeleteOnClose);
    // Registered before the rest is built, so that code run during construction can already find
    // the main window.
    mdl_main::setMainWindow(this);
    setWindowTitle(QStringLiteral("594"));

    Lvw = new QTreeWidget(this);
    Lvw->setObjectName(QStringLiteral("Lvw"));
    Lvw->setRootIsDecorated(false);
    Lvw->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Lvw->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lvw->setHeaderLabels({QStringLiteral("204"), QStringLiteral("567"), QStringLiteral("220")});
    Lvw->setContextMenuPolicy(Qt::CustomContextMenu);
    setCentralWidget(Lvw);
    mrv::lang::mdl_ml::TranslateForm(this);
    // The date column sorts by date and shows the user's regional form; the
    // sort tag reads that form back.
    mrv::client::modLVSorting::SetColumnTag(
        Lvw, 2, QString::fromLatin1(kDateSortForm) + QLatin1Char('|') + sortWords(DateFormat()));
    mrv::client::mdl_lvback::SetListBackground(
        Lvw, mdl_main::ProgramFolder() + QLatin1Char('/') + mdl_main::State().ListBackPicture);
    connect(Lvw->header(), &QHeaderView::sectionClicked, this, &frmMain::ColumnClick);
    connect(Lvw, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* row) { OpenAdvise(row); });
    connect(Lvw, &QWidget::customContextMenuRequested, this, [this] {
        // The list menu is loaded afresh for each request, then Open and Delete are enabled or
        // greyed by the selection. Clear needs no selection and is left as stored.
        m_PUM->LoadMenu(QStringLiteral("MSGLIST"));
        const bool any = !Lvw->selectedItems().isEmpty();
        m_PUM->EnableItem(QStringLiteral("MsgListOpen"), any);
        m_PUM->EnableItem(QStringLiteral("MsgListDelete"), any);
        m_PUM->Show(mrv::client::PopupMenu::kAtPointer, 0);
    });

    m_PUM = new mrv::client::PopupMenu(this);
    m_PUM->setOwner(this);
    buildMenus();
    connect(m_PUM, &mrv::client::PopupMenu::Click, this, [this](int item) {
        // Item 0 means that nothing was chosen. The key counts up to its first "#", so "Close#2"
        // would run "Close".
        if (item != 0)
            MenuCommand(m_PUM->ItemKey(item).section(QLatin1Char('#'), 0, 0));
    });

    SupClient = new mrv::supervision::SupClientCtrl(this);
    SupClient->setObjectName(QStringLiteral("SupClient"));
    connect(SupClient, &mrv::supervision::SupClientCtrl::NewMessage, this, &frmMain::NewMessage);
    connect(SupClient, &mrv::supervision::SupClientCtrl::ServerConnectionChanged, this,
            &frmMain::ServerConnectionChanged);

    sound_ = new QSoundEffect(this);
    sound_->setSource(QUrl::fromLocalFile(mdl_main::ProgramFolder() + QStringLiteral("/alarm.wav")));

    // Comes after the list, the client and the sound exist, because reading the settings shows or
    // hides the list and may start the connection at once.
    UpdateConfig();
    SysTrayIcon(0, QString());

    // Raise requests are served by the process that holds the single-instance claim, not by one
    // running beside it.
    if (mrv::windows::StartKit::HoldsInstance())
        mrv::windows::StartKit::ServeRaise(this);
    mrv::windows::StartKit::RegisterApp();
}

frmMain::~frmMain()
{
    // Clears the registration just when it still points here, so a window registered since then is
    // not lost.
    if (mdl_main::MainWindow() == this)
        mdl_main::setMainWindow(nullptr);
}

void frmMain::buildMenus()
{
    using mrv::windows::IconTable::icon;
    // The order matters: the picture numbers passed to add() below are positions in this list,
    // with an empty icon at 0. Inserting one in the middle would shift the pictures of the items
    // after it.
    m_PUM->setImageList({QIcon(), icon(QStringLiteral("config")), icon(QStringLiteral("ombrisk/profiles")),
                         icon(QStringLiteral("ombrisk/commands")), icon(QStringLiteral("ombrisk/ondemand")),
                         icon(QStringLiteral("log")), icon(QStringLiteral("ombrisk/close")),
                         icon(QStringLiteral("ombrisk/open")), icon(QStringLiteral("ombrisk/clear"))});
    const auto add = [this](std::int32_t text, int parent, int picture, const char* key) {
        // Text number 0 makes a separator, written as "-". The returned item number serves as the
        // parent of submenu items, as with config below.
        return m_PUM->AddItem(text ? GetText(text) : QStringLiteral("-"), QString(), 0, parent, picture, false, true,
                              QString::fromLatin1(key));
    };
    m_PUM->Clear();
    const int config = add(181, 0, 0, "ConfigMain");
    add(108, config, 1, "ConfigGeneral");
    add(579, config, 2, "ConfigProfiles");
    add(631, config, 3, "ConfigSMS");
    add(0, 0, -1, "");
    add(216, 0, 4, "OnDemand");
    add(0, 0, -1, "");
    add(565, 0, 5, "ViewLog");
    add(0, 0, -1, "");
    add(455, 0, 6, "Close");
    // Both menus are built in the same PopupMenu: one is stored under its name, the menu is
    // cleared, and the other is built. LoadMenu later brings back either by that name.
    m_PUM->StoreMenu(QStringLiteral("MAIN"));
    m_PUM->Clear();
    add(465, 0, 7, "MsgListOpen");
    add(353, 0, 6, "MsgListDelete");
    add(597, 0, 8, "MsgListClear");
    m_PUM->StoreMenu(QStringLiteral("MSGLIST"));
}

std::int16_t frmMain::UpdateConfig()
{
    try {
        // Reading as fields with a default and joining again leaves one text for CheckSound to
        // split when a notice arrives.
        soundSettings_ = modCodec::ReadFields(QStringLiteral("SUPSOUND"), QString::fromLatin1(kSoundDefault))
                             .join(QLatin1Char('#'));
        const QStringList client =
            modCodec::ReadFields(QStringLiteral("supclnt"), QString::fromLatin1(kClientDefault));
        bool ok = false;
        const int flag = client.at(0).trimmed().toInt(&ok);
        // A flag that is not a number counts as set, so rows are deleted on closing unless the
        // stored value is a readable 0.
        deleteOnClose_ = !ok || flag != 0;
        const QString conf = modCodec::GetPrmDef(QStringLiteral("SUPCONF"), QString::fromLatin1(kConfDefault));
        // The port is checked before anything is closed. The sound settings and the delete flag
        // have already been renewed by then and stay so when this returns -1.
        const int port = modCodec::GetPrmDef(QStringLiteral("SUPPORT"), QStringLiteral("564")).trimmed().toInt(&ok);
        // A port that is not a number keeps the connection the console has.
        if (!ok)
            return -1;
        supPort_ = port;

        // The old session and view go first, because the port, the login text or the mode may have
        // changed and the new connection must not run beside the old one.
        closeSupervision();
        const QStringList f = modCodec::FieldsOrDefault(conf, QString::fromLatin1(kConfDefault));
        displayMode_ = static_cast<std::uint8_t>(f.at(4).trimmed().toInt());
        // With the default "1#1#1#30#0" the mode is 0 and this gives "3#0#1#0#1#1#1"; the loop
        // adds seven more fields of "1", making fourteen. The third field is "1" in list mode and
        // "0" otherwise.
        QStringList login{QStringLiteral("3"), QString::number(displayMode_),
                          displayMode_ == 0 ? QStringLiteral("1") : QStringLiteral("0"), QStringLiteral("0"),
                          f.at(0).trimmed(), f.at(1).trimmed(), f.at(2).trimmed()};
        for (int m = 0; m < 7; ++m)
            login << QStringLiteral("1");
        loginConf_ = login.join(QLatin1Char('#'));
        Lvw->setVisible(displayMode_ == 0);
        // The service listens on the machine's own address.
        const QString host = mrv::supervision::Gbl_NET::GetLocalIP();
        if (displayMode_ == 0) {
            setWindowTitle(GetText(594));
            // The division drops fractions: 4825 by 6210 twips becomes 321 by 414 pixels.
            resize(4825 / kTwips, 6210 / kTwips);
            // Address, port and login text must be set before AddServer, and the server added
            // before StartSupervision.
            SupClient->setServerId(0);
            SupClient->setServerHost(host);
            SupClient->setServerPort(supPort_);
            SupClient->setLoginConf(loginConf_);
            SupClient->AddServer();
            SupClient->StartSupervision();
        } else if (displayMode_ == 1) {
            setWindowTitle(GetText(688));
            if (windows().serverState) {
                m_ServerState = windows().serverState(this, host, supPort_, loginConf_);
                if (m_ServerState) {
                    // The view is turned from a window of its own into a plain child of this one.
                    // Changing the window flags hides a widget, so show() has to follow.
                    m_ServerState->setParent(this);
                    m_ServerState->setWindowFlags(Qt::Widget);
                    m_ServerState->show();
                }
            }
            resize(9720 / kTwips, 5300 / kTwips);
            // While the main window is not shown yet, Qt holds its resize event back, so the view
            // is placed here as well as in resizeEvent.
            placeServerState();
        }
        return 0;
    } catch (...) {
        // A failure at any step gives -1 and does not undo the steps before it, so the old
        // connection may already be closed.
        return -1;
    }
}

void frmMain::widenForColumns()
{
    // Columns of 400 pixels in all, a frame of 1 and a scroll bar of 17 need 400 + 2 + 17 = 419.
    // The window grows to that if it is narrower, up to the room on the screen, and is not made
    // smaller here.
    int columns = 0;
    for (int c = 0; c < Lvw->columnCount(); ++c)
        columns += Lvw->columnWidth(c);
    // The list fills the window: its frame and a vertical scroll bar's
    // room beside the columns (held whether or not the bar shows yet).
    const int chrome = 2 * Lvw->frameWidth() + Lvw->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, Lvw);
    // The window's borders count against the work area: with 1920 pixels and borders of 16, the
    // inside may reach 1904.
    const int room = mrv::windows::WorkAreaOf(this).width() - (frameGeometry().width() - width());
    const int wanted = std::min(columns + chrome, room);
    if (wanted <= width())
        return;
    resize(wanted, height());
    if (isVisible())
        mrv::windows::FitIntoWorkArea(this);
}

void frmMain::closeSupervision()
{
    // Called before a new connection and again when the console closes. With no view open the
    // delete acts on null, and after a deletion the pointer clears itself.
    SupClient->CloseSupSession();
    // The server-state view closes its own connection as it goes.
    delete m_ServerState.data();
}

// The view fills the window. Not from the list's geometry: the list is
// hidden in this mode, and a hidden widget is not laid out.
void frmMain::placeServerState()
{
    if (m_ServerState)
        m_ServerState->setGeometry(rect());
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    placeServerState();
}

void frmMain::showEvent(QShowEvent* event)
{
    // The hide is queued, so it runs after Qt has finished showing the window instead of in the
    // middle of it.
    QMainWindow::showEvent(event);
    // A console started hidden lives on its icon and events.
    if (mdl_main::State().Hidden)
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

void frmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // A hidden console that gets activated, for example by a raise request, is hidden again once
    // the activation has been handled.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && mdl_main::State().Hidden)
        QMetaObject::invokeMethod(this, &QWidget::hide, Qt::QueuedConnection);
}

QTreeWidgetItem* frmMain::addRow(int type, int icon, const QString& second, const QDateTime& when,
                                 const QString& tag)
{
    auto* row = new QTreeWidgetItem;
    row->setText(0, mdl_main::ItemTypeName(type));
    row->setText(1, second);
    row->setText(2, QLocale().toString(when, DateFormat()));
    // The counter goes up for each row and is not set back when rows are deleted, so a key such as
    // "p7" keeps meaning one row. Notice windows and delayed deletions find their row by it
    // instead of by a pointer that may be dead.
    row->setData(0, kKeyRole, QStringLiteral("p") + QString::number(++rowCounter_));
    row->setData(0, kTagRole, tag);
    static const char* icons[] = {"info", "ombrisk/warning", "ombrisk/error"};
    // Forces the icon into 1..3 before it is stored and used as an index, so the stored number and
    // the picture agree.
    icon = std::clamp(icon, 1, 3);
    row->setData(0, kIconRole, icon);
    row->setIcon(0, mrv::windows::IconTable::icon(QString::fromLatin1(icons[icon - 1])));
    Lvw->addTopLevelItem(row);
    // A column grows to hold its longest text, and the window with it, so
    // that the date shows whole beside the others; where the work area
    // has no more room the list scrolls sideways rather than cut a text.
    for (int c = 0; c < Lvw->columnCount(); ++c)
        Lvw->resizeColumnToContents(c);
    widenForColumns();
    // A sorted list keeps its order as rows come (dates by date, not by
    // their day-first text).
    if (sorted_)
        sortList();
    return row;
}

void frmMain::selectLast()
{
    // Moves the highlight from the last row but one to the last; other selected rows keep their
    // selection. NoUpdate changes the current row without touching the selection.
    const int n = Lvw->topLevelItemCount();
    if (n > 1)
        Lvw->topLevelItem(n - 2)->setSelected(false);
    if (n > 0) {
        Lvw->topLevelItem(n - 1)->setSelected(true);
        Lvw->setCurrentItem(Lvw->topLevelItem(n - 1), 0, QItemSelectionModel::NoUpdate);
    }
}

void frmMain::NewMessage(std::int32_t, std::uint8_t procid, std::uint8_t msgType, const QString& desc,
                         const QString& msgTm, const QString& msgInfo)
{
    int iconType = msgType;
    if (msgType == 3) {
        // A result whose count of failed elements is above 0 shows as an error:
        // the count, then the elements; a probe of one element may end its
        // text without a "$" after it.
        const QStringList parts = msgInfo.split(QLatin1Char('$'));
        // "2$A$B" has a count of 2 and shows the error icon; "0$" keeps the information icon, and
        // so does a text without any "$", which gives a single part.
        bool ok = false;
        if (parts.size() >= 2 && parts.at(0).trimmed().toInt(&ok) > 0 && ok)
            iconType = 2;
    }
    // The first 14 characters hold year to second. A time that does not parse shows as the current
    // time, while the tag keeps the text as received.
    const QDateTime when = QDateTime::fromString(msgTm.left(14), QStringLiteral("yyyyMMddhhmmss"));
    // Field order is monitor, type, time, description, information. The information comes last, so
    // a "#" inside it does not shift the fields before it.
    const QString tag = QStringList{QString::number(procid), QString::number(msgType), msgTm, desc, msgInfo}.join(
        QLatin1Char('#'));
    // Types count from 0 and icons from 1: type 1 gives icon 2 and type 2 gives 3, while 0 and an
    // untroubled result of type 3 share icon 1.
    addRow(msgType, iconType == 0 || iconType == 3 ? 1 : iconType + 1, mdl_main::MonitorName(procid),
           when.isValid() ? when : QDateTime::currentDateTime(), tag);
    selectLast();
    CheckSound(msgType);
    // These two notices of monitor 5 also raise a balloon. They are recognised by comparing with
    // the translated texts, so the description has to arrive in the console's language. Type 0
    // gives an information balloon, other types a critical one.
    if (procid == 5 && (desc == GetText(948) || desc == GetText(949)))
        SysTrayIcon(msgType == 0 ? 3 : 2, desc);
}

void frmMain::ServerConnectionChanged(std::int32_t, std::uint8_t state)
{
    // Any state but 0 means connected and is shown as information; 0 means the connection is lost
    // and is shown as an error. The tag holds no notice fields, and the digit after NOSHOW tells
    // OpenAdvise which of the two it was.
    const int type = state != 0 ? 0 : 2;
    addRow(type, type == 0 ? 1 : 3,
           GetText(state != 0 ? 710 : 711),
           QDateTime::currentDateTime(), state != 0 ? QStringLiteral("NOSHOW2") : QStringLiteral("NOSHOW1"));
    selectLast();
    CheckSound(type);
}

void frmMain::CheckSound(int type)
{
    const QStringList f = soundSettings_.split(QLatin1Char('#'));
    // Nothing plays when the setting does not have exactly five fields, when sounds are off or
    // when there is no sound device.
    if (f.size() != 5 || f.at(0).toInt() == 0 || !mdl_main::State().SoundDevice)
        return;
    int flag = 0;
    if (type == 0 || type == 3)
        flag = f.at(2).toInt();
    else if (type == 1)
        flag = f.at(3).toInt();
    else if (type == 2)
        flag = f.at(4).toInt();
    if (flag == 0)
        return;
    // Stopping first makes a sound still running start over with the new loop count. A looped one
    // goes on until a notice is opened, another sound replaces it or the console closes.
    sound_->stop();
    soundLooped_ = f.at(1).toInt() == 1;
    sound_->setLoopCount(soundLooped_ ? QSoundEffect::Infinite : 1);
    sound_->play();
    soundPlaying_ = true;
}

void frmMain::SysTrayIcon(int command, const QString& message)
{
    // Command 0 puts the icon up, 2 and 3 add a critical or an information balloon, and 1 takes
    // the icon away.
    switch (command) {
    case 0:
    case 2:
    case 3:
        // Creation is tried again by later balloon commands, so a tray that was not available at
        // the start can still get its icon.
        if (!tray_ && QSystemTrayIcon::isSystemTrayAvailable()) {
            tray_ = new QSystemTrayIcon(mrv::windows::IconTable::appIcon(QStringLiteral("ombrisk")), this);
            tray_->setToolTip(GetText(command == 0 ? 594 : 70));
            // The menu, and so its command, runs once the icon's own mouse
            // event has returned: "Close" takes the icon away, which must not
            // happen under the icon's event handler.
            connect(
                tray_, &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason why) {
                    if (why == QSystemTrayIcon::Context || why == QSystemTrayIcon::Trigger)
                        showMenu(QStringLiteral("MAIN"));
                },
                Qt::QueuedConnection);
            tray_->show();
        }
        trayShown_ = true;
        if (command != 0)
            ShowBalloonTip(message, QApplication::applicationName() + QLatin1Char(' ') +
                                        QApplication::applicationVersion(),
                           command == 2 ? 3 : 1, 10000);
        break;
    case 1:
        // Taken away later too: this may run from a command of the icon's menu.
        if (tray_) {
            // The icon disappears at once, but the object lives until control is back in the event
            // loop. Clearing the pointer lets a later command make a new icon.
            tray_->hide();
            tray_->deleteLater();
        }
        tray_ = nullptr;
        trayShown_ = false;
        break;
    default: break;
    }
}

void frmMain::ShowBalloonTip(const QString& text, const QString& title, int iconFlags, int timeoutMs)
{
    // The texts are cut to 255 and 63 characters, the room a Windows tray notice has beside the
    // ending null. The balloon is remembered even when there is no icon to show it.
    lastBalloon_ = {text.left(255), title.left(63), QString::number(iconFlags)};
    if (tray_)
        tray_->showMessage(title.left(63), text.left(255),
                           iconFlags == 3 ? QSystemTrayIcon::Critical : QSystemTrayIcon::Information, timeoutMs);
}

void frmMain::showMenu(const QString& name)
{
    m_PUM->LoadMenu(name);
    m_PUM->Show(mrv::client::PopupMenu::kAtPointer, 0);
}

QString frmMain::rowKey(const QTreeWidgetItem* row) { return row ? row->data(0, kKeyRole).toString() : QString(); }
QString frmMain::rowTag(const QTreeWidgetItem* row) { return row ? row->data(0, kTagRole).toString() : QString(); }

QTreeWidgetItem* frmMain::rowByKey(const QString& key) const
{
    // A plain search through the rows. The result is null once the row has been deleted, which
    // OpenAdvise and the deletions accept.
    for (int i = 0; i < Lvw->topLevelItemCount(); ++i)
        if (rowKey(Lvw->topLevelItem(i)) == key)
            return Lvw->topLevelItem(i);
    return nullptr;
}

void frmMain::OpenAdvise(QTreeWidgetItem* row)
{
    if (!row)
        return;
    // Opening a notice counts as having noticed the alarm, so a looping sound ends here, even when
    // the notice is already open.
    if (mdl_main::State().SoundDevice) {
        sound_->stop();
        soundPlaying_ = false;
    }
    const QString key = rowKey(row);
    // A row has one notice window at most: if one is open for this key, it comes to the front
    // instead. Entries whose window is gone are null and are passed over.
    for (int i = m_FrmAdvises.size() - 1; i >= 0; --i) {
        frmAdvise* open = m_FrmAdvises.at(i);
        if (open && open->ListItmKey() == key) {
            open->raise();
            open->activateWindow();
            return;
        }
    }
    auto* advise = new frmAdvise(this);
    advise->setListItm(row);
    const QString tag = rowTag(row);
    // The character at position 6 follows the word NOSHOW, so "NOSHOW2" passes 2. This and the row
    // must be set before Load.
    if (tag.startsWith(QLatin1String("NOSHOW")))
        advise->setNoShow(static_cast<std::uint8_t>(tag.mid(6, 1).toInt()));
    advise->Load();
    // Done before show(), since changing the flag of a visible widget would hide it.
    if (consoleWindowShown())
        advise->setWindowFlag(Qt::WindowStaysOnTopHint, false);
    advise->show();
    m_FrmAdvises.append(advise);
}

void frmMain::watchConsoleWindow(QWidget* window)
{
    // The window has been shown before the filter is installed, so its first show event is missed;
    // the direct call to placeNotices makes up for it.
    window->installEventFilter(this);
    placeNotices();
}

bool frmMain::consoleWindowShown() const
{
    for (const QPointer<QWidget>& w : {m_FrmCfg, m_FrmCall, m_FrmOnLine, m_FrmProf, m_FrmLog})
        if (w && w->isVisible())
            return true;
    return false;
}

void frmMain::placeNotices()
{
    // Notices stay above other windows just while none of the console's own windows is visible, so
    // that they do not cover a dialog being worked in.
    const bool onTop = !consoleWindowShown();
    bool lowered = false;
    for (const QPointer<frmAdvise>& notice : std::as_const(m_FrmAdvises)) {
        if (!notice)
            continue;
        // Through the native window: the widget's own flags would hide and
        // map the notice again.
        if (QWindow* native = notice->windowHandle()) {
            Qt::WindowFlags flags = native->flags();
            flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
            // Unchanged flags are not set again, which also keeps the raising below from happening
            // unless a notice really left the top layer.
            if (flags != native->flags()) {
                native->setFlags(flags);
                lowered = !onTop;
            }
        }
    }
    // A notice that leaves the top layer may land on top of the ordinary
    // one: the console's windows go back above it.
    if (lowered)
        for (const QPointer<QWidget>& w : {m_FrmCfg, m_FrmCall, m_FrmOnLine, m_FrmProf, m_FrmLog})
            if (w && w->isVisible())
                w->raise();
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Queued so that visibility is read after the show or hide is complete. The event itself is
    // passed on, not consumed.
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        QMetaObject::invokeMethod(this, &frmMain::placeNotices, Qt::QueuedConnection);
    return QMainWindow::eventFilter(watched, event);
}

void frmMain::DeleteOnClose(const QString& key)
{
    if (!deleteOnClose_)
        return;
    // Deleting an item takes it out of the tree, and deleting null does nothing, so a row the user
    // removed earlier is no problem.
    delete rowByKey(key);
}

void frmMain::DeleteAdvises()
{
    if (Lvw->selectedItems().isEmpty())
        return;
    if (mrv::login::messageBoxes().show(this, QMessageBox::Question, windowTitle(), GetText(596),
                                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    // Keys are gathered first and each row is looked up again just before its deletion, so no
    // pointer is kept across deletions.
    QStringList keys;
    for (QTreeWidgetItem* row : Lvw->selectedItems())
        keys << rowKey(row);
    for (const QString& key : keys)
        if (!key.isEmpty())
            delete rowByKey(key);
}

void frmMain::ClearAdvises()
{
    // An empty list is not worth a question. Clearing leaves the key counter as it is, so a notice
    // still open cannot be matched with a row added later.
    if (Lvw->topLevelItemCount() == 0)
        return;
    if (mrv::login::messageBoxes().show(this, QMessageBox::Question, GetText(594), GetText(595),
                                        QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes)
        Lvw->clear();
}

void frmMain::openWindow(QPointer<QWidget>& slot, const std::function<QWidget*(frmMain*)>& make, bool logOpen,
                         const QString& logText)
{
    // A window already open is left as it is. The slot clears itself when its window is destroyed,
    // and that is what allows it to be opened again.
    if (slot || !make)
        return;
    slot = make(this);
    if (!slot)
        return;
    // Showing comes before watching, as watchConsoleWindow places the notices at once by what is
    // visible.
    slot->show();
    watchConsoleWindow(slot);
    if (logOpen)
        mdl_main::WriteUserLog(5068, logText);
}

void frmMain::MenuCommand(const QString& key)
{
    if (key == QLatin1String("ConfigGeneral")) {
        openWindow(m_FrmCfg, windows().settings, true, GetText(5094));
    } else if (key == QLatin1String("ConfigProfiles")) {
        // This window goes by a flag kept in mdl_main rather than by its slot, so it is also
        // refused when the flag was set elsewhere.
        if (mdl_main::ProfileWindowOpen() || !windows().profiles)
            return;
        m_FrmProf = windows().profiles(this);
        if (!m_FrmProf)
            return;
        mdl_main::ProfileWindowOpen() = true;
        // The flag is released when the window is destroyed, however that happens; without this
        // the profiles could not be opened a second time.
        connect(m_FrmProf, &QObject::destroyed, this, [] { mdl_main::ProfileWindowOpen() = false; });
        m_FrmProf->show();
        watchConsoleWindow(m_FrmProf);
    } else if (key == QLatin1String("ConfigSMS")) {
        const QString text = GetText(156) + QLatin1Char(' ') + GetText(614);
        // Remembered before opening, so that the closing entry is connected once. Otherwise a
        // further click with the window open would add another 5069 entry for the same closing.
        const bool wasOpen = m_FrmCall;
        openWindow(m_FrmCall, windows().commands, true, text);
        if (!wasOpen && m_FrmCall)
            connect(m_FrmCall, &QObject::destroyed, this, [text] { mdl_main::WriteUserLog(5069, text); });
    } else if (key == QLatin1String("OnDemand")) {
        openWindow(m_FrmOnLine, windows().onDemand, false, QString());
    } else if (key == QLatin1String("ViewLog")) {
        // Unlike the other windows, an open log is brought to the front, and no second opening is
        // logged.
        if (m_FrmLog) {
            m_FrmLog->raise();
            return;
        }
        openWindow(m_FrmLog, windows().logViewer, true, GetText(565));
    } else if (key == QLatin1String("Close")) {
        close();
    } else if (key == QLatin1String("MsgListOpen")) {
        const QList<QTreeWidgetItem*> rows = Lvw->selectedItems();
        // Events are handled between the notices, so a row may be deleted before its turn. Its key
        // then finds nothing and OpenAdvise returns, where a kept row pointer would be dead.
        QStringList keys;
        for (QTreeWidgetItem* row : rows)
            keys << rowKey(row);
        mrv::windows::WindowLoop loop(this);
        for (const QString& k : keys) {
            OpenAdvise(rowByKey(k));
            if (!loop.pump())
                break;
        }
    } else if (key == QLatin1String("MsgListDelete")) {
        DeleteAdvises();
    } else if (key == QLatin1String("MsgListClear")) {
        ClearAdvises();
    }
}

void frmMain::ColumnClick(int column)
{
    // A click on the column already sorted ascending turns it to descending; any other click gives
    // ascending.
    sortAscending_ = !(column == sortColumn_ && sortAscending_);
    sortColumn_ = column;
    // From now on addRow sorts again after each new row, in this column and direction.
    sorted_ = true;
    sortList();
}

void frmMain::sortList()
{
    try {
        // The call with 0 gives the cells their sortable form and the call with 1 restores what
        // the user sees, so the sort has to stand between them.
        mrv::client::modLVSorting::PrepareColumnSort(Lvw, sortColumn_, 0);
        Lvw->sortItems(sortColumn_, sortAscending_ ? Qt::AscendingOrder : Qt::DescendingOrder);
        mrv::client::modLVSorting::PrepareColumnSort(Lvw, sortColumn_, 1);
    } catch (const mrv::platform::ComError&) {
        // A cell that does not read as a date leaves the list as it was.
    }
}

void frmMain::closeEvent(QCloseEvent* event)
{
    // The log's reading and the notices being opened end before their
    // windows go.
    if (!closed_ && mrv::windows::WindowLoop::PutOffProgramEnd(this, event))
        return;
    // A further close event is accepted without repeating the teardown, which must run once.
    if (closed_) {
        event->accept();
        return;
    }
    // Set before the teardown, so that a close event raised during it takes the short way above.
    closed_ = true;
    if (mdl_main::State().SoundDevice)
        sound_->stop();
    soundPlaying_ = false;
    SysTrayIcon(1, QString());
    // The window's rectangle into supclnt; the flag stays as it was.
    const QRect r = frameGeometry();
    // QRect's right() and bottom() are the last pixels inside, so 1 is added to store outer edges:
    // a window at 100 and 321 wide has right() 420 and stores 421.
    const QString rect = QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.right() + 1).arg(r.bottom() + 1);
    try {
        // Read again rather than taken from memory, so a flag changed since the last UpdateConfig
        // survives. "0#10,10,300,400" keeps its 0 and gets the new rectangle; an empty or
        // one-field value is replaced by "1#" and the rectangle. A failure to store does not stop
        // the closing.
        const QString stored = modCodec::GetPrmDef(QStringLiteral("supclnt"), QString());
        QStringList f = stored.split(QLatin1Char('#'));
        modCodec::SetPrm(QStringLiteral("supclnt"),
                         stored.isEmpty() || f.size() < 2 ? QStringLiteral("1#") + rect
                                                          : (f[1] = rect, f.join(QLatin1Char('#'))));
    } catch (...) {
    }
    // Deleted by hand while the list and its rows still exist. A notice closed earlier is null
    // here and deleting it does nothing.
    for (int i = m_FrmAdvises.size() - 1; i >= 0; --i)
        delete m_FrmAdvises.value(i).data();
    m_FrmAdvises.clear();
    // The profile window and the log viewer have no parent, so they would outlive the main window
    // if they were not deleted here.
    for (QPointer<QWidget>* w : {&m_FrmLog, &m_FrmCfg, &m_FrmProf, &m_FrmOnLine, &m_FrmCall})
        delete w->data();
    // The connection goes after the windows and before the program's own shutdown, which comes
    // last. Accepting the event then lets Qt delete this window.
    closeSupervision();
    mrv::windows::StartKit::UnregisterApp();
    mrv::windows::StartKit::StopServingRaise();
    mdl_main::ExitApp();
    event->accept();
}

} // namespace mrv::ombrisk
