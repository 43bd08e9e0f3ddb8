// The users tab: user login, root's password, the users with their
// passwords and rights, the password policy and the own password; the
// privilege tree with its own rules for carrying ticks down and up.
#include "settings/ConfigPage.h"
#include "settings/frmConfig.h"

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

namespace mrv::client::settings {

using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetText;
namespace ModUserPro = mrv::brennix::ModUserPro;
namespace LoginPassword = mrv::brennix::LoginPassword;

namespace {

struct PrivRow {
    const char* branch; // a new branch: key; nullptr: a node of the current one
    int branchText;
    int bit;            // -1: branch row only
    QString (*label)();
    bool granular;
    int parentBit = -1; // a child of the node of this bit
};

QString t(int id) { return GetText(id); }

// The tree's rows in order.
const QList<PrivRow>& privRows()
{
    static const QList<PrivRow> rows{
        {"cam", 176, -1, nullptr, false},
        {nullptr, 0, 22, [] { return t(20110); }, false},
        {nullptr, 0, 28, [] { return t(2102) + QLatin1Char(' ') + t(5336); }, true},
        {nullptr, 0, 0, [] { return t(152); }, false},
        {nullptr, 0, 1, [] { return t(775); }, false},
        {nullptr, 0, 2, [] { return t(776); }, false},
        {nullptr, 0, 3, [] { return t(779); }, false},
        {nullptr, 0, 4, [] { return t(780); }, false},
        {nullptr, 0, 5, [] { return t(112); }, false},
        {nullptr, 0, 20, [] { return t(925); }, false},
        {nullptr, 0, 21, [] { return QStringLiteral("Snapshots"); }, false},
        {"rec", 110, -1, nullptr, false},
        {nullptr, 0, 6, [] { return t(772); }, false},
        {nullptr, 0, 29, [] { return t(5337) + QLatin1Char(' ') + t(110); }, true},
        {nullptr, 0, 7, [] { return t(208); }, false},
        {nullptr, 0, 8, [] { return t(209); }, false},
        {nullptr, 0, 9, [] { return t(210); }, false},
        {nullptr, 0, 10, [] { return t(211); }, false},
        {nullptr, 0, 11, [] { return t(153); }, false},
        {nullptr, 0, 23, [] { return t(208); }, true, 11},
        {nullptr, 0, 24, [] { return t(209); }, true, 11},
        {nullptr, 0, 25, [] { return t(210); }, true, 11},
        {nullptr, 0, 26, [] { return t(211); }, true, 11},
        {nullptr, 0, 12, [] { return t(770); }, false},
        {nullptr, 0, 13, [] { return t(185); }, false},
        {nullptr, 0, 19, [] { return t(771); }, false},
        {"sch", 773, -1, nullptr, false},
        {nullptr, 0, 14, [] { return t(774); }, false},
        {nullptr, 0, 15, [] { return t(154); }, false},
        {nullptr, 0, 16, [] { return t(777); }, false},
        {"alr", 339, -1, nullptr, false},
        {nullptr, 0, 17, [] { return t(441); }, false},
        {"sup", 699, -1, nullptr, false},
        {nullptr, 0, 18, [] { return t(778); }, false},
        {"con", 156, -1, nullptr, true},
        {nullptr, 0, 27, [] { return t(105) + QLatin1Char(' ') + t(163); }, true},
    };
    return rows;
}

constexpr int kBitRole = Qt::UserRole;
constexpr int kSegRole = Qt::UserRole;

bool isTypeBit(int bit) { return bit >= 23 && bit <= 26; }

int bitOf(const QTreeWidgetItem* item) { return item ? item->data(0, kBitRole).toInt() : -1; }

bool ticked(const QTreeWidgetItem* item) { return item && item->checkState(0) == Qt::Checked; }

QLabel* labelFor(const QString& text, QWidget* field)
{
    auto* label = new QLabel(text, field->parentWidget());
    label->setBuddy(field);
    return label;
}

} // namespace

bool frmConfig::isAdmin() const { return currentUserAdministers(); }

void frmConfig::buildUsers()
{
    picUsers = new QWidget;
    picUsers->setObjectName(QStringLiteral("picUsers"));
    auto* layout = new QVBoxLayout(picUsers);

    PicChkUsers = new QWidget(picUsers);
    auto* chkLayout = new QVBoxLayout(PicChkUsers);
    chkLayout->setContentsMargins(0, 0, 0, 0);
    chkUsers = new QCheckBox(GetText(161), PicChkUsers);
    chkUsers->setChecked(true);
    chkLayout->addWidget(chkUsers);
    layout->addWidget(PicChkUsers);

    picOptUsers = new QWidget(picUsers);
    picOptUsers->setObjectName(QStringLiteral("picOptUsers"));
    auto* grid = new QGridLayout(picOptUsers);
    txtRootPwd = new QLineEdit(picOptUsers);
    txtRootPwd->setEchoMode(QLineEdit::Password);
    txtRootPwd2 = new QLineEdit(picOptUsers);
    txtRootPwd2->setEchoMode(QLineEdit::Password);
    txtUser = new QLineEdit(picOptUsers);
    txtUser->setMaxLength(8);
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
    for (int c = ColObj; c <= ColPwdNew; ++c)
        lvwUsers->setColumnHidden(c, true);
    lvwUsers->setContextMenuPolicy(Qt::CustomContextMenu);
    tvwPriv = new QTreeWidget(picOptUsers);
    tvwPriv->setObjectName(QStringLiteral("tvwPriv"));
    tvwPriv->setHeaderHidden(true);
    Frame10 = new QGroupBox(GetText(105), picOptUsers);
    auto* policy = new QGridLayout(Frame10);
    chkPwdPro = new QCheckBox(GetText(5277), Frame10);
    txtPwdCad = new QLineEdit(QStringLiteral("3"), Frame10);
    txtPwdCad->setReadOnly(true);
    txtPwdCad->setMaxLength(3);
    UpPwdCad = new QSpinBox(Frame10);
    UpPwdCad->setRange(1, 99);
    UpPwdCad->setValue(3);
    policy->addWidget(chkPwdPro, 0, 0, 1, 4);
    policy->addWidget(labelFor(GetText(197), txtPwdCad), 1, 0);
    policy->addWidget(txtPwdCad, 1, 1);
    policy->addWidget(UpPwdCad, 1, 2);
    policy->addWidget(labelFor(GetText(5278), UpPwdCad), 1, 3);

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

    picPwd = new QWidget(picUsers);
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
    connect(UpPwdCad, &QSpinBox::valueChanged, this, [this](int v) { txtPwdCad->setText(QString::number(v)); });
    connect(imgAdd, &QToolButton::clicked, this, &frmConfig::AddUser);
    connect(imgSave, &QToolButton::clicked, this, &frmConfig::SaveUsersToList);
    connect(imgDel, &QToolButton::clicked, this, &frmConfig::DeleteUser);
    connect(lvwUsers, &QTreeWidget::itemClicked, this, [this] { lvwUsersClick(); });
    connect(lvwUsers, &QTreeWidget::customContextMenuRequested, this, [this] {
        if (selectedUser() && m_PUM->LoadMenu(QStringLiteral("USER")))
            m_PUM->Show(PopupMenu::kAtPointer, PopupMenu::kAtPointer);
    });
    connect(txtPassword, &QLineEdit::textChanged, this, [this] { passwordEdited_ = true; });
    connect(txtRootPwd, &QLineEdit::textEdited, this, [this] {
        rootPasswordEdited_ = true;
        txtRootPwd->setProperty("edited", true);
    });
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
    connect(tvwPriv, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item) { privilegeChanged(item); });
    BuildPrivilegeTree();
}

