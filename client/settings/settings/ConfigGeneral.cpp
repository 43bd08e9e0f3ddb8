/*
 * Builds the main tab of the settings dialog, fills it from the database and turns the operator's
 * choices back into SQL steps. LoadGeneral records what was stored in languageAtLoad_, pubStored_
 * and pubStoredEmpty_, and check, publishingChanged and statements measure the widgets against
 * those, so it has to run before them. statements only appends to the caller's list and runs
 * nothing itself. The alarm program's start takes a separate path outside the database:
 * LoadAlarmProgram and StoreAlarmProgram work on an autostart file, and the latter also on a
 * registry value.
 */
#include "settings/ConfigGeneral.h"
#include "settings/ConfigHooks.h"

#include "mrvlang/mdl_ml.h"

#include "database/C_DBConnection.h"
#include "database/PrmSettings.h"

#include "mrv/platform/Registry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace mrv::client::settings {

using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

namespace {

// Programs named under this key start at logon on Windows. Storing and deleting must use the same
// key and value name, or unticking the box would leave the old entry behind.
constexpr const char* kRunKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr const char* kAlarmsValue = "AlarmsReception";

// The parent owns the returned box, so callers keep a plain pointer and never delete it.
QLineEdit* passwordBox(int maxLength, QWidget* parent)
{
    auto* box = new QLineEdit(parent);
    box->setEchoMode(QLineEdit::Password);
    box->setMaxLength(maxLength);
    return box;
}

} // namespace

// The two rules are run once by hand after the widgets exist, because toggled fires only on a
// change: both boxes start unticked, and their dependent fields would otherwise stay enabled until
// the first click.
GeneralPage::GeneralPage(frmConfig& window) : ConfigPage(window, QStringLiteral("picMain"))
{
    auto* layout = new QVBoxLayout(this);

    auto* lang = new QGroupBox(GetText(438), this);
    // sectionWidgets finds the group boxes by these object names. Renaming one here alone puts a
    // null pointer in its list.
    lang->setObjectName(QStringLiteral("picOptLanguage"));
    auto* langForm = new QFormLayout(lang);
    CmbLng = new QComboBox(lang);
    langForm->addRow(GetText(269), CmbLng);
    layout->addWidget(lang);

    auto* pub = new QGroupBox(GetText(439), this);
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

    auto* ptz = new QGroupBox(GetText(5079), this);
    ptz->setObjectName(QStringLiteral("picOptPTZ"));
    auto* ptzLayout = new QVBoxLayout(ptz);
    chkCtrlPtz = new QCheckBox(GetText(528), ptz);
    ptzLayout->addWidget(chkCtrlPtz);
    layout->addWidget(ptz);

    auto* disp = new QGroupBox(GetText(20114), this);
    disp->setObjectName(QStringLiteral("picOptDispatcher"));
    auto* dispForm = new QFormLayout(disp);
    txtDispatcher = new QLineEdit(disp);
    dispForm->addRow(GetText(20114) + QLatin1Char(':'), txtDispatcher);
    layout->addWidget(disp);

    auto* alarms = new QGroupBox(GetText(441), this);
    alarms->setObjectName(QStringLiteral("picOptAlarms"));
    auto* alarmsLayout = new QVBoxLayout(alarms);
    chkAutoAlarms = new QCheckBox(GetText(400), alarms);
    optVarneth = new QRadioButton(GetText(401), alarms);
    optBrisholm = new QRadioButton(GetText(402), alarms);
    // The radio buttons share a parent and so exclude each other; one is ticked from the start so
    // that StoreAlarmProgram has a program to name. The hidden one can still be ticked by
    // LoadAlarmProgram, which keeps such a stored choice through the next store.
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
        // The program file is looked for each time the rule runs, so ticking the box again picks
        // up a program that has since been added to the folder.
        optBrisholm->setEnabled(on && QFileInfo::exists(QDir(hooks().programFolder).filePath(QStringLiteral("brisholm"))));
    };
    pubRule();
    alarmRule();
    // toggled also fires when LoadGeneral sets the box, so the password fields follow the loaded
    // state without a call there.
    connect(ChkPub, &QCheckBox::toggled, this, [this, pubRule](bool on) {
        pubRule();
        log(on ? 5072 : 5091, GetText(2028));
    });
    connect(chkAutoAlarms, &QCheckBox::toggled, this, [this, alarmRule](bool on) {
        alarmRule();
        log(on ? 5072 : 5091, GetText(400));
    });
    connect(chkCtrlPtz, &QCheckBox::toggled, this, [this](bool on) { log(on ? 5072 : 5091, GetText(528)); });
    // activated comes only from the user's own choice, so filling the list in LoadGeneral logs
    // nothing here.
    connect(CmbLng, &QComboBox::activated, this, [this] { log(5092, GetText(269) + QLatin1Char('\t') + CmbLng->currentText()); });
    // editingFinished also comes when the field merely loses focus. The property, set only by
    // typing, limits the log to one entry for each real edit.
    connect(TxtPubUsr, &QLineEdit::textEdited, this, [this] { TxtPubUsr->setProperty("edited", true); });
    connect(TxtPubUsr, &QLineEdit::editingFinished, this, [this] {
        if (!TxtPubUsr->property("edited").toBool())
            return;
        TxtPubUsr->setProperty("edited", false);
        log(5092, GetText(105) + QLatin1Char(' ') + GetText(2028) + QLatin1Char('\t') + stars(TxtPubUsr->text()));
    });
}

