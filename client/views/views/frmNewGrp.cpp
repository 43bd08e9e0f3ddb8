/*
 * Edits one view or salvo through widgets that hold the working values until SaveData writes them
 * to the vr or grpvr table. setSalvo picks the table, LoadData turns the dialog from creating to
 * editing, and the Cmd_end handler runs SaveData, reports through `saved` and closes on success.
 * Rows of the layout list carry the layout's id as item data, and FillLayouts, selectLayout and
 * selectedLayout work by that id, not by position. The changed flags decide which edits are
 * logged, while openedNew_ remembers how the dialog was opened after a save has cleared m_IsNew.
 */
#include "views/frmNewGrp.h"

#include "views/VrData.h"
#include "views/frmEditGeom.h"

#include "mrvclient/mdl_ResJPG.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvprivs/frmprivs.h"
#include "mrvwindows/IconTable.h"

#include "camera/WriteTransaction.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "records/UserPrivileges.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace mrv::client {

using mrv::brennix::C_Rcd;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace {

constexpr int kIconSize = 48;
constexpr int kTextLayoutInUse = 20465;
constexpr int kTextNoLayout = 20466;
constexpr int kTextSaveFailed = 20467;
constexpr int kTextPrivileges = 20464;
constexpr int kTextSalvoName = 20474;
constexpr int kTextSalvo = 20004;

// The picture of a layout in the list: its cells as the view shows them,
// numbered in the order the view fills them.
QIcon layoutIcon(const QList<VrRegion>& cells)
{
    QPixmap picture(kIconSize, kIconSize);
    picture.fill(QColor(40, 40, 40));
    QPainter p(&picture);
    QFont font = p.font();
    font.setPixelSize(9);
    p.setFont(font);
    int n = 0;
    for (const VrRegion& c : cells) {
        // Cell edges are fractions of the view. Scaling them by 47 and not 48 keeps the outline
        // inside the picture: an edge at 1.0 lands on 47, the last pixel column, and one at 0.5 on
        // 23.5.
        const QRectF r(c.l * (kIconSize - 1), c.t * (kIconSize - 1), (c.r - c.l) * (kIconSize - 1),
                       (c.b - c.t) * (kIconSize - 1));
        p.setPen(Qt::black);
        p.setBrush(QColor(200, 215, 235));
        p.drawRect(r);
        p.setPen(Qt::black);
        // A cell narrower or lower than 8 pixels, about 0.17 of the picture (8 / 47), has no room
        // for a number and is drawn without one.
        if (r.width() >= 8 && r.height() >= 8)
            p.drawText(r, Qt::AlignCenter, QString::number(++n));
    }
    return QIcon(picture);
}

bool isRoot() { return mrv::login::CurrentUserIsRoot(); }

} // namespace