void frmConfig::LoadUsers()
{
    const QStringList conf = mrv::brennix::GetPrmDef(db_, QStringLiteral("USRSCONF"), {}).split(QLatin1Char('#'));
    if (conf.size() == 2) {
        chkPwdPro->setChecked(conf[0].trimmed() == QLatin1String("1"));
        bool number = false;
        const int months = conf[1].trimmed().toInt(&number);
        if (number && months >= 1 && months <= 99)
            UpPwdCad->setValue(months);
    }
    txtPwdCad->setText(QString::number(UpPwdCad->value()));
    chkPwdProRule();

    const auto usrs = prmRow(db_, QStringLiteral("USRS"), "val");
    if (usrs) {
        bool number = false;
        const int value = usrs->toString().trimmed().toInt(&number);
        chkUsers->setChecked(number && value != 0);
    }
    chkUsersRule();

    lvwUsers->clear();
    for (const QVariantList& row : queryRows(db_, Sql("select cod, sc, rtm from sc order by cod"))) {
        auto* item = new QTreeWidgetItem(lvwUsers);
        const QString name = row.value(0).toString();
        item->setText(ColName, name);
        item->setText(ColMask, QString::number(row.value(2).toInt()));
        item->setData(0, kStoredRole, row.value(1));
        item->setText(ColSeg, ModUserPro::ReadProfile(db_, name));
    }
    txtRootPwd->clear();
    txtRootPwd2->clear();
    rootPasswordEdited_ = false;
}

