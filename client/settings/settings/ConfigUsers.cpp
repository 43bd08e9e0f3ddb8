/*
 * Edits the user accounts, their rights and the password policy. The users list is a working copy:
 * LoadUsers fills it from the database, the Add, Save and Delete buttons change the list alone,
 * and on OK check tests it before statements turns it into SQL steps. A list row carries the
 * stored password form and any new password as item data, so an untouched password is written back
 * as it was read. Someone who does not administer users gets three boxes for the own password
 * instead, which storeOwnPassword stores directly.
 */
#include "settings/ConfigUsers.h"
#include "settings/ConfigPrivileges.h"
#include "settings/ConfigHooks.h"

#include "mrvclient/PopupMenu.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmExpandPriv.h"

#include "database/C_DBConnection.h"
#include "database/CGlobal.h"
#include "database/PrmSettings.h"
#include "records/UserPrivileges.h"
#include "security/LoginPassword.h"
#include "security/ModUserPro.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace mrv::client::settings {

using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;
namespace ModUserPro = mrv::brennix::ModUserPro;
namespace LoginPassword = mrv::brennix::LoginPassword;

namespace {

// The buddy is more than a keyboard aid: labelsFollowFields uses it to find the field whose
// enabled state the label copies.
QLabel* labelFor(const QString& text, QWidget* field)
{
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    return label;
}

// A rights word as the operator gives it to `mrvtool user rights`: its 32
// bits in hexadecimal, never a signed number ("-1" for every right).
QString maskText(std::int32_t mask)
{
    // The cast keeps the sign out and the width is fixed at eight digits: 5 gives 0x00000005, -1
    // gives 0xFFFFFFFF. The upper case reaches the digits alone, not the prefix.
    return QStringLiteral("0x") + QStringLiteral("%1").arg(static_cast<std::uint32_t>(mask), 8, 16, QLatin1Char('0')).toUpper();
}

// The reverse of maskText: it skips the two characters of the prefix and reads the rest as
// unsigned, since 0xFFFFFFFF would not fit a signed read. A text that is no hexadecimal number
// gives 0, no rights at all.
std::int32_t maskOf(const QTreeWidgetItem* item, int column)
{
    return static_cast<std::int32_t>(item->text(column).mid(2).toUInt(nullptr, 16));
}

} // namespace

