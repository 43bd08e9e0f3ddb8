/*
 * Runs the page where archive locations are listed, added, changed and deleted, writing each
 * change to the database at the press of its button. LoadArchLocations fills the list, a click on
 * a row copies it into the edit fields, and the three buttons work from those fields or the
 * current row. Each list item carries the row's id and user name in hidden data, which is how a
 * later save or delete finds its record. A change goes to the database first and to the list and
 * the user log only once that succeeded.
 */
#include "settings/ConfigArchive.h"

#include "MRVFileFolder/MRVBrowseFolder.h"
#include "mrvarchloc/frmAddArchLocation.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"

#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>

namespace mrv::client::settings {

using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;

namespace {
constexpr int kIdRole = Qt::UserRole;
constexpr int kUserRole = Qt::UserRole + 1;

// An empty text becomes a null QVariant that still has the string type, so the column gets NULL
// and not an empty string.
QVariant textOrNull(const QString& text) { return text.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(text); }
} // namespace

ArchivingPage::ArchivingPage(frmConfig& window) : ConfigPage(window, QStringLiteral("picArchiving"))
{
    auto* grid = new QGridLayout(this);
    Txt_Name = new QLineEdit(this);
    Txt_Dir = new QLineEdit(this);
    Cmd_Dir = new QPushButton(QStringLiteral("...."), this);
    Frame8 = new QGroupBox(GetText(393), this);
    auto* creds = new QGridLayout(Frame8);
    txt_usr = new QLineEdit(Frame8);
    txt_usr->setMaxLength(16);
    txt_pwd = new QLineEdit(Frame8);
    txt_pwd->setMaxLength(16);
    txt_pwd->setEchoMode(QLineEdit::Password);
    auto* lblUsr = new QLabel(GetText(104) + QLatin1Char(':'), Frame8);
    auto* lblPwd = new QLabel(GetText(105) + QLatin1Char(':'), Frame8);
    lblUsr->setObjectName(QStringLiteral("lblArchUsr"));
    lblPwd->setObjectName(QStringLiteral("lblArchPwd"));
    creds->addWidget(lblUsr, 0, 0);
    creds->addWidget(txt_usr, 0, 1);
    creds->addWidget(lblPwd, 1, 0);
    creds->addWidget(txt_pwd, 1, 1);
    imgAddArchLocation = new QToolButton(this);
    imgSaveArchLocation = new QToolButton(this);
    imgDelArchLocation = new QToolButton(this);
    for (auto [button, key, tip] : {std::tuple{imgAddArchLocation, "arrowdown", 354},
                                    std::tuple{imgSaveArchLocation, "save", 354}, std::tuple{imgDelArchLocation, "del", 353}}) {
        button->setText(QString::fromLatin1(key));
        button->setToolTip(GetText(tip));
        button->setAutoRaise(true);
    }
    lvwArchLocations = new QTreeWidget(this);
    lvwArchLocations->setObjectName(QStringLiteral("lvwArchLocations"));
    lvwArchLocations->setRootIsDecorated(false);
    lvwArchLocations->setHeaderLabels({GetText(114), GetText(234)});
    grid->addWidget(new QLabel(GetText(114) + QLatin1Char(':'), this), 0, 0);
    grid->addWidget(Txt_Name, 0, 1, 1, 2);
    grid->addWidget(new QLabel(GetText(234) + QLatin1Char(':'), this), 1, 0);
    grid->addWidget(Txt_Dir, 1, 1);
    grid->addWidget(Cmd_Dir, 1, 2);
    grid->addWidget(Frame8, 2, 0, 1, 3);
    auto* images = new QHBoxLayout;
    images->addWidget(imgAddArchLocation);
    images->addWidget(imgSaveArchLocation);
    images->addWidget(imgDelArchLocation);
    images->addStretch(1);
    grid->addLayout(images, 3, 0, 1, 3);
    grid->addWidget(lvwArchLocations, 4, 0, 1, 3);
    // textChanged fires only on a change, so the state that fits the empty folder field is set by
    // hand here.
    EnableCredentials(false);

    // textChanged also fires for setText, so picking a folder or clicking a row switches the
    // credentials as typing does.
    connect(Txt_Dir, &QLineEdit::textChanged, this,
            [this](const QString& text) { EnableCredentials(mrv::client::frmAddArchLocation::IsSharePath(text)); });
    connect(Cmd_Dir, &QPushButton::clicked, this, [this] {
        mrv::client::MRVBrowseFolder picker;
        picker.Remote = false;
        const QString folder = picker.Browse(Txt_Dir->text(), dialog());
        if (folder.isEmpty())
            return;
        Txt_Dir->setText(folder);
        mrv::client::frmAddArchLocation::ApplyShareMounts(Txt_Dir);
        Txt_Dir->setFocus();
    });
    mrv::client::frmAddArchLocation::FollowShareMounts(Txt_Dir);
    connect(imgAddArchLocation, &QToolButton::clicked, this, [this] { AddArchLocation(); });
    connect(imgSaveArchLocation, &QToolButton::clicked, this, [this] { SaveArchLocation(); });
    connect(imgDelArchLocation, &QToolButton::clicked, this, [this] { DeleteArchLocation(); });
    // itemClicked comes for the current row too: clicking it again drops unsaved edits in the
    // fields.
    connect(lvwArchLocations, &QTreeWidget::itemClicked, this, [this] { lvwArchLocationsClick(); });
}

// Only the enabled state changes. Text already in the two boxes stays there when the folder stops
// being a share, which is why SaveArchLocation tests the path again before it stores them.
void ArchivingPage::EnableCredentials(bool enabled)
{
    Frame8->setEnabled(enabled);
    txt_usr->setEnabled(enabled);
    txt_pwd->setEnabled(enabled);
}

// Rebuilds the list from the table, so item pointers held from before are dead afterwards. The
// password column is not selected, and rows with a negative id stay out. A failing query throws
// out of here with the list already emptied.
void ArchivingPage::LoadArchLocations()
{
    lvwArchLocations->clear();
    for (const QVariantList& row : queryRows(db(), Sql("select id, nm, path, usr from archlocations where id>=0 order by nm"))) {
        auto* item = new QTreeWidgetItem(lvwArchLocations);
        item->setData(0, kIdRole, row.value(0).toInt());
        item->setText(0, row.value(1).toString());
        item->setText(1, row.value(2).toString());
        item->setData(0, kUserRole, row.value(3).toString());
    }
}

void ArchivingPage::lvwArchLocationsClick()
{
    const QTreeWidgetItem* item = lvwArchLocations->currentItem();
    if (!item)
        return;
    Txt_Name->setText(item->text(0));
    Txt_Dir->setText(item->text(1));
    txt_usr->setText(item->data(0, kUserRole).toString());
    // A password typed for another row must not be saved with this one. Left empty, it makes
    // SaveArchLocation keep the stored password of a share.
    txt_pwd->clear();
}

namespace {
// The text for the user log; the password field is deliberately no parameter. The user name is
// added only when there is one.
QString locationText(const QLineEdit* name, const QLineEdit* dir, const QLineEdit* user)
{
    QString text = GetText(234) + QLatin1Char(' ') + GetText(20113) + QLatin1Char('\t') + name->text() + QLatin1Char(' ') + dir->text();
    if (!user->text().isEmpty())
        text += QLatin1Char(' ') + GetText(104) + QLatin1Char(':') + user->text();
    return text;
}
} // namespace

// Callers read true as "go on". On false the warning has been shown already, so they just return.
bool ArchivingPage::refuseRecordingFolder()
{
    if (!mrv::client::frmAddArchLocation::HoldsRecordings(db(), Txt_Dir->text()))
        return true;
    warn(GetText(29930).arg(Txt_Dir->text()));
    return false;
}

bool ArchivingPage::AddArchLocation()
{
    if (Txt_Name->text().isEmpty() || Txt_Dir->text().isEmpty()) {
        warn(GetText(533));
        return false;
    }
    if (!refuseRecordingFolder())
        return false;
    QString why;
    const std::int32_t id = mrv::client::frmAddArchLocation::InsertLocation(db(), Txt_Name->text(), Txt_Dir->text(),
                                                                            txt_usr->text(), txt_pwd->text(), &why);
    // Ids of stored locations are zero or more; a negative one means the insert failed, with the
    // reason in `why`.
    if (id < 0) {
        warn(GetText(6400).arg(GetText(20113), why));
        return false;
    }
    const bool share = mrv::client::frmAddArchLocation::IsSharePath(Txt_Dir->text());
    // The new row goes to the end of the list; the order by name comes back with the next
    // LoadArchLocations.
    auto* item = new QTreeWidgetItem(lvwArchLocations);
    item->setData(0, kIdRole, id);
    item->setText(0, Txt_Name->text());
    item->setText(1, Txt_Dir->text());
    item->setData(0, kUserRole, share ? txt_usr->text() : QString());
    log(5095, locationText(Txt_Name, Txt_Dir, txt_usr));
    return true;
}

bool ArchivingPage::SaveArchLocation()
{
    QTreeWidgetItem* item = lvwArchLocations->currentItem();
    if (!item)
        return false;
    if (Txt_Name->text().isEmpty() || Txt_Dir->text().isEmpty()) {
        warn(GetText(533));
        return false;
    }
    if (!refuseRecordingFolder())
        return false;
    const bool share = mrv::client::frmAddArchLocation::IsSharePath(Txt_Dir->text());
    const int id = item->data(0, kIdRole).toInt();
    // Three cases. A share with an empty password box: name, path and user are written and pwd is
    // left alone. A share with a password: all four are written. A plain folder: usr and pwd both
    // become NULL, so turning a share into a local folder drops its credentials even if the
    // disabled boxes still hold text.
    Sql update = share && txt_pwd->text().isEmpty()
                     ? (Sql("update archlocations set nm=?, path=?, usr=? where id=?")
                        << Txt_Name->text() << Txt_Dir->text() << textOrNull(txt_usr->text()) << id)
                     : (Sql("update archlocations set nm=?, path=?, usr=?, pwd=? where id=?")
                        << Txt_Name->text() << Txt_Dir->text() << textOrNull(share ? txt_usr->text() : QString())
                        << textOrNull(share ? txt_pwd->text() : QString()) << id);
    std::int32_t affected = 0;
    // An update whose id matches no row is no SQL error, so the count must be checked too: 0 rows
    // means the location is gone and nothing was stored.
    if (db().Execute(update, &affected) != 0 || affected != 1) {
        warn(GetText(6400).arg(GetText(20113), db().lastError()));
        return false;
    }
    item->setText(0, Txt_Name->text());
    item->setText(1, Txt_Dir->text());
    item->setData(0, kUserRole, share ? txt_usr->text() : QString());
    log(5092, locationText(Txt_Name, Txt_Dir, txt_usr));
    return true;
}

bool ArchivingPage::DeleteArchLocation()
{
    QTreeWidgetItem* item = lvwArchLocations->currentItem();
    if (!item)
        return false;
    const int id = item->data(0, kIdRole).toInt();
    QStringList counts;
    // queryRows throws on failure. Caught here, it ends in a warning with nothing deleted, instead
    // of an exception leaving a button's slot.
    try {
        // The order matters: the counts fill the question's places after the name as ref, prog,
        // recs. The table name is put in as text because SQL can bind values but not table names.
        for (const char* table : {"ref", "prog", "recs"})
            counts << queryRows(db(), Sql(QStringLiteral("select count(*) from %1 where whenexpired=?").arg(QLatin1String(table))) << id)
                          .value(0)
                          .value(0)
                          .toString();
    } catch (const std::exception& e) {
        warn(GetText(6400).arg(GetText(20113), QString::fromUtf8(e.what())));
        return false;
    }
    // What points at the location deletes its expired recordings from now
    // on: the operator sees how much before it happens.
    if (mrv::login::messageBoxes().show(dialog(), QMessageBox::Question, dialog()->windowTitle(),
                                        GetText(6408).arg(item->text(0), counts.value(0), counts.value(1), counts.value(2)),
                                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    // The delete and the three resets belong in one transaction: without the resets, rows would go
    // on naming a location that no longer exists. The value -1 lies outside the ids the list
    // loads.
    mrv::brennix::WriteTransaction tx(db());
    if (tx.begin()) {
        tx.exec(Sql("delete from archlocations where id=?") << id);
        for (const char* table : {"recs", "prog", "ref"})
            tx.exec(Sql(QStringLiteral("update %1 set whenexpired=-1 where whenexpired=?").arg(QLatin1String(table))) << id);
    }
    // The results of the single statements are not looked at above; failure is read here.
    if (!tx.commit()) {
        warn(GetText(6400).arg(GetText(20113), tx.error()));
        return false;
    }
    log(5060, GetText(234) + QLatin1Char(' ') + GetText(20113) + QLatin1Char('\t') + item->text(0));
    // Last, since the log line still reads the item's name. Deleting the item also takes it out of
    // the tree.
    delete item;
    return true;
}

} // namespace mrv::client::settings