void frmConfig::chkUsersRule()
{
    const bool on = chkUsers->isChecked();
    const bool root = isRoot();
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
    imgSave->setVisible(on && isAdmin());
    chkUsers->setEnabled(root);
    chkPwdPro->setEnabled(on);
    UpPwdCad->setEnabled(on);
    txtPwdCad->setEnabled(on);
    if (on)
        chkPwdProRule();
    labelsFollowFields();
}

// A label is enabled with the field it names.
void frmConfig::labelsFollowFields()
{
    for (QLabel* label : picOptUsers->findChildren<QLabel*>())
        if (label->buddy())
            label->setEnabled(label->buddy()->isEnabled());
}

void frmConfig::chkPwdProRule()
{
    UpPwdCad->setEnabled(chkPwdPro->isChecked() && chkPwdPro->isEnabled());
    txtPwdCad->setEnabled(chkPwdPro->isChecked() && chkPwdPro->isEnabled());
    labelsFollowFields();
}

QTreeWidgetItem* frmConfig::selectedUser() const
{
    const auto items = lvwUsers->selectedItems();
    return items.isEmpty() ? nullptr : items.first();
}

void frmConfig::lvwUsersClick()
{
    QTreeWidgetItem* item = selectedUser();
    if (!item)
        return;
    txtUser->setText(item->text(ColName));
    txtUser->setProperty("seg", item->text(ColSeg));
    // No password is shown: empty boxes keep the stored one.
    txtPassword->setText(item->data(0, kNewPasswordRole).toString());
    txtPassword2->setText(item->data(0, kNewPasswordRole).toString());
    ShowMask(item->text(ColMask).toInt());
    passwordEdited_ = false;
}

namespace {
QString policyMessage(const QString& user, std::int16_t result)
{
    return GetText(104) + QStringLiteral(" '") + user + QStringLiteral("': ") + GetText(result == -3 ? 5280 : 5279);
}
} // namespace

void frmConfig::AddUser()
{
    const QString name = txtUser->text();
    if (name.size() < 4) {
        warn(GetText(1022), GetText(904));
        return;
    }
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
        const std::int16_t r = ModUserPro::CheckPassword(db_, name, txtPassword->text(), 0, QString());
        if (r == -2 || r == -3) {
            warn(policyMessage(name, r), GetText(904));
            return;
        }
    }
    auto* item = new QTreeWidgetItem(lvwUsers);
    item->setText(ColName, name);
    item->setText(ColMask, QString::number(PrivilegeMaskFromTree()));
    item->setData(0, kNewPasswordRole, txtPassword->text());
    item->setData(0, kStoredRole, QVariant());
    log(5095, GetText(104) + QLatin1Char('\t') + name + QLatin1Char(' ') + GetText(151) + QLatin1Char(':') + item->text(ColMask));
}

void frmConfig::SaveUsersToList()
{
    QTreeWidgetItem* selected = selectedUser();
    if (!selected)
        return;
    const QString name = txtUser->text();
    if (name.size() < 4) {
        warn(GetText(1022), GetText(904));
        return;
    }
    if (txtPassword->text() != txtPassword2->text()) {
        warn(GetText(1021), GetText(904));
        return;
    }
    const QString password = txtPassword->text().trimmed();
    const QString seg = txtUser->property("seg").toString();
    if (chkPwdPro->isChecked() && !password.isEmpty()) {
        const std::int16_t r = ModUserPro::CheckPassword(db_, name, password, passwordEdited_ ? 1 : 0, seg);
        if (r == -2 || r == -3) {
            warn(policyMessage(name, r), GetText(904));
            return;
        }
    }
    const QVariant stored = selected->data(0, kStoredRole);
    // The rights are root's to change (the tree is greyed for anyone else,
    // and it does not show every bit): an administrator's Save keeps them.
    const QString mask = isRoot() ? QString::number(PrivilegeMaskFromTree()) : selected->text(ColMask);
    log(5060, GetText(104) + QLatin1Char('\t') + selected->text(ColName));
    delete selected;
    auto* item = new QTreeWidgetItem(lvwUsers);
    item->setText(ColName, name);
    item->setText(ColMask, mask);
    item->setText(ColSeg, seg);
    item->setText(ColPwdNew, password.isEmpty() ? QString() : QStringLiteral("1"));
    item->setData(0, kNewPasswordRole, password);
    item->setData(0, kStoredRole, stored);
    log(5095, GetText(104) + QLatin1Char('\t') + name + QLatin1Char(' ') + GetText(151) + QLatin1Char(':') + mask);
}