UsersPage::UsersPage(frmConfig& window) : ConfigPage(window, QStringLiteral("picUsers"))
{
    auto* layout = new QVBoxLayout(this);

    PicChkUsers = new QWidget(this);
    auto* chkLayout = new QVBoxLayout(PicChkUsers);
    chkLayout->setContentsMargins(0, 0, 0, 0);
    chkUsers = new QCheckBox(GetText(161), PicChkUsers);
    // Stands when the database has no USRS row; it is set before the toggled signal is connected,
    // so nothing reacts to it.
    chkUsers->setChecked(true);
    chkLayout->addWidget(chkUsers);
    layout->addWidget(PicChkUsers);

    picOptUsers = new QWidget(this);
    picOptUsers->setObjectName(QStringLiteral("picOptUsers"));
    auto* grid = new QGridLayout(picOptUsers);
    txtRootPwd = new QLineEdit(picOptUsers);
    txtRootPwd->setEchoMode(QLineEdit::Password);
    txtRootPwd2 = new QLineEdit(picOptUsers);
    txtRootPwd2->setEchoMode(QLineEdit::Password);
    txtUser = new QLineEdit(picOptUsers);
    txtUser->setMaxLength(LoginPassword::kUserNameMaxLength);
    txtPassword = new QLineEdit(picOptUsers);
    txtPassword->setEchoMode(QLineEdit::Password);
    txtPassword2 = new QLineEdit(picOptUsers);
    txtPassword2->setEchoMode(QLineEdit::Password);
    imgAdd = new QToolButton(picOptUsers);
    imgSave = new QToolButton(picOptUsers);
    imgDel = new QToolButton(picOptUsers);
    for (auto [button, key, tip] : {std::tuple{imgAdd, "arrowright", 354}, std::tuple{imgSave, "save", 355},
                                    std::tuple{imgDel, "del", 353}}) {
        button->setToolTip(GetText(tip));
        button->setAutoRaise(true);
        button->setText(QString::fromLatin1(key));
        button->setObjectName(QString::fromLatin1(key));
    }
    lvwUsers = new QTreeWidget(picOptUsers);
    lvwUsers->setObjectName(QStringLiteral("lvwUsers"));
    lvwUsers->setRootIsDecorated(false);
    lvwUsers->setHeaderLabels({GetText(104), GetText(151), QStringLiteral("obj"), QStringLiteral("seg"), QStringLiteral("pwdnew")});
    // The hidden columns are working data of each row, read back by the other methods: the user
    // whose object rights are copied, the profile text and the mark of a new password.
    for (int c = ColObj; c <= ColPwdNew; ++c)
        lvwUsers->setColumnHidden(c, true);
    lvwUsers->setContextMenuPolicy(Qt::CustomContextMenu);
    tvwPriv = new PrivilegeTree(picOptUsers);
    Frame10 = new QGroupBox(GetText(105), picOptUsers);
    auto* policy = new QGridLayout(Frame10);
    chkPwdPro = new QCheckBox(GetText(5277), Frame10);
    // The lifetime stands once, in its spin box.
    UpPwdCad = new QSpinBox(Frame10);
    // The same limits are tested in LoadUsers; change both together.
    UpPwdCad->setRange(1, 99);
    UpPwdCad->setValue(3);
    policy->addWidget(chkPwdPro, 0, 0, 1, 4);
    policy->addWidget(labelFor(GetText(197), UpPwdCad), 1, 0);
    policy->addWidget(UpPwdCad, 1, 1);
    policy->addWidget(labelFor(GetText(5278), UpPwdCad), 1, 2);
    policy->setColumnStretch(3, 1);

    int row = 0;
    grid->addWidget(labelFor(GetText(162), txtRootPwd), row, 0);
    grid->addWidget(txtRootPwd, row++, 1);
    grid->addWidget(labelFor(GetText(122), txtRootPwd2), row, 0);
    grid->addWidget(txtRootPwd2, row++, 1);
    grid->addWidget(labelFor(GetText(104), txtUser), row, 0);
    grid->addWidget(txtUser, row++, 1);
    grid->addWidget(labelFor(GetText(105), txtPassword), row, 0);
    grid->addWidget(txtPassword, row++, 1);
    grid->addWidget(labelFor(GetText(122), txtPassword2), row, 0);
    grid->addWidget(txtPassword2, row++, 1);
    auto* images = new QHBoxLayout;
    images->addWidget(imgAdd);
    images->addWidget(imgSave);
    images->addWidget(imgDel);
    images->addStretch(1);
    grid->addLayout(images, row++, 0, 1, 2);
    grid->addWidget(lvwUsers, row, 0, 1, 2);
    // The rights' caption goes with the users list, which shows them.
    grid->addWidget(labelFor(GetText(151), lvwUsers), 0, 2);
    grid->addWidget(tvwPriv, 1, 2, row, 1);
    grid->addWidget(Frame10, row + 1, 0, 1, 3);
    layout->addWidget(picOptUsers, 1);

    picPwd = new QWidget(this);
    picPwd->setObjectName(QStringLiteral("picPwd"));
    auto* own = new QFormLayout(picPwd);
    txtUsrPwdOld = new QLineEdit(picPwd);
    txtUsrPwdOld->setEchoMode(QLineEdit::Password);
    txtUsrPwd = new QLineEdit(picPwd);
    txtUsrPwd->setEchoMode(QLineEdit::Password);
    txtUsrPwd2 = new QLineEdit(picPwd);
    txtUsrPwd2->setEchoMode(QLineEdit::Password);
    own->addRow(GetText(6405), txtUsrPwdOld);
    own->addRow(GetText(105), txtUsrPwd);
    own->addRow(GetText(122), txtUsrPwd2);
    layout->addWidget(picPwd);

    connect(chkUsers, &QCheckBox::toggled, this, [this](bool on) {
        chkUsersRule();
        log(on ? 5072 : 5091, GetText(161));
    });
    connect(chkPwdPro, &QCheckBox::toggled, this, [this] { chkPwdProRule(); });
    connect(imgAdd, &QToolButton::clicked, this, &UsersPage::AddUser);
    connect(imgSave, &QToolButton::clicked, this, &UsersPage::SaveUsersToList);
    connect(imgDel, &QToolButton::clicked, this, &UsersPage::DeleteUser);
    connect(lvwUsers, &QTreeWidget::itemClicked, this, [this] { lvwUsersClick(); });
    // Without a selected user, or when the menu cannot be loaded, a right click shows nothing.
    connect(lvwUsers, &QTreeWidget::customContextMenuRequested, this, [this] {
        if (selectedUser() && menus().LoadMenu(QStringLiteral("USER")))
            menus().Show(PopupMenu::kAtPointer, PopupMenu::kAtPointer);
    });
    // textChanged also fires when code fills the box, unlike the textEdited used for the other
    // passwords; lvwUsersClick therefore lowers the flag after it has filled the boxes.
    connect(txtPassword, &QLineEdit::textChanged, this, [this] { passwordEdited_ = true; });
    connect(txtRootPwd, &QLineEdit::textEdited, this, [this] {
        rootPasswordEdited_ = true;
        txtRootPwd->setProperty("edited", true);
    });
    // editingFinished comes on Return and again when the focus leaves. The edited property is
    // cleared at the first of them, so that one round of typing makes one log entry.
    connect(txtRootPwd, &QLineEdit::editingFinished, this, [this] {
        if (!txtRootPwd->property("edited").toBool())
            return;
        txtRootPwd->setProperty("edited", false);
        log(5092, GetText(162) + QLatin1Char('\t') + stars(txtRootPwd->text()));
    });
    connect(txtUsrPwd, &QLineEdit::textEdited, this, [this] { txtUsrPwd->setProperty("edited", true); });
    connect(txtUsrPwd, &QLineEdit::editingFinished, this, [this] {
        if (!txtUsrPwd->property("edited").toBool())
            return;
        txtUsrPwd->setProperty("edited", false);
        log(5092, GetText(105) + QLatin1Char('\t') + stars(txtUsrPwd->text()));
    });
    tvwPriv->BuildPrivilegeTree();
}

