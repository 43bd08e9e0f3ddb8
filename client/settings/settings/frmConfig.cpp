#include "settings/frmConfig.h"
#include "settings/ConfigCommon.h"

#include "MRVJoystickControl/MRVJoystickControl.h"
#include "mrvclient/PopupMenu.h"
#include "mrvclient/modJoystick.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmExpandPriv.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/StartKit.h"
#include "mrvwindows/frmSkinAux.h"

#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"
#include "database/PrmSettings.h"
#include "database/Sql.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/Registry.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QSpinBox>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWindow>

namespace mrv::client::settings {

using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

namespace {
QPointer<frmConfig> g_instance;

constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kAlarmsValue = "AlarmsReception";
// "%1 could not be read ..." naming the sections whose loading failed.
constexpr int kUnreadSectionsText = 6440;
} // namespace

QList<QVariantList> queryRows(mrv::brennix::C_DBConnection& db, const Sql& sql)
{
    QSqlQuery query(db.ADODBConnection()->database());
    QString error;
    if (!sql.prepare(query, &error) || !query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        rows << row;
    }
    return rows;
}

std::optional<QVariant> prmRow(mrv::brennix::C_DBConnection& db, const QString& name, const char* column)
{
    const auto rows = queryRows(db, Sql(QStringLiteral("select %1 from prms where nm=?").arg(QLatin1String(column))) << name);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(0);
}

Sql setPrmStatement(const QString& name, const QString& value)
{
    const QString v = value.trimmed();
    // One row per name, written whole: the old one goes in the same
    // transaction.
    return Sql("insert or replace into prms (nm,val) values (?,?)")
           << name.trimmed() << (v.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v));
}

QString stars(const QString& text) { return QString(text.size(), QLatin1Char('*')); }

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
        mrv::login::messageBoxes().show(ownerRef, QMessageBox::Warning, GetText(156), GetText(2029), QMessageBox::Ok);
    });
    setWindowTitle(GetText(156));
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
    if (m_FrmExpandPriv)
        m_FrmExpandPriv->close();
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

bool frmConfig::isRoot() const { return mrv::login::CurrentUserIsRoot(); }

namespace {
QLineEdit* passwordBox(int maxLength, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(maxLength);
    return box;
}
} // namespace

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

    buildMain();
    buildUsers();
    buildMaintenance();
    buildArchiving();
    buildJoystick();
    for (QWidget* panel : {picMain, picUsers, picMantenimiento, picArchiving, picJoystick})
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