void frmConfig::DeleteUser()
{
    QTreeWidgetItem* item = selectedUser();
    if (!item)
        return;
    log(5060, GetText(104) + QLatin1Char('\t') + item->text(ColName));
    delete item;
}

void frmConfig::OpenExpandPriv()
{
    QTreeWidgetItem* item = selectedUser();
    if (m_FrmExpandPriv) {
        m_FrmExpandPriv->raise();
        m_FrmExpandPriv->activateWindow();
        return;
    }
    if (!item)
        return;
    auto* window = new mrv::login::frmExpandPriv(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setFrm(lvwUsers);
    window->setMode(0);
    window->setUsr(item->text(ColName));
    window->LoadForm();
    connect(window, &mrv::login::frmExpandPriv::unloaded, this, [this] { m_FrmExpandPriv = nullptr; });
    m_FrmExpandPriv = window;
    window->show();
}

// ---- The privilege tree ----

void frmConfig::BuildPrivilegeTree()
{
    const bool granular = mrv::brennix::modUserGranularity::GranularityValue() > 0;
    ticking_ = true;
    tvwPriv->clear();
    privNodes_.clear();
    QTreeWidgetItem* branch = nullptr;
    for (const PrivRow& row : privRows()) {
        if (row.granular && !granular)
            continue;
        QTreeWidgetItem* item = nullptr;
        if (row.branch) {
            item = new QTreeWidgetItem(tvwPriv);
            item->setText(0, GetText(row.branchText));
            item->setData(0, kBitRole, -1);
            item->setData(0, Qt::UserRole + 1, QString::fromLatin1(row.branch));
            branch = item;
        } else {
            QTreeWidgetItem* parent = row.parentBit >= 0 ? privNodes_.value(row.parentBit) : branch;
            item = new QTreeWidgetItem(parent);
            item->setText(0, row.label());
            item->setData(0, kBitRole, row.bit);
            privNodes_.insert(row.bit, item);
        }
        // Plain check boxes: the tree's own rules carry the ticks.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
        item->setCheckState(0, Qt::Unchecked);
    }
    tvwPriv->expandAll();
    if (QTreeWidgetItem* bit11 = privNodes_.value(11))
        bit11->setExpanded(false);
    if (tvwPriv->topLevelItemCount() > 0)
        tvwPriv->setCurrentItem(tvwPriv->topLevelItem(0));
    ticking_ = false;
}

QTreeWidgetItem* frmConfig::privilegeNode(int bit) const { return privNodes_.value(bit); }

void frmConfig::ClearPrivilegeTicks()
{
    ticking_ = true;
    QTreeWidgetItemIterator it(tvwPriv);
    while (*it) {
        (*it)->setCheckState(0, Qt::Unchecked);
        ++it;
    }
    ticking_ = false;
}

void frmConfig::ShowMask(std::int32_t mask)
{
    ClearPrivilegeTicks();
    ticking_ = true;
    for (auto it = privNodes_.cbegin(); it != privNodes_.cend(); ++it)
        if (mask & static_cast<std::int32_t>(1u << it.key()))
            it.value()->setCheckState(0, Qt::Checked);
    ticking_ = false;
}

std::int32_t frmConfig::PrivilegeMaskFromTree() const
{
    std::uint32_t mask = 0;
    for (auto it = privNodes_.cbegin(); it != privNodes_.cend(); ++it)
        if (ticked(it.value()))
            mask |= 1u << it.key();
    return static_cast<std::int32_t>(mask);
}

void frmConfig::privilegeChanged(QTreeWidgetItem* item)
{
    if (ticking_ || !item)
        return;
    setNodeTicked(item, ticked(item));
}

void frmConfig::setNodeTicked(QTreeWidgetItem* node, bool on)
{
    ticking_ = true;
    node->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    tvwPriv->setCurrentItem(node);
    TickDescendants(node, on);
    PropagateTickUp(node, on);
    ticking_ = false;
}

void frmConfig::TickDescendants(QTreeWidgetItem* node, bool on)
{
    for (int i = 0; i < node->childCount(); ++i) {
        QTreeWidgetItem* child = node->child(i);
        child->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
        TickDescendants(child, on);
    }
}

void frmConfig::PropagateTickUp(QTreeWidgetItem* node, bool on)
{
    // The per-type recording rights (bits 23 to 26) refine bit 11: ticking
    // one grants bit 11, unticking one leaves it.
    while (node) {
        const int bit = bitOf(node);
        if (isTypeBit(bit) && !on)
            return;
        QTreeWidgetItem* parent = node->parent();
        if (!parent)
            return;
        if (!on) {
            if (!ticked(parent))
                return;
            parent->setCheckState(0, Qt::Unchecked);
        } else if (isTypeBit(bit)) {
            parent->setCheckState(0, Qt::Checked);
        } else {
            for (int i = 0; i < parent->childCount(); ++i)
                if (parent->child(i) != node && !ticked(parent->child(i)))
                    return;
            parent->setCheckState(0, Qt::Checked);
        }
        node = parent;
    }
}

// ---- OK ----

bool frmConfig::checkUsers()
{
    if (!loaded(QStringLiteral("users")))
        return true;
    const bool on = chkUsers->isChecked();
    if (on && txtRootPwd->text() != txtRootPwd2->text()) {
        warn(GetText(442));
        ShowTab(QStringLiteral("users"));
        return false;
    }
    // Logins on with no way in for root would lock every administrator out.
    if (on && txtRootPwd->text().isEmpty() && !LoginPassword::HasPassword(db_, QStringLiteral("root"))) {
        warn(GetText(6406));
        ShowTab(QStringLiteral("users"));
        return false;
    }
    if (on && chkPwdPro->isChecked()) {
        // Only new passwords can be tested: stored ones are kept as hashes.
        if (!txtRootPwd->text().isEmpty()) {
            const std::int16_t r = ModUserPro::CheckPassword(db_, QStringLiteral("root"), txtRootPwd->text(),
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
            const std::int16_t r = ModUserPro::CheckPassword(db_, item->text(ColName), password, 0, QString());
            if (r == -2 || r == -3) {
                warn(policyMessage(item->text(ColName), r), GetText(904));
                return false;
            }
        }
    }
    return true;
}

bool frmConfig::UsersStatements(Steps& steps)
{
    const QString step = GetText(163);
    steps << Step{step, setPrmStatement(QStringLiteral("USRSCONF"),
                                        QStringLiteral("%1#%2").arg(chkPwdPro->isChecked() ? 1 : 0).arg(txtPwdCad->text()))};
    const bool on = chkUsers->isChecked();
    steps << Step{step, setPrmStatement(QStringLiteral("USRS"), on ? QStringLiteral("1") : QStringLiteral("0"))};
    if (on) {
        // What the copies take, read before any user is rewritten: a copy
        // never sees another copy of the same OK.
        QHash<QString, QList<QVariantList>> snapshot;
        if (mrv::brennix::CGlobal::version() >= 70)
            for (int i = 0; i < lvwUsers->topLevelItemCount(); ++i) {
                const QString source = lvwUsers->topLevelItem(i)->text(ColObj);
                if (!source.isEmpty() && !snapshot.contains(source))
                    snapshot.insert(source, queryRows(db_, Sql("select idObj, ObjType, priv from objpriv where usr=?") << source));
            }
        if (!SaveUsers(steps, snapshot))
            return false;
    }
    // Root's password.
    const QString rootNew = txtRootPwd->text();
    steps << Step{GetText(162), Sql("insert into prms (nm,valb) select ?, null where not exists (select 1 from prms where nm=?)")
                                    << QStringLiteral("RPWD") << QStringLiteral("RPWD")};
    if (!rootNew.isEmpty()) {
        const QString value = LoginPassword::storedFormOf(rootNew);
        if (value.isEmpty())
            throw std::runtime_error("the password hash could not be made");
        steps << Step{GetText(162), Sql("update prms set valb=? where nm=?") << value << QStringLiteral("RPWD")};
        if (chkPwdPro->isChecked()) {
            QList<Sql> history;
            if (!ModUserPro::PasswordChangeStatements(db_, QStringLiteral("root"), rootNew, QString(),
                                                      QDateTime::currentDateTime(), &history))
                throw std::runtime_error("the password history of root could not be read");
            for (const Sql& s : history)
                steps << Step{GetText(162), s};
        }
    }
    return true;
}

bool frmConfig::SaveUsers(Steps& steps, const QHash<QString, QList<QVariantList>>& snapshot)
{
    const QString step = GetText(163);
    const bool objects = mrv::brennix::CGlobal::version() >= 70;
    steps << Step{step, Sql("delete from sc")};
    QStringList names;
    for (int i = 0; i < lvwUsers->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* item = lvwUsers->topLevelItem(i);
        const QString name = item->text(ColName);
        names << name;
        const QString password = item->data(0, kNewPasswordRole).toString();
        QVariant stored = item->data(0, kStoredRole);
        if (!password.isEmpty()) {
            stored = LoginPassword::storedFormOf(password);
            if (stored.toString().isEmpty())
                throw std::runtime_error("the password hash could not be made");
        }
        steps << Step{step, Sql("insert into sc (cod, sc, rtm) values (?,?,?)") << name << stored << item->text(ColMask).toInt()};
        if (chkPwdPro->isChecked() && !password.isEmpty()) {
            QList<Sql> history;
            if (!ModUserPro::PasswordChangeStatements(db_, name, password, item->text(ColSeg), QDateTime::currentDateTime(),
                                                      &history))
                throw std::runtime_error("a password history could not be read");
            for (const Sql& s : history)
                steps << Step{step, s};
        }
        const QString source = item->text(ColObj);
        if (objects && !source.isEmpty()) {
            steps << Step{GetText(151), Sql("delete from objpriv where usr=?") << name};
            for (const QVariantList& row : snapshot.value(source))
                steps << Step{GetText(151), Sql("insert into objpriv (idObj, ObjType, usr, priv) values (?,?,?,?)")
                                                << row.value(0) << row.value(1) << name << row.value(2)};
        }
    }
    if (names.isEmpty()) {
        if (objects)
            steps << Step{GetText(151), Sql("delete from objpriv")};
        steps << Step{step, Sql("delete from prms where substr(nm,1,4)='USR:' and nm<>'USR:root'")};
        return true;
    }
    const QString marks = QStringList(QList<QString>(names.size(), QStringLiteral("?"))).join(QLatin1Char(','));
    if (objects) {
        Sql del(QStringLiteral("delete from objpriv where usr not in (%1)").arg(marks));
        for (const QString& n : names)
            del << n;
        steps << Step{GetText(151), del};
    }
    Sql profiles(QStringLiteral("delete from prms where substr(nm,1,4)='USR:' and nm<>'USR:root' and nm not in (%1)").arg(marks));
    for (const QString& n : names)
        profiles << QStringLiteral("USR:") + n;
    steps << Step{step, profiles};
    return true;
}

bool frmConfig::okOwnPassword()
{
    // Anyone but root changes the own password here and nothing else.
    const QString user = mrv::login::g_UserName;
    const QString next = txtUsrPwd->text();
    if (next.isEmpty() && txtUsrPwd2->text().isEmpty()) {
        log(5093, GetText(5094));
        close();
        return true;
    }
    if (next != txtUsrPwd2->text()) {
        warn(GetText(1133));
        ShowTab(QStringLiteral("users"));
        return false;
    }
    const auto login = LoginPassword::CheckLogin(db_, user, txtUsrPwdOld->text());
    if (!login.accepted && !login.expired) {
        warn(GetText(6407));
        ShowTab(QStringLiteral("users"));
        return false;
    }
    if (next == mrv::login::g_UserPassword) {
        log(5093, GetText(5094));
        close();
        return true;
    }
    const bool policy = mrv::brennix::PasswordPolicy::read(db_).ageRule;
    if (policy) {
        const std::int16_t r = ModUserPro::CheckPassword(db_, user, next, 1, QString());
        if (r == -2 || r == -3) {
            warn(policyMessage(user, r), GetText(904));
            return false;
        }
    }
    QString error;
    if (LoginPassword::ReplacePassword(db_, user, next, policy, &error) != 0) {
        warn(GetText(6400).arg(GetText(105), error));
        return false;
    }
    mrv::login::SetCurrentUser(user, next, mrv::login::g_UserPrivs);
    log(5093, GetText(5094));
    close();
    return true;
}

} // namespace mrv::client::settings
