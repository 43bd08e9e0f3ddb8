#include "settings/frmConfig.h"
#include "settings/ConfigArchive.h"
#include "settings/ConfigGeneral.h"
#include "settings/ConfigJoystick.h"
#include "settings/ConfigMaintenance.h"
#include "settings/ConfigUsers.h"

#include "mrvclient/PopupMenu.h"
#include "mrvclient/modJoystick.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/StartKit.h"
#include "mrvwindows/frmSkinAux.h"

#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace mrv::client::settings {

using mrv::lang::mdl_ml::GetText;

namespace {
QPointer<frmConfig> g_instance;

// "%1 could not be read ..." naming the sections whose loading failed.
constexpr int kUnreadSectionsText = 6440;
} // namespace

frmConfig* frmConfig::instance() { return g_instance; }

frmConfig::frmConfig(mrv::brennix::C_DBConnection& db, QWidget* owner, ConfigHooks hooks)
    : QDialog(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      db_(db), hooks_(std::move(hooks))
{
    // Kept above the main window without being its child: the main window
    // is disabled while the dialog is open, and a child would be disabled
    // too.
    if (owner) {
        QWidget* top = owner->window();
        winId();
        top->winId();
        if (windowHandle() && top->windowHandle())
            windowHandle()->setTransientParent(top->windowHandle());
        connect(owner, &QObject::destroyed, this, &QObject::deleteLater);
    }
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("frmConfig"));
    g_instance = this;
    if (!hooks_.writeUserLog)
        hooks_.writeUserLog = [](std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); };
    if (!hooks_.controllers)
        hooks_.controllers = [] { return mrv::client::modJoystick::Controllers(); };
    if (hooks_.programFolder.isEmpty())
        hooks_.programFolder = mrv::windows::StartKit::ProgramFolder();
    if (!hooks_.startTool)
        hooks_.startTool = PubService::elevatedStarter(owner);
    QPointer<QWidget> ownerRef(owner);
    pub_ = std::make_unique<PubService>(hooks_.programFolder, hooks_.startTool, [ownerRef] {
        mrv::login::messageBoxes().show(ownerRef, QMessageBox::Warning, GetText(181), GetText(2029), QMessageBox::Ok);
    });
    setWindowTitle(GetText(181));
    buildFrame();
    load();
    // One fixed size, room for the largest tab: the window manager then
    // offers neither resizing nor maximising, and the flags above ask it
    // for no minimise button.
    ensurePolished();
    layout()->activate();
    setFixedSize(sizeHint());
}

frmConfig::~frmConfig()
{
    users_->closeExpandPriv();
}

void frmConfig::log(std::int32_t id, const QString& text) const
{
    // Entries record what the operator does, never what the load fills in.
    if (isVisible() && hooks_.writeUserLog)
        hooks_.writeUserLog(id, text);
}

void frmConfig::warn(const QString& text, const QString& title) const
{
    mrv::login::messageBoxes().show(const_cast<frmConfig*>(this), QMessageBox::Warning,
                                    title.isEmpty() ? windowTitle() : title, text, QMessageBox::Ok);
}