void frmConfig::buildMain()
{
    picMain = new QWidget;
    picMain->setObjectName(QStringLiteral("picMain"));
    auto* layout = new QVBoxLayout(picMain);

    auto* lang = new QGroupBox(GetText(438), picMain);
    lang->setObjectName(QStringLiteral("picOptLanguage"));
    auto* langForm = new QFormLayout(lang);
    CmbLng = new QComboBox(lang);
    langForm->addRow(GetText(269), CmbLng);
    layout->addWidget(lang);

    auto* pub = new QGroupBox(GetText(439), picMain);
    pub->setObjectName(QStringLiteral("picOptPublish"));
    auto* pubForm = new QFormLayout(pub);
    ChkPub = new QCheckBox(GetText(2028), pub);
    TxtPubUsr = passwordBox(8, pub);
    TxtPubUsr2 = passwordBox(8, pub);
    lblPub = new QLabel(GetText(105), pub);
    lblPub2 = new QLabel(GetText(122), pub);
    pubForm->addRow(ChkPub);
    pubForm->addRow(lblPub, TxtPubUsr);
    pubForm->addRow(lblPub2, TxtPubUsr2);
    layout->addWidget(pub);

    auto* ptz = new QGroupBox(QStringLiteral("PTZ"), picMain);
    ptz->setObjectName(QStringLiteral("picOptPTZ"));
    auto* ptzLayout = new QVBoxLayout(ptz);
    chkCtrlPtz = new QCheckBox(GetText(528), ptz);
    ptzLayout->addWidget(chkCtrlPtz);
    layout->addWidget(ptz);

    auto* disp = new QGroupBox(QStringLiteral("Dispatcher"), picMain);
    disp->setObjectName(QStringLiteral("picOptDispatcher"));
    auto* dispForm = new QFormLayout(disp);
    txtDispatcher = new QLineEdit(disp);
    dispForm->addRow(QStringLiteral("Dispatcher:"), txtDispatcher);
    layout->addWidget(disp);

    auto* alarms = new QGroupBox(GetText(441), picMain);
    alarms->setObjectName(QStringLiteral("picOptAlarms"));
    auto* alarmsLayout = new QVBoxLayout(alarms);
    chkAutoAlarms = new QCheckBox(GetText(400), alarms);
    optVarneth = new QRadioButton(GetText(401), alarms);
    optBrisholm = new QRadioButton(GetText(402), alarms);
    optVarneth->setChecked(true);
    optBrisholm->setVisible(false);
    alarmsLayout->addWidget(chkAutoAlarms);
    alarmsLayout->addWidget(optVarneth);
    alarmsLayout->addWidget(optBrisholm);
    layout->addWidget(alarms);
    layout->addStretch(1);

    auto pubRule = [this] {
        for (QWidget* w : std::initializer_list<QWidget*>{TxtPubUsr, TxtPubUsr2, lblPub, lblPub2})
            w->setEnabled(ChkPub->isChecked());
    };
    auto alarmRule = [this] {
        const bool on = chkAutoAlarms->isChecked();
        optVarneth->setEnabled(on);
        optBrisholm->setEnabled(on && QFileInfo::exists(QDir(hooks_.programFolder).filePath(QStringLiteral("brisholm"))));
    };
    pubRule();
    alarmRule();
    connect(ChkPub, &QCheckBox::toggled, this, [this, pubRule](bool on) {
        pubRule();
        log(on ? 5072 : 5091, GetText(2028));
    });
    connect(chkAutoAlarms, &QCheckBox::toggled, this, [this, alarmRule](bool on) {
        alarmRule();
        log(on ? 5072 : 5091, GetText(400));
    });
    connect(chkCtrlPtz, &QCheckBox::toggled, this, [this](bool on) { log(on ? 5072 : 5091, GetText(528)); });
    connect(CmbLng, &QComboBox::activated, this, [this] { log(5092, GetText(269) + QLatin1Char('\t') + CmbLng->currentText()); });
    connect(TxtPubUsr, &QLineEdit::textEdited, this, [this] { TxtPubUsr->setProperty("edited", true); });
    connect(TxtPubUsr, &QLineEdit::editingFinished, this, [this] {
        if (!TxtPubUsr->property("edited").toBool())
            return;
        TxtPubUsr->setProperty("edited", false);
        log(5092, GetText(105) + QLatin1Char(' ') + GetText(2028) + QLatin1Char('\t') + stars(TxtPubUsr->text()));
    });
}