// An unknown section gives an empty list, not an error.
QList<QWidget*> GeneralPage::sectionWidgets(const QString& section) const
{
    auto named = [this](const char* name) { return findChild<QWidget*>(QLatin1String(name)); };
    if (section == QLatin1String("alarms"))
        return {named("picOptAlarms")};
    if (section == QLatin1String("main"))
        return {named("picOptLanguage"), named("picOptPublish"), named("picOptPTZ"), named("picOptDispatcher")};
    return {};
}

// Both loading and storing take the path from here, so they cannot drift apart. With no folder in
// the hooks it falls back to the user's configuration folder, on Linux typically
// ~/.config/autostart/AlarmsReception.desktop.
QString GeneralPage::AlarmProgramEntry()
{
    QString folder = hooks().autostartFolder;
    if (folder.isEmpty())
        folder = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(QStringLiteral("autostart"));
    return QDir(folder).filePath(QStringLiteral("AlarmsReception.desktop"));
}

// The operator's own autostart entry tells the choice: the machine's
// registry is the administrator's, which an operator's write does not reach.
void GeneralPage::LoadAlarmProgram()
{
    // The file's presence is the choice itself. If it is missing or unreadable, the box and radio
    // buttons stay as they were.
    QFile file(AlarmProgramEntry());
    if (!file.open(QIODevice::ReadOnly))
        return;
    chkAutoAlarms->setChecked(true);
    // StoreAlarmProgram writes the program's path into the Exec line, so a search for the name is
    // enough: a path ending in /brisholm ticks optBrisholm, and a file without that word ticks
    // optVarneth.
    const bool brisholm = file.readAll().contains("brisholm");
    (brisholm ? optBrisholm : optVarneth)->setChecked(true);
}

void GeneralPage::StoreAlarmProgram()
{
    mrv::platform::Registry registry;
    const QString program = QDir(hooks().programFolder)
                                .filePath(optBrisholm->isChecked() ? QStringLiteral("brisholm") : QStringLiteral("varneth"));
    const QString entry = AlarmProgramEntry();
    const QString folder = QFileInfo(entry).path();
    // Failures are not reported: the stored choice stays as it was.
    if (chkAutoAlarms->isChecked()) {
        registry.writeString(kRunKey, kAlarmsValue, program.toStdString());
        // QSaveFile does not create missing folders, so the path has to exist before the file is
        // opened.
        QDir().mkpath(folder);
        // The text goes to a temporary file that replaces the entry only at commit, so a failed
        // write leaves the previous entry whole.
        QSaveFile file(entry);
        if (file.open(QIODevice::WriteOnly)) {
            // The quotes keep a program path with spaces together as one command.
            file.write("[Desktop Entry]\nType=Application\nName=AlarmsReception\nExec=\"" + program.toUtf8() +
                       "\"\nX-GNOME-Autostart-enabled=true\n");
            file.commit();
        }
    } else {
        // Both places are cleared, as both were written. Removing a file that is not there merely
        // returns false.
        registry.deleteValue(kRunKey, kAlarmsValue);
        QFile::remove(entry);
    }
}