// Replaces what the list and the root boxes hold with the stored state. The two rule methods are
// called outright because toggled is not raised when a box already has the value it is given.
void UsersPage::LoadUsers()
{
    // The value has two parts: 1#3 means the policy is on with a lifetime of 3. Anything that does
    // not split in exactly two leaves the controls as they are.
    const QStringList conf = mrv::brennix::GetPrmDef(db(), QStringLiteral("USRSCONF"), {}).split(QLatin1Char('#'));
    if (conf.size() == 2) {
        chkPwdPro->setChecked(conf[0].trimmed() == QLatin1String("1"));
        bool number = false;
        const int months = conf[1].trimmed().toInt(&number);
        // Tested first because the spin box would clamp a wrong number, turning 0 into 1 and 500
        // into 99, where the present value is to stay.
        if (number && months >= 1 && months <= 99)
            UpPwdCad->setValue(months);
    }
    chkPwdProRule();

    const auto usrs = prmRow(db(), QStringLiteral("USRS"), "val");
    if (usrs) {
        bool number = false;
        const int value = usrs->toString().trimmed().toInt(&number);
        // A row that holds no number counts as logins off, while a missing row leaves the box
        // alone.
        chkUsers->setChecked(number && value != 0);
    }
    chkUsersRule();

    lvwUsers->clear();
    for (const QVariantList& row : queryRows(db(), Sql("select cod, sc, rtm from sc order by cod"))) {
        auto* item = new QTreeWidgetItem(lvwUsers);
        const QString name = row.value(0).toString();
        item->setText(ColName, name);
        item->setText(ColMask, maskText(row.value(2).toInt()));
        // Kept as read, a NULL included, so that SaveUsers can insert the same value again for a
        // user without a new password.
        item->setData(0, kStoredRole, row.value(1));
        item->setText(ColSeg, ModUserPro::ReadProfile(db(), name));
    }
    txtRootPwd->clear();
    txtRootPwd2->clear();
    rootPasswordEdited_ = false;
}

// An administrator sees the list and the policy, another user only the own password boxes, and
// those only while logins are in use; with logins off such a user sees none of the three panels.
void UsersPage::showPanels()
{
    const bool admin = currentUserAdministers();
    picOptUsers->setVisible(admin);
    PicChkUsers->setVisible(admin);
    picPwd->setVisible(!admin && mrv::login::g_UsersOn);
}