void frmConfig::buildMaintenance()
{
    picMantenimiento = new QWidget;
    picMantenimiento->setObjectName(QStringLiteral("picMantenimiento"));
    auto* layout = new QVBoxLayout(picMantenimiento);

    auto* backup = new QGroupBox(GetText(443), picMantenimiento);
    auto* backupLayout = new QGridLayout(backup);
    chkDunmore = new QCheckBox(GetText(444), backup);
    chkDunmore->setChecked(true);
    Label9 = new QLabel(GetText(445), backup);
    txtBackup = new QLineEdit(QStringLiteral("1"), backup);
    txtBackup->setReadOnly(true);
    txtBackup->setAlignment(Qt::AlignRight);
    txtBackup->setMaxLength(3);
    udBack = new QSpinBox(backup);
    udBack->setRange(1, 20);
    udBack->setValue(1);
    Label11 = new QLabel(GetText(125), backup);
    backupLayout->addWidget(chkDunmore, 0, 0, 1, 4);
    backupLayout->addWidget(Label9, 1, 0);
    backupLayout->addWidget(txtBackup, 1, 1);
    backupLayout->addWidget(udBack, 1, 2);
    backupLayout->addWidget(Label11, 1, 3);

    Lvw = new QTreeWidget(backup);
    Lvw->setObjectName(QStringLiteral("Lvw"));
    Lvw->setRootIsDecorated(false);
    Lvw->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lvw->setHeaderLabels({GetText(20108), GetText(20109)});
    Lvw->setContextMenuPolicy(Qt::CustomContextMenu);
    backupLayout->addWidget(Lvw, 2, 0, 1, 4);
    auto* lblEspFree = new QLabel(GetText(448) + QLatin1Char(':'), backup);
    txtEspFree = new QLineEdit(QStringLiteral("10"), backup);
    txtEspFree->setReadOnly(true);
    txtEspFree->setMaxLength(3);
    UpEspFree = new QSpinBox(backup);
    UpEspFree->setRange(1, 99);
    UpEspFree->setValue(10);
    backupLayout->addWidget(lblEspFree, 3, 0);
    backupLayout->addWidget(txtEspFree, 3, 1);
    backupLayout->addWidget(UpEspFree, 3, 2);
    layout->addWidget(backup);

    lblEspFree->setObjectName(QStringLiteral("lblEspFree"));
    auto* open = new QGroupBox(GetText(449), picMantenimiento);
    open->setObjectName(QStringLiteral("fraModOpen"));
    auto* openForm = new QFormLayout(open);
    cmbModOpen = new QComboBox(open);
    openForm->addRow(GetText(450), cmbModOpen);
    layout->addWidget(open);

    auto* ports = new QGroupBox(GetText(456), picMantenimiento);
    ports->setObjectName(QStringLiteral("fraPorts"));
    auto* portsForm = new QFormLayout(ports);
    txtPubPort = new QLineEdit(QStringLiteral("900"), ports);
    txtProxyPort = new QLineEdit(QStringLiteral("901"), ports);
    cmdDefPorts = new QPushButton(GetText(459), ports);
    portsForm->addRow(GetText(457), txtPubPort);
    portsForm->addRow(GetText(458), txtProxyPort);
    portsForm->addRow(cmdDefPorts);
    layout->addWidget(ports);
    layout->addStretch(1);

    auto backupRule = [this] {
        for (QWidget* w : std::initializer_list<QWidget*>{Label9, Label11, txtBackup, udBack})
            w->setEnabled(chkDunmore->isChecked());
    };
    connect(chkDunmore, &QCheckBox::toggled, this, [this, backupRule](bool on) {
        backupRule();
        log(on ? 5072 : 5091, GetText(444));
    });
    connect(udBack, &QSpinBox::valueChanged, this, [this](int value) {
        txtBackup->setText(QString::number(value));
        log(5092, GetText(445) + QLatin1Char('\t') + QString::number(value) + QLatin1Char(' ') + GetText(125));
    });
    connect(cmbModOpen, &QComboBox::activated, this, [this] {
        log(5092, GetText(450) + QLatin1Char(' ') + GetText(449) + QLatin1Char('\t') + cmbModOpen->currentText());
    });
    for (auto [box, text] : {std::pair{txtPubPort, 461}, std::pair{txtProxyPort, 462}}) {
        QLineEdit* b = box;
        const int t = text;
        connect(b, &QLineEdit::textEdited, this, [b] { b->setProperty("edited", true); });
        connect(b, &QLineEdit::editingFinished, this, [this, b, t] {
            if (!b->property("edited").toBool())
                return;
            b->setProperty("edited", false);
            log(5092, GetText(t) + QLatin1Char('\t') + b->text());
        });
    }
    connect(cmdDefPorts, &QPushButton::clicked, this, [this] {
        txtPubPort->setText(QStringLiteral("900"));
        txtProxyPort->setText(QStringLiteral("901"));
        log(5092, GetText(461) + QLatin1Char('\t') + txtPubPort->text());
        log(5092, GetText(462) + QLatin1Char('\t') + txtProxyPort->text());
    });

    connect(Lvw, &QTreeWidget::itemClicked, this, [this] { LvwItemClick(); });
    connect(Lvw, &QTreeWidget::customContextMenuRequested, this, [this] {
        if (Lvw->currentItem() && m_PUM->LoadMenu(QStringLiteral("UNIT")))
            m_PUM->Show(PopupMenu::kAtPointer, PopupMenu::kAtPointer);
    });
    connect(UpEspFree, &QSpinBox::valueChanged, this, [this] { UpEspFreeChange(); });
}

void frmConfig::load()
{
    // Every section loads on its own: one that fails keeps its controls as
    // built and is left out of OK, so OK never writes values it never read.
    loadSection(QStringLiteral("alarms"), [this] { LoadAlarmProgram(); });
    loadSection(QStringLiteral("joystick"), [this] {
        chkJoystick->setEnabled(!hooks_.controllers().isEmpty());
        LoadJoystickActions();
        LoadJoystickButtons();
    });
    loadSection(QStringLiteral("users"), [this] { LoadUsers(); });
    loadSection(QStringLiteral("main"), [this] { LoadGeneral(); });
    if (loaded(QStringLiteral("joystick")))
        LoadJoystickDevices();
    for (auto [key, caption] : {std::pair{"users", GetText(163)}, std::pair{"mante", GetText(451)},
                                std::pair{"archiving", QStringLiteral("Archiving")},
                                std::pair{"joystick", QStringLiteral("Joystick")}}) {
        const int index = tabConfig->addTab(caption);
        tabConfig->setTabData(index, QString::fromLatin1(key));
    }
    loadSection(QStringLiteral("mante"), [this] { LoadMaintenance(); });
    loadSection(QStringLiteral("units"), [this] {
        LoadUnits();
        if (Lvw->topLevelItemCount() > 0) {
            Lvw->setCurrentItem(Lvw->topLevelItem(0));
            LvwItemClick();
        }
    });
    loadSection(QStringLiteral("archiving"), [this] { LoadArchLocations(); });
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
    if (!isRoot()) {
        for (int i = tabConfig->count() - 1; i >= 0; --i)
            if (tabConfig->tabData(i).toString() != QLatin1String("users"))
                tabConfig->removeTab(i);
        ShowTab(QStringLiteral("users"));
    }
}