void frmConfig::buildFrame()
{
    auto* layout = new QVBoxLayout(this);
    tabConfig = new QTabBar(this);
    tabConfig->setObjectName(QStringLiteral("tabConfig"));
    panels = new QStackedWidget(this);
    layout->addWidget(tabConfig);
    layout->addWidget(panels, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    Cmd_Ok = new QPushButton(GetText(301), this);
    Cmd_cancel = new QPushButton(GetText(302), this);
    Cmd_Ok->setDefault(true);
    buttons->addWidget(Cmd_Ok);
    buttons->addWidget(Cmd_cancel);
    layout->addLayout(buttons);
    connect(Cmd_Ok, &QPushButton::clicked, this, [this] { ok(); });
    connect(Cmd_cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(tabConfig, &QTabBar::tabBarClicked, this, [this](int index) {
        if (index >= 0)
            ShowTab(tabConfig->tabData(index).toString());
    });

    // Menus of the users and units lists.
    m_PUM = new PopupMenu(this);
    m_PUM->setOwner(this);
    m_PUM->Clear();
    m_PUM->AddItem(GetText(353), {}, 0, 0, -1, false, true, QStringLiteral("UnitDelete"));
    m_PUM->StoreMenu(QStringLiteral("UNIT"));
    m_PUM->Clear();
    m_PUM->AddItem(GetText(1146), {}, 0, 0, -1, false, true, QStringLiteral("UserPrivExpand"));
    m_PUM->StoreMenu(QStringLiteral("USER"));
    connect(m_PUM, &PopupMenu::Click, this, &frmConfig::PopupCommand);

    general_ = new GeneralPage(*this);
    users_ = new UsersPage(*this);
    maintenance_ = new MaintenancePage(*this);
    archiving_ = new ArchivingPage(*this);
    joystick_ = new JoystickPage(*this);
    for (QWidget* panel : std::initializer_list<QWidget*>{general_, users_, maintenance_, archiving_, joystick_})
        panels->addWidget(panel);
    // The picture buttons carry their picture key as text until the
    // client's image list gives them the picture.
    if (auto* skin = mrv::windows::frmSkinAux::instance())
        for (QToolButton* button : findChildren<QToolButton*>()) {
            const QIcon icon = skin->imlImages(button->text());
            if (!icon.isNull()) {
                button->setIcon(icon);
                button->setToolButtonStyle(Qt::ToolButtonIconOnly);
            }
        }
    const int main = tabConfig->addTab(GetText(108));
    tabConfig->setTabData(main, QStringLiteral("main"));
}

void frmConfig::load()
{
    // Every section loads on its own: one that fails keeps its controls as
    // built and is left out of OK, so OK never writes values it never read.
    loadSection(QStringLiteral("alarms"), [this] { general_->LoadAlarmProgram(); });
    loadSection(QStringLiteral("joystick"), [this] { joystick_->LoadJoystick(); });
    loadSection(QStringLiteral("users"), [this] { users_->LoadUsers(); });
    loadSection(QStringLiteral("main"), [this] { general_->LoadGeneral(); });
    if (loaded(QStringLiteral("joystick")))
        joystick_->LoadJoystickDevices();
    for (auto [key, caption] : {std::pair{"users", GetText(163)}, std::pair{"mante", GetText(451)},
                                std::pair{"archiving", GetText(20113)},
                                std::pair{"joystick", GetText(435)}}) {
        const int index = tabConfig->addTab(caption);
        tabConfig->setTabData(index, QString::fromLatin1(key));
    }
    loadSection(QStringLiteral("mante"), [this] { maintenance_->LoadMaintenance(); });
    loadSection(QStringLiteral("units"), [this] { maintenance_->loadUnits(); });
    loadSection(QStringLiteral("archiving"), [this] { archiving_->LoadArchLocations(); });
    // A section that could not be read would show the controls' initial
    // values as if they were stored, and OK leaves it out: the operator is
    // told, and its controls take no edits that would be dropped.
    QStringList unread;
    for (const char* key : {"alarms", "main", "users", "mante", "units", "archiving", "joystick"}) {
        const QString section = QString::fromLatin1(key);
        if (loaded(section))
            continue;
        for (QWidget* w : sectionWidgets(section))
            if (w)
                w->setEnabled(false);
        unread << sectionCaption(section);
    }
    if (!unread.isEmpty())
        warn(GetText(kUnreadSectionsText).arg(unread.join(QStringLiteral(", "))));
    ShowTab(QStringLiteral("main"));
    if (!mrv::login::CurrentUserIsRoot()) {
        for (int i = tabConfig->count() - 1; i >= 0; --i)
            if (tabConfig->tabData(i).toString() != QLatin1String("users"))
                tabConfig->removeTab(i);
        ShowTab(QStringLiteral("users"));
    }
}

QList<QWidget*> frmConfig::sectionWidgets(const QString& section) const
{
    if (section == QLatin1String("alarms") || section == QLatin1String("main"))
        return general_->sectionWidgets(section);
    if (section == QLatin1String("users"))
        return {users_};
    if (section == QLatin1String("mante") || section == QLatin1String("units"))
        return maintenance_->sectionWidgets(section);
    if (section == QLatin1String("archiving"))
        return {archiving_};
    if (section == QLatin1String("joystick"))
        return {joystick_};
    return {};
}

QString frmConfig::sectionCaption(const QString& section)
{
    if (section == QLatin1String("alarms"))
        return GetText(441);
    if (section == QLatin1String("main"))
        return GetText(108);
    if (section == QLatin1String("users"))
        return GetText(163);
    if (section == QLatin1String("mante"))
        return GetText(451);
    if (section == QLatin1String("units"))
        return GetText(448);
    if (section == QLatin1String("archiving"))
        return GetText(20113);
    return GetText(435);
}

void frmConfig::PopupCommand(int item)
{
    if (item <= 0)
        return;
    const QString key = m_PUM->ItemKey(item).section(QLatin1Char('#'), 0, 0);
    if (key == QLatin1String("UnitDelete"))
        maintenance_->DeleteUnit();
    else if (key == QLatin1String("UserPrivExpand"))
        users_->OpenExpandPriv();
}

bool frmConfig::loadSection(const QString& section, const std::function<void()>& fill)
{
    try {
        fill();
        loaded_.insert(section);
        return true;
    } catch (const std::exception&) {
    }
    return false;
}

void frmConfig::ShowTab(const QString& key)
{
    QWidget* panel = nullptr;
    if (key == QLatin1String("main"))
        panel = general_;
    else if (key == QLatin1String("users"))
        panel = users_;
    else if (key == QLatin1String("mante"))
        panel = maintenance_;
    else if (key == QLatin1String("archiving"))
        panel = archiving_;
    else if (key == QLatin1String("joystick"))
        panel = joystick_;
    if (!panel)
        return;
    if (panel == users_)
        users_->showPanels();
    panels->setCurrentWidget(panel);
    // OK brings up the tab of a failed check: the strip points at the panel
    // shown, not at the tab clicked last.
    for (int i = 0; i < tabConfig->count(); ++i)
        if (tabConfig->tabData(i).toString() == key)
            tabConfig->setCurrentIndex(i);
}

// ---- OK ----

bool frmConfig::ok()
{
    // Root stores every tab; an administrator who is not root the users'
    // list (what the users tab lets them change); anyone else the own
    // password.
    const bool root = mrv::login::CurrentUserIsRoot();
    if (!root && !(currentUserAdministers() && loaded(QStringLiteral("users")))) {
        if (!users_->storeOwnPassword())
            return false;
        log(5093, GetText(5094));
        close();
        return true;
    }
    if ((root && (!general_->check() || !maintenance_->check())) || !users_->check())
        return false;

    ConfigSteps steps;
    try {
        if (root) {
            general_->statements(steps);
            maintenance_->statements(steps);
        }
        if (loaded(QStringLiteral("users")))
            users_->statements(steps);
        if (root && loaded(QStringLiteral("joystick")))
            joystick_->statements(steps);
        if (root && loaded(QStringLiteral("units")))
            maintenance_->UnitStatements(steps);
    } catch (const std::exception& e) {
        warn(GetText(6400).arg(GetText(181), QString::fromUtf8(e.what())));
        return false;
    }
    const bool portChanged = std::any_of(steps.cbegin(), steps.cend(), [](const ConfigStep& s) {
        return !s.sql.values().isEmpty() && s.sql.values().first().toString() == QLatin1String("PUBPORT");
    });
    const bool publishingChanged = root && general_->publishingChanged();
    const bool languageChanged = std::any_of(steps.cbegin(), steps.cend(), [](const ConfigStep& s) {
        return s.sql.text().startsWith(QLatin1String("update lng"));
    });

    mrv::brennix::WriteTransaction tx(db_);
    if (!tx.begin()) {
        warn(GetText(6400).arg(GetText(181), tx.error()));
        return false;
    }
    for (const ConfigStep& step : steps) {
        if (!tx.exec(step.sql)) {
            const QString why = tx.error();
            tx.rollback();
            warn(GetText(6400).arg(step.name, why));
            return false;
        }
    }
    if (!tx.commit()) {
        warn(GetText(6400).arg(GetText(181), tx.error()));
        return false;
    }

    // Stored: the client and the services follow.
    if (loaded(QStringLiteral("users")))
        users_->followStoredPasswords(root);
    if (!root) {
        log(5093, GetText(5094));
        close();
        return true;
    }
    if (loaded(QStringLiteral("alarms")))
        general_->StoreAlarmProgram();
    if (languageChanged)
        mrv::login::messageBoxes().show(this, QMessageBox::Information, windowTitle(), GetText(1045), QMessageBox::Ok);
    if (loaded(QStringLiteral("main")) && hooks_.setDispatcher)
        hooks_.setDispatcher(general_->txtDispatcher->text());
    // The service is told only of a change: an OK that leaves publishing as
    // it was asks for no rights and reports nothing about the service.
    if (publishingChanged)
        pub_->SetPubServiceMode(general_->ChkPub->isChecked(), !general_->ChkPub->isChecked());
    if (loaded(QStringLiteral("joystick")))
        joystick_->ApplyJoystick();
    if (portChanged)
        pub_->RestartPubService();
    log(5093, GetText(5094));
    close();
    return true;
}

void frmConfig::reject()
{
    if (closing_) {
        QDialog::reject();
        return;
    }
    close();
}

void frmConfig::closeEvent(QCloseEvent* event)
{
    closing_ = true;
    joystick_->stopListening();
    if (hooks_.writeUserLog)
        hooks_.writeUserLog(5069, GetText(5094));
    users_->closeExpandPriv();
    QDialog::closeEvent(event);
    closing_ = false;
}

} // namespace mrv::client::settings