// Settles what may be used from two facts: whether logins are on and whether root is at work. The
// list and the password boxes need the first alone, names, rights, root's password and the policy
// need both. The box that turns logins on or off is root's whatever its state.
void UsersPage::chkUsersRule()
{
    const bool on = chkUsers->isChecked();
    const bool root = mrv::login::CurrentUserIsRoot();
    for (QWidget* w : std::initializer_list<QWidget*>{txtPassword, txtPassword2, lvwUsers})
        w->setEnabled(on);
    for (QWidget* w : std::initializer_list<QWidget*>{txtUser, txtRootPwd, txtRootPwd2, Frame10, tvwPriv})
        w->setEnabled(on && root);
    for (QToolButton* b : {imgAdd, imgDel, imgSave}) {
        b->setEnabled(on);
        b->setVisible(on && root);
    }
    // An administrator may give a listed user (the own entry too) a new
    // password: without Save, what the two boxes take would reach no entry.
    imgSave->setVisible(on && currentUserAdministers());
    chkUsers->setEnabled(root);
    chkPwdPro->setEnabled(on);
    UpPwdCad->setEnabled(on);
    // Comes after the line that enables the lifetime, because the policy box has the last word on
    // it.
    if (on)
        chkPwdProRule();
    // Last, when every field has its final state.
    labelsFollowFields();
}

// A label is enabled with the field it names.
void UsersPage::labelsFollowFields()
{
    // The search is recursive, so the labels inside the policy frame are covered too. Labels
    // without a buddy keep their state.
    for (QLabel* label : picOptUsers->findChildren<QLabel*>())
        if (label->buddy())
            label->setEnabled(label->buddy()->isEnabled());
}

void UsersPage::chkPwdProRule()
{
    // isEnabled is also false when the frame around the box is disabled, so the lifetime stays
    // grey for anyone but root even with the policy ticked.
    UpPwdCad->setEnabled(chkPwdPro->isChecked() && chkPwdPro->isEnabled());
    labelsFollowFields();
}