QList<QWidget*> frmConfig::sectionWidgets(const QString& section) const
{
    auto named = [this](const char* name) { return findChild<QWidget*>(QLatin1String(name)); };
    if (section == QLatin1String("alarms"))
        return {named("picOptAlarms")};
    if (section == QLatin1String("main"))
        return {named("picOptLanguage"), named("picOptPublish"), named("picOptPTZ"), named("picOptDispatcher")};
    if (section == QLatin1String("users"))
        return {picUsers};
    if (section == QLatin1String("mante"))
        return {chkDunmore, Label9, txtBackup, udBack, Label11, named("fraModOpen"), named("fraPorts")};
    if (section == QLatin1String("units"))
        return {Lvw, named("lblEspFree"), txtEspFree, UpEspFree};
    if (section == QLatin1String("archiving"))
        return {picArchiving};
    if (section == QLatin1String("joystick"))
        return {picJoystick};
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
        return QStringLiteral("Archiving");
    return QStringLiteral("Joystick");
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
        panel = picMain;
    else if (key == QLatin1String("users"))
        panel = picUsers;
    else if (key == QLatin1String("mante"))
        panel = picMantenimiento;
    else if (key == QLatin1String("archiving"))
        panel = picArchiving;
    else if (key == QLatin1String("joystick"))
        panel = picJoystick;
    if (!panel)
        return;
    if (panel == picUsers) {
        const bool admin = isAdmin();
        picOptUsers->setVisible(admin);
        PicChkUsers->setVisible(admin);
        picPwd->setVisible(!admin && mrv::login::g_UsersOn);
    }
    panels->setCurrentWidget(panel);
}

// ---- General settings ----

void frmConfig::LoadAlarmProgram()
{
    const mrv::platform::Registry registry;
    const auto value = registry.readString(kRunKey, kAlarmsValue);
    if (!value || value->empty())
        return;
    chkAutoAlarms->setChecked(true);
    const bool brisholm = QString::fromStdString(*value).contains(QLatin1String("brisholm"), Qt::CaseInsensitive);
    (brisholm ? optBrisholm : optVarneth)->setChecked(true);
}

void frmConfig::StoreAlarmProgram()
{
    mrv::platform::Registry registry;
    const QString program = QDir(hooks_.programFolder)
                                .filePath(optBrisholm->isChecked() ? QStringLiteral("brisholm") : QStringLiteral("varneth"));
    QString folder = hooks_.autostartFolder;
    if (folder.isEmpty())
        folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("autostart"));
    const QString entry = QDir(folder).filePath(QStringLiteral("AlarmsReception.desktop"));
    // Failures are not reported: the stored choice stays as it was.
    if (chkAutoAlarms->isChecked()) {
        registry.writeString(kRunKey, kAlarmsValue, program.toStdString());
        QDir().mkpath(folder);
        QSaveFile file(entry);
        if (file.open(QIODevice::WriteOnly)) {
            file.write("[Desktop Entry]\nType=Application\nName=AlarmsReception\nExec=\"" + program.toUtf8() +
                       "\"\nX-GNOME-Autostart-enabled=true\n");
            file.commit();
        }
    } else {
        registry.deleteValue(kRunKey, kAlarmsValue);
        QFile::remove(entry);
    }
}