// Leaves the dialog ready for a new view: interval 5 in the first unit, layouts listed. The list
// is filled last, when the widgets and connections it relies on exist.
frmNewGrp::frmNewGrp(mrv::brennix::C_DBConnection& connection, QWidget* parent) : QDialog(parent), db_(connection)
{
    setObjectName(QStringLiteral("frmNewGrp"));
    setWindowTitle(GetTextOrEnglish(167));
    auto* layout = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    layout->addLayout(body);
    auto* side = new QLabel(this);
    side->setObjectName(QStringLiteral("imgSide"));
    const QPixmap picture = mdl_ResJPG::PictureFromResource(QStringLiteral("GROUPPROPS"));
    // Without the picture the label stays hidden and out of the layout, so the tabs take the whole
    // width.
    if (!picture.isNull()) {
        side->setPixmap(picture.scaled(120, 360, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
        side->setFixedWidth(120);
        side->setScaledContents(false);
        body->addWidget(side);
    } else {
        side->hide();
    }

    Tab_props = new QTabWidget(this);
    Tab_props->setObjectName(QStringLiteral("Tab_props"));
    PicGen = new QWidget(Tab_props);
    PicGen->setObjectName(QStringLiteral("PicGen"));
    auto* form = new QFormLayout(PicGen);
    txt_nm = new QLineEdit(PicGen);
    txt_nm->setObjectName(QStringLiteral("txt_nm"));
    // The limit holds for names set by LoadData as well as for typed ones.
    txt_nm->setMaxLength(50);
    form->addRow(GetTextOrEnglish(115), txt_nm);

    auto* interval = new QHBoxLayout;
    udInt = new QSpinBox(PicGen);
    udInt->setObjectName(QStringLiteral("udInt"));
    udInt->setRange(1, 60);
    udInt->setValue(5);
    CmbTpe = new QComboBox(PicGen);
    CmbTpe->setObjectName(QStringLiteral("CmbTpe"));
    // The order must match VrInterval::Unit: LoadData sets the index from a unit and SaveData
    // casts the index back to one.
    CmbTpe->addItems({GetTextOrEnglish(168), GetTextOrEnglish(169), GetTextOrEnglish(170)});
    CmbTpe->setCurrentIndex(0);
    interval->addWidget(udInt);
    interval->addWidget(CmbTpe);
    interval->addStretch();
    form->addRow(GetTextOrEnglish(165), interval);

    lblLayout = new QLabel(GetTextOrEnglish(166), PicGen);
    auto* layouts = new QHBoxLayout;
    LvwMdl = new QListWidget(PicGen);
    LvwMdl->setObjectName(QStringLiteral("LvwMdl"));
    LvwMdl->setViewMode(QListView::IconMode);
    LvwMdl->setIconSize(QSize(kIconSize, kIconSize));
    LvwMdl->setResizeMode(QListView::Adjust);
    LvwMdl->setMovement(QListView::Static);
    LvwMdl->setMinimumSize(320, 180);
    layouts->addWidget(LvwMdl);
    auto* layoutKeys = new QVBoxLayout;
    imgNewGeom = new QToolButton(PicGen);
    imgNewGeom->setObjectName(QStringLiteral("imgNewGeom"));
    imgNewGeom->setIcon(mrv::windows::IconTable::icon(QStringLiteral("layout/new")));
    imgNewGeom->setToolTip(GetTextOrEnglish(516));
    imgDelGeom = new QToolButton(PicGen);
    imgDelGeom->setObjectName(QStringLiteral("imgDelGeom"));
    imgDelGeom->setIcon(mrv::windows::IconTable::icon(QStringLiteral("layout/delete")));
    imgDelGeom->setToolTip(GetTextOrEnglish(517));
    layoutKeys->addWidget(imgNewGeom);
    layoutKeys->addWidget(imgDelGeom);
    layoutKeys->addStretch();
    layouts->addLayout(layoutKeys);
    form->addRow(lblLayout, layouts);
    Tab_props->addTab(PicGen, GetTextOrEnglish(108));

    picprivs = new QWidget(Tab_props);
    picprivs->setObjectName(QStringLiteral("picprivs"));
    // The page owns this layout through its parent. It stays empty until ShowTab puts the rights
    // form into it.
    new QVBoxLayout(picprivs);
    // Only root edits who sees a view or salvo, and only where logins are on
    // and the database keeps rights per object.
    if (isRoot() && mrv::login::g_UsersOn && mrv::brennix::CGlobal::version() >= 70)
        Tab_props->addTab(picprivs, GetTextOrEnglish(kTextPrivileges));
    else
        picprivs->hide();
    body->addWidget(Tab_props, 1);

    auto* keys = new QHBoxLayout;
    keys->addStretch();
    Cmd_end = new QPushButton(GetTextOrEnglish(301), this);
    Cmd_end->setObjectName(QStringLiteral("Cmd_end"));
    Cmd_end->setDefault(true);
    Cmd_cancel = new QPushButton(GetTextOrEnglish(302), this);
    Cmd_cancel->setObjectName(QStringLiteral("Cmd_cancel"));
    keys->addWidget(Cmd_end);
    keys->addWidget(Cmd_cancel);
    layout->addLayout(keys);

    // Changes count only while the operator sees the dialog, so that what
    // loading puts in is not logged as an edit.
    connect(txt_nm, &QLineEdit::textChanged, this, [this] { m_NameChanged |= isVisible(); });
    connect(udInt, &QSpinBox::valueChanged, this, [this] { m_IntervalChanged |= isVisible(); });
    // Unlike valueChanged of the spin box, activated comes from the operator's choice alone, so
    // setCurrentIndex does not raise the flag.
    connect(CmbTpe, &QComboBox::activated, this, [this] { m_IntervalChanged |= isVisible(); });
    // FillLayouts blocks this signal while it rebuilds the list. Selecting a layout just made in
    // NewLayout does count as a change, because the dialog is visible then.
    connect(LvwMdl, &QListWidget::currentItemChanged, this, [this] { m_LayoutChanged |= isVisible(); });
    // ShowTab may set the current page itself. Setting the page that is already current emits
    // nothing, so this does not loop.
    connect(Tab_props, &QTabWidget::currentChanged, this,
            [this](int index) { ShowTab(Tab_props->widget(index) == picprivs ? QStringLiteral("privileges")
                                                                             : QStringLiteral("general")); });
    connect(imgNewGeom, &QToolButton::clicked, this, &frmNewGrp::NewLayout);
    connect(imgDelGeom, &QToolButton::clicked, this, &frmNewGrp::DeleteLayout);
    connect(Cmd_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(Cmd_end, &QPushButton::clicked, this, [this] {
        // Taken before the save because SaveData clears m_IsNew as soon as the row is inserted,
        // and the test below needs to see that change.
        const bool wasNew = m_IsNew;
        const std::int16_t result = SaveData();
        // A new row stays written even when its rights failed: the lists
        // show it either way.
        if ((result == 0 || (wasNew && !m_IsNew)) && saved)
            saved();
        if (result == 0) {
            accept();
            return;
        }
        // The dialog stays open for another try. If the row was already inserted, the next click
        // updates that row instead of adding a second one.
        mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(),
                                        GetTextOrEnglish(kTextSaveFailed) + QStringLiteral("\n") + lastError_,
                                        QMessageBox::Ok);
    });

    FillLayouts();
}

frmNewGrp::~frmNewGrp() = default;

// Hides the layout widgets but leaves the list filled; in a salvo SaveData neither requires nor
// writes a layout. The mode also picks the table in LoadData and the mode given to the rights
// form, so it has to be settled before either is used.
void frmNewGrp::setSalvo(bool salvo)
{
    m_Salvo = salvo;
    for (QWidget* w : {static_cast<QWidget*>(imgNewGeom), static_cast<QWidget*>(imgDelGeom),
                       static_cast<QWidget*>(lblLayout), static_cast<QWidget*>(LvwMdl)})
        w->setVisible(!salvo);
    setWindowTitle(GetTextOrEnglish(salvo ? 515 : 167));
}

void frmNewGrp::FillLayouts()
{
    const std::int32_t keep = selectedLayout();
    // Stays in force until the method returns, so neither clearing the list nor selecting the kept
    // layout again counts as an edit of the operator.
    const QSignalBlocker quiet(LvwMdl);
    LvwMdl->clear();
    for (const VrLayout& layout : ReadLayouts(db_)) {
        auto* item = new QListWidgetItem(layoutIcon(ReadRegions(db_, layout.cod)), layout.nm, LvwMdl);
        // The id travels with the item, since a row's position says nothing about which layout it
        // shows.
        item->setData(Qt::UserRole, layout.cod);
    }
    // A layout that has meanwhile gone is not found, and the list is left without a selection.
    if (keep >= 0)
        selectLayout(keep);
}

bool frmNewGrp::selectLayout(std::int32_t cod)
{
    for (int i = 0; i < LvwMdl->count(); ++i) {
        if (LvwMdl->item(i)->data(Qt::UserRole).toInt() == cod) {
            // With the list's single selection this also selects the item, which selectedLayout
            // asks for besides it being current.
            LvwMdl->setCurrentRow(i);
            return true;
        }
    }
    return false;
}

std::int32_t frmNewGrp::selectedLayout() const
{
    const QListWidgetItem* item = LvwMdl->currentItem();
    // An item can be current without being selected, so both are checked. Zero is a possible id,
    // which is why -1 stands for none.
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : -1;
}

std::int16_t frmNewGrp::LoadData(std::int16_t cod)
{
    // These are set before the query runs: after a result of -1 the dialog already counts as
    // editing `cod`, while its widgets still hold their earlier contents.
    m_IsNew = false;
    openedNew_ = false;
    m_Cod = cod;
    C_Rcd rcd;
    const Sql q = m_Salvo ? (Sql("select nm,tm,rs from grpvr where cod=?") << static_cast<int>(cod))
                          : (Sql("select nm,tm,rs,rgn from vr where cod=?") << static_cast<int>(cod));
    if (rcd.OpenRcd(q, db_, 3) != 0 || rcd.RECEOF()) {
        rcd.CloseRcd();
        return -1;
    }
    const QString name = rcd.Values(0).isNull() ? QString() : rcd.Values(0).toString();
    const QString tm = rcd.Values(1).isNull() ? QString() : rcd.Values(1).toString();
    const QVariant rgn = rcd.Values(3);
    rcd.CloseRcd();
    txt_nm->setText(name);
    setWindowTitle(name);
    // A missing layout, one outside 0 to 255 or one not in the list leaves the selection as it
    // was. With nothing selected, SaveData refuses a view until the operator picks a layout.
    if (!m_Salvo && !rgn.isNull()) {
        bool ok = false;
        const int layout = rgn.toInt(&ok);
        if (ok && layout >= 0 && layout <= 255)
            selectLayout(layout);
    }
    // Text without a usable number leaves the spin box at its present value, 5 in a fresh dialog.
    // The box also clamps to its range of 1 to 60, so 90 would show as 60.
    CmbTpe->setCurrentIndex(static_cast<int>(VrInterval::UnitOf(tm)));
    if (const auto number = VrInterval::Number(tm))
        udInt->setValue(*number);
    return 0;
}

// Reads the edit field and not the stored row, so a log entry carries the name as it stands in the
// dialog at that moment.
QString frmNewGrp::itemName() const
{
    return GetTextOrEnglish(m_Salvo ? kTextSalvo : 640) + QLatin1Char('\t') + txt_nm->text();
}

// For the log alone, in the operator's language. The stored form comes from VrInterval::Text.
QString frmNewGrp::intervalCaption() const
{
    return QString::number(udInt->value()) + QLatin1Char(' ') + CmbTpe->currentText();
}

void frmNewGrp::log(std::int32_t event, const QString& text) const
{
    if (writeUserLog)
        writeUserLog(event, text);
}

// Checks the input, writes the row, then the rights, and logs the save at the end. The rights are
// written after the row, so -1 can also mean that the row is stored and the rights are not.
std::int16_t frmNewGrp::SaveData()
{
    lastError_.clear();
    const QString name = txt_nm->text();
    // An empty name is stored as NULL, and LoadData turns NULL back into an empty field.
    const QVariant storedName = name.isEmpty() ? QVariant() : QVariant(name);
    // The unit letter goes by the unit chosen, whatever the captions read in
    // the operator's language.
    const QString interval =
        VrInterval::Text(udInt->value(), static_cast<VrInterval::Unit>(std::max(0, CmbTpe->currentIndex())));
    const std::int32_t layout = selectedLayout();
    if (!m_Salvo && layout < 0) {
        lastError_ = GetTextOrEnglish(kTextNoLayout);
        return -1;
    }
    // A salvo is known by its name alone: its icon's caption and its
    // window's title.
    if (m_Salvo && name.trimmed().isEmpty()) {
        lastError_ = GetTextOrEnglish(kTextSalvoName);
        return -1;
    }
    const QString table = m_Salvo ? QStringLiteral("grpvr") : QStringLiteral("vr");
    std::int32_t rows = 0;
    if (m_IsNew) {
        // The limit is the largest number the 16-bit m_Cod can hold, so the cast after the insert
        // loses nothing. Both inserts leave rs NULL, which means a new item starts without an
        // access password.
        const auto id = WriteWithNextId(db_, table, 32767, [&](mrv::brennix::WriteTransaction& t, std::int32_t cod) {
            t.exec(m_Salvo ? (Sql("insert into grpvr (cod,nm,tm,rs) values (?,?,?,NULL)") << cod << storedName
                                                                                            << interval)
                           : (Sql("insert into vr (cod,nm,rgn,tm,rs) values (?,?,?,?,NULL)")
                              << cod << storedName << layout << interval));
        }, &lastError_);
        if (!id)
            return -1;
        // Cleared before the rights are written, so that a retry after a failure there takes the
        // update branch.
        m_IsNew = false;
        m_Cod = static_cast<std::int16_t>(*id);
        // A rights form opened while the item was new was given -1 as its id. It needs the real
        // one before RefreshData runs below.
        if (m_Privs)
            m_Privs->setCod(*id);
    } else {
        if (m_NameChanged)
            log(5092, GetTextOrEnglish(114) + QLatin1Char('\t') + name);
        if (m_IntervalChanged)
            log(5092, GetTextOrEnglish(165) + QLatin1Char('\t') + intervalCaption());
        // The access password is not edited here: it stays as it is.
        const Sql update = m_Salvo ? (Sql("update grpvr set nm=?,tm=? where cod=?") << storedName << interval
                                                                                    << static_cast<int>(m_Cod))
                                   : (Sql("update vr set nm=?,rgn=?,tm=? where cod=?")
                                      << storedName << layout << interval << static_cast<int>(m_Cod));
        if (db_.Execute(update, &rows) != 0) {
            lastError_ = db_.lastError();
            return -1;
        }
        // An update that matches no row still succeeds as a statement; the row count is what shows
        // that the item was deleted after it was loaded.
        if (rows == 0) {
            lastError_ = QStringLiteral("the row is no longer there");
            return -1;
        }
        if (!m_Salvo && m_LayoutChanged) {
            const QListWidgetItem* item = LvwMdl->currentItem();
            log(5092, GetTextOrEnglish(383) + QLatin1Char('\t') + (item ? item->text() : QString()));
        }
        // Cleared once the update has gone through, so a later save from the same dialog logs just
        // the edits made since.
        m_NameChanged = m_IntervalChanged = m_LayoutChanged = false;
    }
    if (m_Privs && m_Privs->RefreshData() != 0) {
        lastError_ = db_.lastError();
        return -1;
    }
    // m_IsNew is already false after an insert, so openedNew_ has to tell a created item from an
    // edited one.
    log(openedNew_ ? 5108 : 5109, itemName());
    return 0;
}

void frmNewGrp::ShowTab(const QString& key)
{
    if (key == QLatin1String("privileges")) {
        // The form is built the first time the page is asked for and takes its id and mode at that
        // point. Calling setSalvo or LoadData afterwards would not reach it.
        if (!m_Privs) {
            m_Privs = new mrv::privs::frmprivs(db_, picprivs);
            m_Privs->setCod(m_IsNew ? -1 : m_Cod);
            m_Privs->setMode(m_Salvo ? 3 : 2);
            picprivs->layout()->addWidget(m_Privs);
        }
        // The page is in the tab widget only if the constructor added it.
        if (Tab_props->indexOf(picprivs) >= 0)
            Tab_props->setCurrentWidget(picprivs);
        return;
    }
    // A key other than "privileges" leads to the general page.
    Tab_props->setCurrentWidget(PicGen);
}

void frmNewGrp::NewLayout()
{
    frmEditGeom editor(db_, this);
    if (runEditor)
        runEditor(editor);
    else
        editor.exec();
    if (editor.SaveGeom()) {
        FillLayouts();
        // The new layout becomes the view's choice at once, without a further click.
        selectLayout(editor.savedId());
    }
}

void frmNewGrp::DeleteLayout()
{
    const std::int32_t layout = selectedLayout();
    if (layout < 0)
        return;
    const QString name = LvwMdl->currentItem()->text();
    auto& boxes = mrv::login::messageBoxes();
    // Built-in layouts are told apart by id alone: those up to kLastBuiltInLayout are refused
    // before any query is made.
    if (layout <= VrLayout::kLastBuiltInLayout) {
        boxes.show(this, QMessageBox::Warning, windowTitle(), GetTextOrEnglish(518), QMessageBox::Ok);
        return;
    }
    // A view keeps its layout's id: deleting a layout in use would leave
    // the view without cells.
    QStringList users;
    C_Rcd rcd;
    // If this query fails, nobody knows whether the layout is in use, so the deletion is given up.
    if (rcd.OpenRcd(Sql("select nm,cod from vr where rgn=? order by cod") << layout, db_, 3) != 0) {
        rcd.CloseRcd();
        boxes.show(this, QMessageBox::Critical, windowTitle(), db_.lastError(), QMessageBox::Ok);
        return;
    }
    // A view without a name is listed by its id.
    for (; !rcd.RECEOF(); rcd.MoveNext())
        users << (rcd.Values(0).isNull() ? rcd.Values(1).toString() : rcd.Values(0).toString());
    rcd.CloseRcd();
    if (!users.isEmpty()) {
        // The two-argument form of arg fills both places in one pass, so a layout name that
        // contains "%2" is not taken for a placeholder.
        boxes.show(this, QMessageBox::Warning, windowTitle(),
                   GetTextOrEnglish(kTextLayoutInUse).arg(name, users.join(QStringLiteral(", "))), QMessageBox::Ok);
        return;
    }
    if (boxes.show(this, QMessageBox::Question, windowTitle(),
                   GetTextOrEnglish(1007) + QLatin1Char(' ') + name + QLatin1Char('?'),
                   QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return;
    mrv::brennix::WriteTransaction t(db_);
    // The cells and the layout's own row go in one transaction. The && chain stops at the first
    // failing step, so the commit is reached only after both deletes have succeeded.
    const bool ok = t.begin() && t.exec(Sql("delete from rgns where cod=?") << layout) &&
                    t.exec(Sql("delete from rgnm where cod=?") << layout) && t.commit();
    if (!ok)
        boxes.show(this, QMessageBox::Critical, windowTitle(), t.error(), QMessageBox::Ok);
    // Runs after a failure too, so the list shows what the database holds. A deleted layout leaves
    // nothing selected.
    FillLayouts();
}

// accept, reject and closing the window all end here, which makes it the one place to log the
// closing. The flag keeps a second call from logging it again.
void frmNewGrp::done(int result)
{
    if (!closedLogged_) {
        closedLogged_ = true;
        if (openedNew_)
            log(5069, GetTextOrEnglish(m_Salvo ? 515 : 167));
        else
            log(5081, GetTextOrEnglish(272) + QLatin1Char('\t') + itemName());
    }
    QDialog::done(result);
}

} // namespace mrv::client