QTreeWidgetItem* UsersPage::selectedUser() const
{
    const auto items = lvwUsers->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

// Copies the selected row into the boxes and the tree, from where SaveUsersToList takes it back.
// Without a selection the boxes keep their contents.
void UsersPage::lvwUsersClick()
{
    QTreeWidgetItem* item = selectedUser();
    if (!item)
        return;
    // A longer name stored before the rule shows whole, so that a Save keeps
    // it instead of renaming the user to its first characters.
    txtUser->setMaxLength(std::max<int>(LoginPassword::kUserNameMaxLength, item->text(ColName).size()));
    txtUser->setText(item->text(ColName));
    // The profile has no box of its own; it travels as a property of the name box until
    // SaveUsersToList needs it for the policy check and the new row.
    txtUser->setProperty("seg", item->text(ColSeg));
    // No password is shown: empty boxes keep the stored one.
    txtPassword->setText(item->data(0, kNewPasswordRole).toString());
    // A password saved to the list earlier but not yet stored comes back in both boxes, so another
    // Save of this user does not lose it.
    txtPassword2->setText(item->data(0, kNewPasswordRole).toString());
    tvwPriv->ShowMask(maskOf(item, ColMask));
    // Must stay last: filling the password box above has just raised the flag.
    passwordEdited_ = false;
}

namespace {
// Expects -2 or -3, the two results of CheckPassword that the callers treat as a refusal; -3 has a
// text of its own.
QString policyMessage(const QString& user, std::int16_t result)
{
    return GetText(104) + QStringLiteral(" '") + user + QStringLiteral("': ") + GetText(result == -3 ? 5280 : 5279);
}

// The name goes in last, so that a %1 inside it is not taken for the place of the number.
QString tooLongMessage(const QString& user)
{
    return GetText(29980)
        .replace(QLatin1String("%1"), QString::number(LoginPassword::kUserNameMaxLength))
        .replace(QLatin1String("%2"), user);
}
} // namespace

// Appends a row to the list and stores nothing yet. The tests run from the name to the password,
// and the first that fails warns and leaves the list unchanged.
void UsersPage::AddUser()
{
    const QString name = txtUser->text();
    // The name is taken as typed, surrounding blanks counted.
    if (name.size() < 4) {
        warn(GetText(1022), GetText(904));
        return;
    }
    if (!LoginPassword::UserNameProblem(name).isEmpty()) {
        warn(tooLongMessage(name), GetText(904));
        return;
    }
    // The comparison is exact, so names that differ in case alone are two users.
    for (int i = 0; i < lvwUsers->topLevelItemCount(); ++i)
        if (lvwUsers->topLevelItem(i)->text(ColName) == name) {
            warn(GetText(1023), GetText(904));
            return;
        }
    if (txtPassword->text() != txtPassword2->text()) {
        warn(GetText(1021), GetText(904));
        return;
    }
    if (chkPwdPro->isChecked()) {
        // Results other than -2 and -3 let the password pass.
        const std::int16_t r = ModUserPro::CheckPassword(db(), name, txtPassword->text(), 0, QString());
        if (r == -2 || r == -3) {
            warn(policyMessage(name, r), GetText(904));
            return;
        }
    }
    auto* item = new QTreeWidgetItem(lvwUsers);
    item->setText(ColName, name);
    // The rights come from the tree as it stands, which may still show those of the user clicked
    // last.
    item->setText(ColMask, maskText(tvwPriv->PrivilegeMaskFromTree()));
    item->setData(0, kNewPasswordRole, txtPassword->text());
    // There is no stored form to fall back on; if the password is empty as well, SaveUsers inserts
    // NULL for this user.
    item->setData(0, kStoredRole, QVariant());
    log(5095, GetText(104) + QLatin1Char('\t') + name + QLatin1Char(' ') + GetText(151) + QLatin1Char(':') + item->text(ColMask));
}

// Puts the boxes back into the list by replacing the selected row with a new one at the end. The
// database is untouched until OK, and a failed test leaves the old row in place.
void UsersPage::SaveUsersToList()
{
    QTreeWidgetItem* selected = selectedUser();
    if (!selected)
        return;
    const QString name = txtUser->text();
    if (name.size() < 4) {
        warn(GetText(1022), GetText(904));
        return;
    }
    // An unchanged name is not tested, so a user whose stored name is longer than the limit can
    // still be saved.
    if (name != selected->text(ColName) && !LoginPassword::UserNameProblem(name).isEmpty()) {
        warn(tooLongMessage(name), GetText(904));
        return;
    }
    if (txtPassword->text() != txtPassword2->text()) {
        warn(GetText(1021), GetText(904));
        return;
    }
    // Blanks alone count as no password and keep the stored one.
    const QString password = txtPassword->text().trimmed();
    const QString seg = txtUser->property("seg").toString();
    if (chkPwdPro->isChecked() && !password.isEmpty()) {
        const std::int16_t r = ModUserPro::CheckPassword(db(), name, password, passwordEdited_ ? 1 : 0, seg);
        if (r == -2 || r == -3) {
            warn(policyMessage(name, r), GetText(904));
            return;
        }
    }
    // Read now, because the row that holds it is deleted below.
    const QVariant stored = selected->data(0, kStoredRole);
    // The rights are root's to change (the tree is greyed for anyone else,
    // and it does not show every bit): an administrator's Save keeps them.
    const QString mask = mrv::login::CurrentUserIsRoot() ? maskText(tvwPriv->PrivilegeMaskFromTree()) : selected->text(ColMask);
    log(5060, GetText(104) + QLatin1Char('\t') + selected->text(ColName));
    // Deleting the item also takes it out of the list. The name, the rights and the stored
    // password are already in local variables; selected must not be used after this.
    delete selected;
    auto* item = new QTreeWidgetItem(lvwUsers);
    item->setText(ColName, name);
    item->setText(ColMask, mask);
    item->setText(ColSeg, seg);
    // Says that there is a new password without showing it; the text itself stays in the item
    // data.
    item->setText(ColPwdNew, password.isEmpty() ? QString() : QStringLiteral("1"));
    item->setData(0, kNewPasswordRole, password);
    item->setData(0, kStoredRole, stored);
    log(5095, GetText(104) + QLatin1Char('\t') + name + QLatin1Char(' ') + GetText(151) + QLatin1Char(':') + mask);
}

// Takes the user out of the list alone. On OK the missing name is enough: SaveUsers writes the sc
// table anew from the list and removes the object rights and profiles of names that are not in it.
void UsersPage::DeleteUser()
{
    QTreeWidgetItem* item = selectedUser();
    if (!item)
        return;
    log(5060, GetText(104) + QLatin1Char('\t') + item->text(ColName));
    delete item;
}

// Closing may already have cleared the pointer through the unloaded signal; setting it here as
// well means that it never outlives the close.
void UsersPage::closeExpandPriv()
{
    if (m_FrmExpandPriv) {
        m_FrmExpandPriv->close();
        m_FrmExpandPriv = nullptr;
    }
}

// Keeps one such window at a time. If it is open it comes to the front as it is, even when another
// user has been selected since.
void UsersPage::OpenExpandPriv()
{
    QTreeWidgetItem* item = selectedUser();
    if (m_FrmExpandPriv) {
        m_FrmExpandPriv->raise();
        m_FrmExpandPriv->activateWindow();
        return;
    }
    if (!item)
        return;
    auto* copy = new mrv::login::frmExpandPriv(dialog());
    // The window deletes itself when closed, so the pointer to it has to be dropped on the
    // unloaded signal connected below.
    copy->setAttribute(Qt::WA_DeleteOnClose);
    copy->setFrm(lvwUsers);
    copy->setMode(0);
    copy->setUsr(item->text(ColName));
    copy->LoadForm();
    connect(copy, &mrv::login::frmExpandPriv::unloaded, this, [this] { m_FrmExpandPriv = nullptr; });
    m_FrmExpandPriv = copy;
    copy->show();
}

// ---- OK ----

bool UsersPage::check()
{
    // A section that was never loaded shows the controls' initial values, not the stored ones, so
    // there is nothing to test.
    if (!loaded(QStringLiteral("users")))
        return true;
    const bool on = chkUsers->isChecked();
    if (on && txtRootPwd->text() != txtRootPwd2->text()) {
        warn(GetText(442));
        showTab(QStringLiteral("users"));
        return false;
    }
    // Logins on with no way in for root would lock every administrator out.
    if (on && txtRootPwd->text().isEmpty() && !LoginPassword::HasPassword(db(), QStringLiteral("root"))) {
        warn(GetText(6406));
        showTab(QStringLiteral("users"));
        return false;
    }
    if (on && chkPwdPro->isChecked()) {
        // Only new passwords can be tested: stored ones are kept as hashes.
        if (!txtRootPwd->text().isEmpty()) {
            // An empty root box means no change and is not tested; the stored password stays.
            const std::int16_t r = ModUserPro::CheckPassword(db(), QStringLiteral("root"), txtRootPwd->text(),
                                                             rootPasswordEdited_ ? 1 : 0, QString());
            if (r == -2 || r == -3) {
                warn(policyMessage(QStringLiteral("root"), r), GetText(904));
                return false;
            }
        }
        for (int i = 0; i < lvwUsers->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = lvwUsers->topLevelItem(i);
            const QString password = item->data(0, kNewPasswordRole).toString();
            if (password.isEmpty())
                continue;
            // The loop stops at the first refused password, so one message is shown and the rest
            // are tested on the next OK.
            const std::int16_t r = ModUserPro::CheckPassword(db(), item->text(ColName), password, 0, QString());
            if (r == -2 || r == -3) {
                warn(policyMessage(item->text(ColName), r), GetText(904));
                return false;
            }
        }
    }
    return true;
}

// Builds the steps in the order they have to run and executes none of them, though it reads the
// database for copies and password histories. It throws when a hash or a history cannot be had;
// the steps are then only partly filled and of no use.
void UsersPage::statements(ConfigSteps& steps) const
{
    const QString step = GetText(163);
    // Written in the form LoadUsers splits, such as 1#3 for policy on and a lifetime of 3.
    steps << ConfigStep{step, setPrmStatement(QStringLiteral("USRSCONF"),
                                        QStringLiteral("%1#%2").arg(chkPwdPro->isChecked() ? 1 : 0).arg(UpPwdCad->value()))};
    const bool on = chkUsers->isChecked();
    steps << ConfigStep{step, setPrmStatement(QStringLiteral("USRS"), on ? QStringLiteral("1") : QStringLiteral("0"))};
    // With logins off the stored users are left alone, and so are changes made to the list.
    if (on) {
        // What the copies take, read before any user is rewritten: a copy
        // never sees another copy of the same OK.
        QHash<QString, QList<QVariantList>> snapshot;
        if (mrv::brennix::CGlobal::version() >= 70)
            for (int i = 0; i < lvwUsers->topLevelItemCount(); ++i) {
                // Two users that copy from the same source share one reading. With A copying from
                // B and B from C, A gets the rights B has now, not those B is about to receive.
                const QString source = lvwUsers->topLevelItem(i)->text(ColObj);
                if (!source.isEmpty() && !snapshot.contains(source))
                    snapshot.insert(source, queryRows(db(), Sql("select idObj, ObjType, priv from objpriv where usr=?") << source));
            }
        SaveUsers(steps, snapshot);
    }
    // Root's password.
    const QString rootNew = txtRootPwd->text();
    // Makes sure that there is a row for the update below to change. The name is bound twice, once
    // for the new row and once for the test; an existing row keeps its password when no new one
    // was typed.
    steps << ConfigStep{GetText(162), Sql("insert into prms (nm,valb) select ?, null where not exists (select 1 from prms where nm=?)")
                                    << QStringLiteral("RPWD") << QStringLiteral("RPWD")};
    if (!rootNew.isEmpty()) {
        const QString value = LoginPassword::storedFormOf(rootNew);
        if (value.isEmpty())
            throw std::runtime_error("the password hash could not be made");
        steps << ConfigStep{GetText(162), Sql("update prms set valb=? where nm=?") << value << QStringLiteral("RPWD")};
        // The history follows the policy box as it stands in the dialog, which may differ from
        // what is stored.
        if (chkPwdPro->isChecked()) {
            QList<Sql> history;
            if (!ModUserPro::PasswordChangeStatements(db(), QStringLiteral("root"), rootNew, QString(),
                                                      QDateTime::currentDateTime(), &history))
                throw std::runtime_error("the password history of root could not be read");
            for (const Sql& s : history)
                steps << ConfigStep{GetText(162), s};
        }
    }
}

// Rewrites the whole sc table from the list instead of looking for differences, then clears what
// belongs to names no longer in it. The delete must run first, and together with the inserts,
// since between them the table has no users.
void UsersPage::SaveUsers(ConfigSteps& steps, const QHash<QString, QList<QVariantList>>& snapshot) const
{
    const QString step = GetText(163);
    const bool objects = mrv::brennix::CGlobal::version() >= 70;
    steps << ConfigStep{step, Sql("delete from sc")};
    QStringList names;
    for (int i = 0; i < lvwUsers->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvwUsers->topLevelItem(i);
        const QString name = item->text(ColName);
        names << name;
        const QString password = item->data(0, kNewPasswordRole).toString();
        // The form read at load time goes back unchanged unless a new password replaces it below.
        QVariant stored = item->data(0, kStoredRole);
        if (!password.isEmpty()) {
            stored = LoginPassword::storedFormOf(password);
            if (stored.toString().isEmpty())
                throw std::runtime_error("the password hash could not be made");
        }
        steps << ConfigStep{step, Sql("insert into sc (cod, sc, rtm) values (?,?,?)") << name << stored << maskOf(item, ColMask)};
        if (chkPwdPro->isChecked() && !password.isEmpty()) {
            QList<Sql> history;
            if (!ModUserPro::PasswordChangeStatements(db(), name, password, item->text(ColSeg), QDateTime::currentDateTime(),
                                                      &history))
                throw std::runtime_error("a password history could not be read");
            for (const Sql& s : history)
                steps << ConfigStep{step, s};
        }
        const QString source = item->text(ColObj);
        if (objects && !source.isEmpty()) {
            // A copy replaces the user's object rights and does not add to them; a source without
            // any leaves the user without any.
            steps << ConfigStep{GetText(151), Sql("delete from objpriv where usr=?") << name};
            for (const QVariantList& row : snapshot.value(source))
                steps << ConfigStep{GetText(151), Sql("insert into objpriv (idObj, ObjType, usr, priv) values (?,?,?,?)")
                                                << row.value(0) << row.value(1) << name << row.value(2)};
        }
    }
    // An empty list has no names to put in the not in clauses below, so everything tied to a user
    // goes, apart from root's profile: root's password is kept in prms and not in sc.
    if (names.isEmpty()) {
        if (objects)
            steps << ConfigStep{GetText(151), Sql("delete from objpriv")};
        steps << ConfigStep{step, Sql("delete from prms where substr(nm,1,4)='USR:' and nm<>'USR:root'")};
        return;
    }
    // One mark for each name, three names giving ?,?,?; the names must then be bound in the same
    // number.
    const QString marks = QStringList(QList<QString>(names.size(), QStringLiteral("?"))).join(QLatin1Char(','));
    if (objects) {
        // Runs after the copies were inserted, but their users are in the list and so keep them.
        Sql del(QStringLiteral("delete from objpriv where usr not in (%1)").arg(marks));
        for (const QString& n : names)
            del << n;
        steps << ConfigStep{GetText(151), del};
    }
    // The profile rows carry the prefix USR: before the name, so the bound values need it too. The
    // test on the first four characters keeps the other settings in prms out of the delete.
    Sql profiles(QStringLiteral("delete from prms where substr(nm,1,4)='USR:' and nm<>'USR:root' and nm not in (%1)").arg(marks));
    for (const QString& n : names)
        profiles << QStringLiteral("USR:") + n;
    steps << ConfigStep{step, profiles};
}

// Brings the password of the running login in line with the one entered here; its name and rights
// stay as they are. root says which source counts: root's own box, or the list row that bears the
// current user's name.
void UsersPage::followStoredPasswords(bool root) const
{
    const QString rootNew = txtRootPwd->text();
    if (!rootNew.isEmpty() && root)
        mrv::login::SetCurrentUser(mrv::login::g_UserName, rootNew, mrv::login::g_UserPrivs);
    // With logins off the list was not stored, so the password in it must not reach the login
    // either.
    if (!root && chkUsers->isChecked())
        for (int i = 0; i < lvwUsers->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = lvwUsers->topLevelItem(i);
            const QString password = item->data(0, kNewPasswordRole).toString();
            if (item->text(ColName) == mrv::login::g_UserName && !password.isEmpty())
                mrv::login::SetCurrentUser(mrv::login::g_UserName, password, mrv::login::g_UserPrivs);
        }
}

// Returns true when the password was stored or there was nothing to do, and false after a message.
// The old password is asked for as soon as a new one is typed, even if it turns out to equal the
// current one.
bool UsersPage::storeOwnPassword()
{
    // Anyone but root changes the own password here and nothing else.
    const QString user = mrv::login::g_UserName;
    const QString next = txtUsrPwd->text();
    // Both boxes have to be empty for this to mean no change; one filled box alone is a mismatch
    // and is refused below.
    if (next.isEmpty() && txtUsrPwd2->text().isEmpty()) {
        return true;
    }
    if (next != txtUsrPwd2->text()) {
        warn(GetText(1133));
        showTab(QStringLiteral("users"));
        return false;
    }
    const auto login = LoginPassword::CheckLogin(db(), user, txtUsrPwdOld->text());
    // An expired login passes as well, or a user whose password has run out could not replace it
    // here.
    if (!login.accepted && !login.expired) {
        warn(GetText(6407));
        showTab(QStringLiteral("users"));
        return false;
    }
    if (next == mrv::login::g_UserPassword) {
        return true;
    }
    // Read from the database and not from the policy box, which this user does not see.
    const bool policy = mrv::brennix::PasswordPolicy::read(db()).ageRule;
    if (policy) {
        const std::int16_t r = ModUserPro::CheckPassword(db(), user, next, 1, QString());
        if (r == -2 || r == -3) {
            warn(policyMessage(user, r), GetText(904));
            return false;
        }
    }
    QString error;
    if (LoginPassword::ReplacePassword(db(), user, next, policy, &error) != 0) {
        warn(GetText(6400).arg(GetText(105), error));
        return false;
    }
    // After the store has succeeded, so that a failure leaves the running login with the password
    // that still holds.
    mrv::login::SetCurrentUser(user, next, mrv::login::g_UserPrivs);
    return true;
}

} // namespace mrv::client::settings