void frmConfig::LoadGeneral()
{
    CmbLng->clear();
    int select = -1;
    for (const QVariantList& row : queryRows(db_, Sql("select value, actv from lng"))) {
        bool number = false;
        const int value = row.value(0).toString().trimmed().toInt(&number);
        if (!number)
            continue;
        CmbLng->addItem(GetText(value), value);
        if (row.value(1).toString().trimmed() == QLatin1String("1")) {
            languageAtLoad_ = value;
            select = CmbLng->count() - 1;
        }
    }
    if (CmbLng->count() > 0)
        CmbLng->setCurrentIndex(select >= 0 ? select : 0);

    // Publishing is on while the row exists; its password is never shown.
    const auto pub = prmRow(db_, QStringLiteral("PUB"), "val");
    pubStored_ = pub.has_value();
    pubStoredEmpty_ = !pub || pub->toString().isEmpty();
    ChkPub->setChecked(pubStored_);
    txtDispatcher->setText(mrv::brennix::GetPrmDef(db_, QStringLiteral("DISPATCHER"), {}));
    chkCtrlPtz->setChecked(mrv::brennix::GetPrmDef(db_, QStringLiteral("CPTZ"), QStringLiteral("0")) == QLatin1String("1"));
}

void frmConfig::LoadMaintenance()
{
    cmbModOpen->clear();
    for (int i = 0; i < 3; ++i)
        cmbModOpen->addItem(GetText(426 + i), i);
    QString error;
    const QString copies = mrv::brennix::GetPrmDef(db_, QStringLiteral("NBDG"), QStringLiteral("10"), &error).trimmed();
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    if (copies != QLatin1String("0")) {
        bool number = false;
        const int n = copies.toInt(&number);
        if (!number || n < 1 || n > 20)
            throw std::runtime_error("NBDG holds no copy count of 1 to 20");
        chkDunmore->setChecked(true);
        udBack->setValue(n);
    } else {
        chkDunmore->setChecked(false);
        udBack->setValue(10);
    }
    txtBackup->setText(QString::number(udBack->value()));
    const auto mode = prmRow(db_, QStringLiteral("recopenmode"), "val");
    if (!mode) {
        cmbModOpen->setCurrentIndex(0);
    } else {
        bool number = false;
        const int m = mode->toString().trimmed().toInt(&number);
        if (!number || m < 0 || m > 2)
            throw std::runtime_error("recopenmode is not 0, 1 or 2");
        cmbModOpen->setCurrentIndex(m);
    }
    txtPubPort->setText(mrv::brennix::GetPrmDef(db_, QStringLiteral("PUBPORT"), QStringLiteral("900")));
}

bool frmConfig::checkGeneral()
{
    if (loaded(QStringLiteral("main")) && ChkPub->isChecked()) {
        if (TxtPubUsr->text() != TxtPubUsr2->text()) {
            warn(GetText(437));
            ShowTab(QStringLiteral("main"));
            return false;
        }
        // The publishing service refuses every remote request without a
        // password; an empty one is never stored while it is on.
        if (TxtPubUsr->text().trimmed().isEmpty() && (!pubStored_ || pubStoredEmpty_)) {
            warn(GetText(6403));
            ShowTab(QStringLiteral("main"));
            return false;
        }
    }
    if (loaded(QStringLiteral("mante"))) {
        bool number = false;
        const int port = txtPubPort->text().trimmed().toInt(&number);
        if (!number || port < 1 || port > 65535) {
            warn(GetText(6404));
            ShowTab(QStringLiteral("mante"));
            return false;
        }
    }
    return true;
}

bool frmConfig::GeneralStatements(Steps& steps)
{
    if (loaded(QStringLiteral("main"))) {
        const QVariant chosen = CmbLng->currentData();
        if (CmbLng->count() >= 2 && chosen.isValid() && chosen.toInt() != languageAtLoad_) {
            steps << Step{GetText(438), Sql("update lng set actv=0")};
            steps << Step{GetText(438), Sql("update lng set actv=1 where value=?") << chosen.toInt()};
        }
        if (!ChkPub->isChecked()) {
            steps << Step{GetText(439), Sql("delete from prms where nm=?") << QStringLiteral("PUB")};
        } else if (!TxtPubUsr->text().trimmed().isEmpty()) {
            QString password = TxtPubUsr->text();
            while (password.startsWith(QLatin1Char(' ')))
                password.remove(0, 1);
            steps << Step{GetText(439), Sql("insert or replace into prms (nm,val) values (?,?)") << QStringLiteral("PUB") << password};
        }
        steps << Step{QStringLiteral("PTZ"), setPrmStatement(QStringLiteral("CPTZ"), chkCtrlPtz->isChecked() ? QStringLiteral("1") : QStringLiteral("0"))};
        steps << Step{QStringLiteral("Dispatcher"), setPrmStatement(QStringLiteral("DISPATCHER"), txtDispatcher->text())};
    }
    if (loaded(QStringLiteral("mante"))) {
        steps << Step{GetText(443), setPrmStatement(QStringLiteral("NBDG"), chkDunmore->isChecked() ? txtBackup->text().trimmed() : QStringLiteral("0"))};
        steps << Step{GetText(449), setPrmStatement(QStringLiteral("recopenmode"), QString::number(cmbModOpen->currentData().toInt()))};
        if (mrv::brennix::GetPrmDef(db_, QStringLiteral("PUBPORT"), QStringLiteral("900")) != txtPubPort->text().trimmed())
            steps << Step{GetText(456), setPrmStatement(QStringLiteral("PUBPORT"), txtPubPort->text())};
    }
    return true;
}