void GeneralPage::LoadGeneral()
{
    CmbLng->clear();
    // Stays -1 when no row is active, and the first language is then shown. If several rows are
    // active, the last one wins.
    int select = -1;
    for (const QVariantList& row : queryRows(db(), Sql("select value, actv from lng"))) {
        bool number = false;
        const int value = row.value(0).toString().trimmed().toInt(&number);
        // The number is both the caption's text number and the stored value: a row of 271 and 1
        // adds GetText(271) with data 271 and sets languageAtLoad_ to 271. Rows that hold no
        // number are left out.
        if (!number)
            continue;
        // Text numbers: 270, 271, 352, 389, 463 (the languages a row of table lng names)
        CmbLng->addItem(GetText(value), value);
        if (row.value(1).toString().trimmed() == QLatin1String("1")) {
            languageAtLoad_ = value;
            select = CmbLng->count() - 1;
        }
    }
    if (CmbLng->count() > 0)
        CmbLng->setCurrentIndex(select >= 0 ? select : 0);

    // Publishing is on while the row exists; its password is never shown.
    const auto pub = prmRow(db(), QStringLiteral("PUB"), "val");
    // Three states result: no row gives false and true, a row with an empty value true and true, a
    // row with a password true and false. Only in the last may check() accept a blank password
    // field.
    pubStored_ = pub.has_value();
    pubStoredEmpty_ = !pub || pub->toString().isEmpty();
    ChkPub->setChecked(pubStored_);
    txtDispatcher->setText(mrv::brennix::GetPrmDef(db(), QStringLiteral("DISPATCHER"), {}));
    chkCtrlPtz->setChecked(mrv::brennix::GetPrmDef(db(), QStringLiteral("CPTZ"), QStringLiteral("0")) == QLatin1String("1"));
}

// Passes at once when the tab was never loaded or publishing is off, since no password is then
// stored.
bool GeneralPage::check()
{
    if (!loaded(QStringLiteral("main")) || !ChkPub->isChecked())
        return true;
    // The texts are compared as typed, so "ab" and "ab " differ. Two empty fields agree and go on
    // to the next test.
    if (TxtPubUsr->text() != TxtPubUsr2->text()) {
        warn(GetText(437));
        showTab(QStringLiteral("main"));
        return false;
    }
    // The publishing service refuses every remote request without a
    // password; an empty one is never stored while it is on.
    if (TxtPubUsr->text().trimmed().isEmpty() && (!pubStored_ || pubStoredEmpty_)) {
        warn(GetText(6403));
        showTab(QStringLiteral("main"));
        return false;
    }
    return true;
}

// The comparison is with the state LoadGeneral found. Any password typed while publishing is on
// counts as a change, even the same one again, because the stored one is not kept for comparison.
bool GeneralPage::publishingChanged() const
{
    if (!loaded(QStringLiteral("main")))
        return false;
    return ChkPub->isChecked() != pubStored_ || (ChkPub->isChecked() && !TxtPubUsr->text().trimmed().isEmpty());
}

void GeneralPage::statements(ConfigSteps& steps) const
{
    if (!loaded(QStringLiteral("main")))
        return;
    const QVariant chosen = CmbLng->currentData();
    if (CmbLng->count() >= 2 && chosen.isValid() && chosen.toInt() != languageAtLoad_) {
        // All rows are cleared before the chosen one is set. In the reverse order no language
        // would remain active.
        steps << ConfigStep{GetText(438), Sql("update lng set actv=0")};
        steps << ConfigStep{GetText(438), Sql("update lng set actv=1 where value=?") << chosen.toInt()};
    }
    if (!ChkPub->isChecked()) {
        steps << ConfigStep{GetText(439), Sql("delete from prms where nm=?") << QStringLiteral("PUB")};
    } else if (!TxtPubUsr->text().trimmed().isEmpty()) {
        // Only leading spaces go: "  ab " is stored as "ab ". The loop ends because the text is
        // known to hold something other than spaces. A blank field adds no step, which leaves the
        // stored password in place.
        QString password = TxtPubUsr->text();
        while (password.startsWith(QLatin1Char(' ')))
            password.remove(0, 1);
        steps << ConfigStep{GetText(439), Sql("insert or replace into prms (nm,val) values (?,?)") << QStringLiteral("PUB") << password};
    }
    // This step and the next are added whether or not the value changed, unlike the language.
    steps << ConfigStep{GetText(5079),
                        setPrmStatement(QStringLiteral("CPTZ"), chkCtrlPtz->isChecked() ? QStringLiteral("1") : QStringLiteral("0"))};
    steps << ConfigStep{GetText(20114), setPrmStatement(QStringLiteral("DISPATCHER"), txtDispatcher->text())};
}

} // namespace mrv::client::settings