// ---- OK ----

bool frmConfig::ok()
{
    // Root stores every tab; an administrator who is not root the users'
    // list (what the users tab lets them change); anyone else the own
    // password.
    const bool root = isRoot();
    if (!root && !(isAdmin() && loaded(QStringLiteral("users"))))
        return okOwnPassword();
    if ((root && !checkGeneral()) || !checkUsers())
        return false;

    Steps steps;
    try {
        if (root)
            GeneralStatements(steps);
        if (loaded(QStringLiteral("users")) && !UsersStatements(steps))
            return false;
        if (root && loaded(QStringLiteral("joystick")))
            JoystickStatements(steps);
        if (root && loaded(QStringLiteral("units")))
            UnitStatements(steps);
    } catch (const std::exception& e) {
        warn(GetText(6400).arg(GetText(156), QString::fromUtf8(e.what())));
        return false;
    }
    const bool portChanged = std::any_of(steps.cbegin(), steps.cend(), [](const Step& s) {
        return !s.sql.values().isEmpty() && s.sql.values().first().toString() == QLatin1String("PUBPORT");
    });
    const bool languageChanged = std::any_of(steps.cbegin(), steps.cend(), [](const Step& s) {
        return s.sql.text().startsWith(QLatin1String("update lng"));
    });

    mrv::brennix::WriteTransaction tx(db_);
    if (!tx.begin()) {
        warn(GetText(6400).arg(GetText(156), tx.error()));
        return false;
    }
    for (const Step& step : steps) {
        if (!tx.exec(step.sql)) {
            const QString why = tx.error();
            tx.rollback();
            warn(GetText(6400).arg(step.name, why));
            return false;
        }
    }
    if (!tx.commit()) {
        warn(GetText(6400).arg(GetText(156), tx.error()));
        return false;
    }

    // Stored: the client and the services follow.
    if (loaded(QStringLiteral("users"))) {
        const QString rootNew = txtRootPwd->text();
        if (!rootNew.isEmpty() && root)
            mrv::login::SetCurrentUser(mrv::login::g_UserName, rootNew, mrv::login::g_UserPrivs);
        if (!root && chkUsers->isChecked())
            for (int i = 0; i < lvwUsers->topLevelItemCount(); ++i) {
                const QTreeWidgetItem* item = lvwUsers->topLevelItem(i);
                const QString password = item->data(0, kNewPasswordRole).toString();
                if (item->text(ColName) == mrv::login::g_UserName && !password.isEmpty())
                    mrv::login::SetCurrentUser(mrv::login::g_UserName, password, mrv::login::g_UserPrivs);
            }
    }
    if (!root) {
        log(5093, GetText(5094));
        close();
        return true;
    }
    if (loaded(QStringLiteral("alarms")))
        StoreAlarmProgram();
    if (languageChanged)
        mrv::login::messageBoxes().show(this, QMessageBox::Information, windowTitle(), GetText(1045), QMessageBox::Ok);
    if (loaded(QStringLiteral("main"))) {
        if (hooks_.setDispatcher)
            hooks_.setDispatcher(txtDispatcher->text());
        if (ChkPub->isChecked())
            pub_->SetPubServiceMode(true, false);
        else
            pub_->SetPubServiceMode(false, true);
    }
    if (loaded(QStringLiteral("joystick")))
        ApplyJoystick();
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
    if (listening_)
        disconnect(listening_, nullptr, this, nullptr);
    listening_ = nullptr;
    if (hooks_.writeUserLog)
        hooks_.writeUserLog(5069, GetText(5094));
    if (m_FrmExpandPriv) {
        m_FrmExpandPriv->close();
        m_FrmExpandPriv = nullptr;
    }
    QDialog::closeEvent(event);
    closing_ = false;
}

} // namespace mrv::client::settings
