#include "cameramanager/frmcammng.h"
#include "cameramanager/CamMngWindowParts.h"

#include "mrvclient/CameraTables.h"
#include "mrvclient/ListHelpers.h"
#include "mrvclient/PopupMenu.h"
#include "mrvclient/frmCamIcons.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlogin/frmPassword.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/StartKit.h"

#include "CHawkridge.h"
#include "Gavrel/CGavrel.h"
#include "Quillon/C_Cam.h"
#include "camera/C_DBCam.h"
#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "records/C_CxProfile.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDrag>
#include <QMimeData>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

#include <stdexcept>

namespace mrv::client {

namespace cammng {
QString g_ViewMode = QStringLiteral("00");
bool g_NoDeviceTable = false;
} // namespace cammng

using namespace cammng::window;

void frmcammng::RegisterCommand(const QString& word, Command command) { commands().insert(word, std::move(command)); }

CamManagerHooks& frmcammng::Hooks()
{
    static CamManagerHooks hooks = [] {
        CamManagerHooks h;
        h.commands = cammng::Hooks::Defaults();
        h.commands.askPassword = [](const QString& message) {
            mrv::login::frmPassword prompt(QApplication::activeWindow());
            prompt.setMsg(message);
            prompt.exec();
            return prompt.Password();
        };
        return h;
    }();
    return hooks;
}

// Captions, toolbar texts and column headers are language text numbers
// until the load translates them (Form_Load).
frmcammng::frmcammng(QWidget* parent) : ShellWindow(QStringLiteral("176"), parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
    setMouseTracking(true);

    Tlb = new QToolBar(this);
    Tlb->setObjectName(QStringLiteral("Tlb"));
    Tlb->setIconSize(QSize(24, 24));
    Tlb->setToolButtonStyle(Qt::ToolButtonIconOnly);
    struct Button {
        const char* key;
        std::int32_t caption;
    };
    const Button designed[] = {{"groups", 312}, {"new", 367}, {"delete", 315}, {"open", 317},
                               {"openall", 316}, {nullptr, 0},  {"viewmode", 368}};
    for (int i = 0; i < 7; ++i) {
        QAction* a = nullptr;
        if (!designed[i].key) {
            a = Tlb->addSeparator();
        } else {
            const QString key = QString::fromLatin1(designed[i].key);
            a = Tlb->addAction(mrv::windows::IconTable::icon(key, QStringLiteral("cammng")),
                               QString::number(designed[i].caption));
            a->setObjectName(key);
            const int position = i + 1;
            connect(a, &QAction::triggered, this, [this, position] { Tlb_ButtonClick(position); });
        }
        buttons_ << a;
    }
    buttons_[0]->setVisible(false);

    lblGrps = new QLabel(QStringLiteral("149"), this);
    lblGrps->setObjectName(QStringLiteral("lblGrps"));
    lblGrps->setAlignment(Qt::AlignCenter);
    lblGrps->setAutoFillBackground(true);
    {
        QPalette p = lblGrps->palette();
        p.setColor(QPalette::Window, p.color(QPalette::Highlight));
        p.setColor(QPalette::WindowText, Qt::black);
        lblGrps->setPalette(p);
        QFont f = lblGrps->font();
        f.setPointSizeF(9.75);
        lblGrps->setFont(f);
    }
    lblGrps->setMouseTracking(true);
    lblGrps->installEventFilter(this);

    lvwgrps = new QTreeWidget(this);
    lvwgrps->setObjectName(QStringLiteral("lvwgrps"));
    lvwgrps->setColumnCount(2);
    lvwgrps->setHeaderLabels({QStringLiteral("114"), QStringLiteral("383")});
    lvwgrps->setColumnWidth(0, 1800 / kTwipsPerPixel);
    lvwgrps->setColumnWidth(1, 800 / kTwipsPerPixel);
    lvwgrps->setRootIsDecorated(false);
    lvwgrps->setSelectionBehavior(QAbstractItemView::SelectRows);
    lvwgrps->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvwgrps->setIconSize(QSize(16, 16));
    lvwgrps->setVisible(false);

    Lvw = new QStandardItemModel(this);
    Lvw->setSortRole(kSortRole);
    LvwIcons = new QListView(this);
    LvwIcons->setObjectName(QStringLiteral("LvwIcons"));
    LvwIcons->setModel(Lvw);
    LvwDetails = new QTreeView(this);
    LvwDetails->setObjectName(QStringLiteral("LvwDetails"));
    LvwDetails->setModel(Lvw);
    LvwDetails->setRootIsDecorated(false);
    LvwDetails->setUniformRowHeights(true);
    LvwDetails->setSortingEnabled(false);
    LvwDetails->header()->setSectionsClickable(true);
    connect(LvwDetails->header(), &QHeaderView::sectionClicked, this, [this](int c) { Lvw_ColumnClick(c); });
    LvwSelection = new QItemSelectionModel(Lvw, this);
    for (QAbstractItemView* v : {static_cast<QAbstractItemView*>(LvwIcons), static_cast<QAbstractItemView*>(LvwDetails)}) {
        QItemSelectionModel* own = v->selectionModel();
        v->setSelectionModel(LvwSelection);
        delete own;
        v->setSelectionMode(QAbstractItemView::ExtendedSelection);
        v->setSelectionBehavior(QAbstractItemView::SelectRows);
        v->setEditTriggers(QAbstractItemView::NoEditTriggers);
        v->viewport()->installEventFilter(this);
        v->viewport()->setMouseTracking(true);
    }
    lvwgrps->viewport()->installEventFilter(this);
    lvwgrps->setEditTriggers(QAbstractItemView::NoEditTriggers);
    LvwDetails->setVisible(false);
    LvwIcons->setVisible(true);
    setColumns({QStringLiteral("114"), QStringLiteral("102"), QStringLiteral("103"), QStringLiteral("145"),
                QStringLiteral("859")});

    m_PUM = new PopupMenu(this);
    m_PUM->setOwner(this);
    connect(m_PUM, &PopupMenu::Click, this, [this](int n) { RunMenuCommand(n); });

    // The designed size is the window's outer size: the frame it is docked
    // in (the base docks it at its own default size) gets it.
    frameWindow()->resize(9225 / kTwipsPerPixel, 6930 / kTwipsPerPixel);
}

frmcammng::~frmcammng() = default;

// ------------------------------------------------------------ unlock list

bool frmcammng::IsUnlocked(const QString& key) { return cammng::IsUnlocked(key); }

void frmcammng::AddUnlocked(const QString& key) { cammng::AddUnlocked(key); }

bool frmcammng::CamAccessCheck(std::int32_t code, const QString& itemText, std::int16_t& fails, bool popup)
{
    if (isRoot() || !db_)
        return true;
    const cammng::Access access = cammng::CheckAccess(*db_, cammng::User::Current(*db_), QLatin1Char('C'),
                                                      static_cast<std::int16_t>(code), Hooks().commands, popup);
    switch (access) {
    case cammng::Access::Open:
        return true;
    case cammng::Access::Accepted:
        fails = 0;
        return true;
    case cammng::Access::Refused:
        cammng::CountRefusal(fails, Hooks().commands, text(144) + QLatin1Char('\t') + itemText);
        return false;
    case cammng::Access::Missing:
        break;
    }
    return false;
}

// ------------------------------------------------------------- list items

int frmcammng::LvwCount() const { return Lvw->rowCount(); }

QStandardItem* frmcammng::LvwItem(int row) const { return Lvw->item(row, 0); }

QStandardItem* frmcammng::LvwSelectedItem() const
{
    const QModelIndex current = LvwSelection->currentIndex();
    if (current.isValid() && LvwSelection->isRowSelected(current.row(), QModelIndex()))
        return Lvw->item(current.row(), 0);
    const QList<QStandardItem*> all = LvwSelectedItems();
    return all.isEmpty() ? nullptr : all.first();
}

QList<QStandardItem*> frmcammng::LvwSelectedItems() const
{
    QList<QStandardItem*> out;
    for (int r = 0; r < Lvw->rowCount(); ++r)
        if (LvwSelection->isRowSelected(r, QModelIndex()) || LvwSelection->isSelected(Lvw->index(r, 0)))
            out << Lvw->item(r, 0);
    return out;
}

void frmcammng::LvwSelect(int row, bool only)
{
    const QModelIndex index = Lvw->index(row, 0);
    if (!index.isValid())
        return;
    const auto flags = (only ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Select) |
                       QItemSelectionModel::Rows;
    LvwSelection->setCurrentIndex(index, flags);
}

QVariant frmcammng::ItemTag(const QStandardItem* item) { return item ? item->data(kTagRole) : QVariant(); }

int frmcammng::ItemImage(const QStandardItem* item) { return item ? item->data(kImageRole).toInt() : 0; }

QTreeWidgetItem* frmcammng::GrpsSelectedItem() const
{
    QTreeWidgetItem* current = lvwgrps->currentItem();
    if (current && current->isSelected())
        return current;
    const auto sel = lvwgrps->selectedItems();
    return sel.isEmpty() ? nullptr : sel.first();
}

std::int32_t frmcammng::ContentCode() const { return m_ListKey.mid(5).toInt(); }

QAction* frmcammng::TlbButton(int position) const
{
    return position >= 1 && position <= buttons_.size() ? buttons_[position - 1] : nullptr;
}

void frmcammng::Lvw_ColumnClick(int column)
{
    if (column == sortColumn_) {
        sortDescending_ = !sortDescending_;
    } else {
        sortColumn_ = column;
        sortDescending_ = false;
    }
    const QString tag = column < columnTags_.size() ? columnTags_[column] : QString();
    for (int r = 0; r < Lvw->rowCount(); ++r) {
        QStandardItem* it = Lvw->item(r, column);
        if (!it)
            continue;
        // A numeric column sorts by value, negative numbers first; any other
        // by its text without regard to case.
        bool ok = false;
        const double v = it->text().toDouble(&ok);
        if (!tag.isEmpty())
            it->setData(ok ? v : -1e300, kSortRole);
        else
            it->setData(it->text().toLower(), kSortRole);
    }
    Lvw->sort(column, sortDescending_ ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void frmcammng::Lvw_ItemClick()
{
    QStandardItem* item = LvwSelectedItem();
    if (!item || ItemImage(item) == kImageView)
        return;
    m_SelObj = ItemTag(item).toInt();
}

void frmcammng::Lvw_DblClick()
{
    QStandardItem* item = LvwSelectedItem();
    if (!item || !db_)
        return;
    if (ItemImage(item) == kImageView) {
        // A view of the salvo shown: enter it as if chosen on the left.
        for (int i = 0; i < lvwgrps->topLevelItemCount(); ++i) {
            QTreeWidgetItem* e = lvwgrps->topLevelItem(i);
            if (isNumericTag(e->data(0, kTagRole)) && e->data(0, kTagRole).toInt() == ItemTag(item).toInt()) {
                lvwgrps->setCurrentItem(e);
                FillCamList(e, false);
                return;
            }
        }
        return;
    }
    cammng::OpenItem(*db_, cammng::User::Current(*db_), CommandHooks(), AsListItem(item), m_OpenPwdFails);
}

cammng::ListItem frmcammng::AsListItem(const QStandardItem* item)
{
    if (!item)
        return {};
    return {static_cast<std::int16_t>(ItemTag(item).toInt()), item->text(), ItemImage(item)};
}

QList<cammng::ListItem> frmcammng::SelectedListItems() const
{
    QList<cammng::ListItem> out;
    for (const QStandardItem* item : LvwSelectedItems())
        out << AsListItem(item);
    return out;
}

cammng::Hooks frmcammng::CommandHooks()
{
    cammng::Hooks hooks = Hooks().commands;
    QPointer<frmcammng> self(this);
    hooks.refill = [self] {
        if (self)
            self->FillCamGroups(false);
    };
    if (!hooks.restoreWindow)
        hooks.restoreWindow = [self] {
            if (self && self->WindowState() == 2)
                self->setWindowState(0);
        };
    return hooks;
}

void frmcammng::startDrag(bool fromCamList)
{
    cammng::ListItem item;
    cammng::DragKind kind = cammng::DragKind::Camera;
    if (fromCamList) {
        QStandardItem* it = LvwSelectedItem();
        if (!it)
            return;
        item = AsListItem(it);
        if (ItemImage(it) == kImageView)
            kind = cammng::DragKind::View;
    } else {
        QTreeWidgetItem* e = GrpsSelectedItem();
        // A salvo's tag is no number: salvos are not dragged.
        if (!e || !isNumericTag(e->data(0, kTagRole)) || e->data(0, kTagRole).toInt() < 0)
            return;
        item = {static_cast<std::int16_t>(e->data(0, kTagRole).toInt()), e->text(0), kImageView};
        kind = cammng::DragKind::View;
    }
    auto* drag = new QDrag(this);
    drag->setMimeData(cammng::DragData(kind, item));
    drag->exec(Qt::CopyAction | Qt::MoveAction);
    m_DragArmed = false;
    m_DragStarted = false;
}

// -------------------------------------------------------------- view modes

void frmcammng::applyViewMode(int mode)
{
    static const char* keys[] = {"ViewIcons", "ViewList", "ViewDetails"};
    m_PUM->LoadMenu(QStringLiteral("VIEW"));
    for (int i = 0; i < 3; ++i)
        m_PUM->CheckItem(QString::fromLatin1(keys[i]), i == mode);
    m_PUM->StoreMenu(QStringLiteral("VIEW"));
    viewMode_ = mode;
    if (mode == 2) {
        LvwIcons->setVisible(false);
        LvwDetails->setVisible(true);
        LvwDetails->setDragEnabled(false);
    } else {
        LvwDetails->setVisible(false);
        LvwIcons->setVisible(true);
        LvwIcons->setViewMode(mode == 0 ? QListView::IconMode : QListView::ListMode);
        LvwIcons->setIconSize(mode == 0 ? QSize(32, 32) : QSize(16, 16));
        LvwIcons->setFlow(mode == 0 ? QListView::LeftToRight : QListView::TopToBottom);
        LvwIcons->setWrapping(true);
        LvwIcons->setResizeMode(QListView::Adjust);
        LvwIcons->setMovement(QListView::Static);
        LvwIcons->setWordWrap(mode == 0);
        LvwIcons->setGridSize(mode == 0 ? QSize(96, 64) : QSize());
        LvwIcons->doItemsLayout();
    }
    QString& vm = cammng::g_ViewMode;
    if (vm.size() < 2)
        vm = vm.leftJustified(2, QLatin1Char('0'));
    vm[1] = QChar(QLatin1Char('0' + mode));
    if (isVisible()) {
        static const std::int32_t names[] = {359, 360, 361};
        WriteUserLog(5072, text(368) + QLatin1Char(' ') + text(names[mode]));
    }
    LayoutWindow();
}

void frmcammng::SetViewIcons() { applyViewMode(0); }
void frmcammng::SetViewList() { applyViewMode(1); }
void frmcammng::SetViewDetails() { applyViewMode(2); }

// ---------------------------------------------------------------- toolbar

void frmcammng::Tlb_ButtonClick(int position)
{
    QWidget* button = Tlb->widgetForAction(TlbButton(position));
    auto under = [&] {
        const QPoint at = button ? button->geometry().bottomLeft() + Tlb->pos() : Tlb->pos();
        return std::pair{toTw(at.x()), toTw(at.y())};
    };
    switch (position) {
    case 2:
    case 7: {
        m_PUM->LoadMenu(position == 2 ? QStringLiteral("NEW") : QStringLiteral("VIEW"));
        const auto [x, y] = under();
        m_PUM->Show(x, y);
        break;
    }
    case 3:
        if (m_CamListActive) {
            QStandardItem* item = LvwSelectedItem();
            if (!item || (ItemImage(item) == kDevice167 && ContentCode() < 0))
                return;
            m_PUM->LoadMenu(QStringLiteral("CAMERA"));
            RunMenuCommand(m_PUM->FindItem(QStringLiteral("CamDelete")));
        } else if (GrpsSelectedItem()) {
            m_PUM->LoadMenu(m_ListKey.startsWith(QLatin1String("SALVO")) ? QStringLiteral("SALVO")
                                                                          : QStringLiteral("GROUP"));
        }
        break;
    case 4: {
        const QString open = text(317).remove(QLatin1Char('&'));
        const QString name = GrpsSelectedItem() ? GrpsSelectedItem()->text(0) : QString();
        if (m_ListKey.startsWith(QLatin1String("SALVO"))) {
            WriteUserLog(5062, open + QStringLiteral("\tSalvo\t") + name);
            if (Hooks().openSalvo)
                Hooks().openSalvo(m_CurSalvo);
        } else {
            WriteUserLog(5062, open + QLatin1Char('\t') + text(640) + QLatin1Char('\t') + name);
            if (Hooks().openView)
                Hooks().openView(m_CurGrp);
        }
        break;
    }
    case 5:
        WriteUserLog(5068, text(316).remove(QLatin1Char('&')));
        RunCommandKey(QStringLiteral("OpenAll"));
        break;
    default:
        break;
    }
}

// ----------------------------------------------------------------- layout

void frmcammng::LayoutWindow()
{
    const int w = width(), h = height();
    Tlb->setGeometry(0, 0, w, Tlb->sizeHint().height());
    const int top = Tlb->y() + Tlb->height();
    const int lh = lblGrps->sizeHint().height() + 4;
    lblGrps->setGeometry(0, top, w, lh);
    const int listTop = top + lh;
    const int listH = std::max(0, h - listTop);
    QWidget* list = viewMode_ == 2 ? static_cast<QWidget*>(LvwDetails) : static_cast<QWidget*>(LvwIcons);
    if (!lvwgrps->isHidden()) {
        const int gw = grpsWidthTw_ / kTwipsPerPixel;
        lvwgrps->setGeometry(0, listTop, gw, listH);
        const int left = gw + 30 / kTwipsPerPixel;
        list->setGeometry(left, listTop, std::max(0, w - left), listH);
    } else {
        list->setGeometry(0, listTop, w, listH);
    }
    FitGroupColumns();
}

void frmcammng::FitGroupColumns()
{
    const int client = toTw(lvwgrps->viewport()->width());
    const int rest = client - toTw(lvwgrps->columnWidth(0)) - lvwgrps->columnCount() * toTw(19);
    if (rest > 0)
        lvwgrps->setColumnWidth(1, rest / kTwipsPerPixel);
}

void frmcammng::SplitterMoveTo(int xTw)
{
    if (xTw <= 300 || xTw >= toTw(width()) - 300)
        return;
    grpsWidthTw_ = xTw - 15;
    LayoutWindow();
}

void frmcammng::resizeEvent(QResizeEvent* event)
{
    ShellWindow::resizeEvent(event);
    LayoutWindow();
}

void frmcammng::mousePressEvent(QMouseEvent* event)
{
    const int x = toTw(static_cast<int>(event->position().x()));
    const int y = toTw(static_cast<int>(event->position().y()));
    const int paneRight = grpsWidthTw_;
    const int listLeft = grpsWidthTw_ + 30;
    if (event->buttons() == Qt::LeftButton && x >= paneRight && x <= listLeft && y > toTw(Tlb->height()))
        splitterHeld_ = true;
    ShellWindow::mousePressEvent(event);
}

void frmcammng::mouseMoveEvent(QMouseEvent* event)
{
    const int x = toTw(static_cast<int>(event->position().x()));
    const int y = toTw(static_cast<int>(event->position().y()));
    if (splitterHeld_)
        SplitterMoveTo(x);
    else if (x >= grpsWidthTw_ && x <= grpsWidthTw_ + 30 && y > toTw(Tlb->height()))
        setCursor(Qt::SizeHorCursor);
    else
        unsetCursor();
    ShellWindow::mouseMoveEvent(event);
}

void frmcammng::mouseReleaseEvent(QMouseEvent* event)
{
    splitterHeld_ = false;
    ShellWindow::mouseReleaseEvent(event);
}

void frmcammng::closeEvent(QCloseEvent* event)
{
    // The close box only hides the window: its lists and state stay for the
    // next showing. The main window deletes it at its own end.
    if (event->spontaneous()) {
        event->ignore();
        frameWindow()->hide();
        hide();
        return;
    }
    ShellWindow::closeEvent(event);
}

void frmcammng::listMouseDown(bool grps)
{
    m_DragArmed = false;
    m_DragStarted = false;
    if (grps)
        m_CurGrp = -1;
}

void frmcammng::listMouseMove(bool grps, Qt::MouseButtons buttons)
{
    if (m_DragStarted || buttons != Qt::LeftButton)
        return;
    if (!m_DragArmed) {
        m_DragArmed = true;
        return;
    }
    m_DragStarted = true;
    startDrag(!grps);
}

bool frmcammng::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lblGrps) {
        if (event->type() == QEvent::MouseMove)
            unsetCursor();
        return false;
    }
    const bool grps = watched == lvwgrps->viewport();
    const bool cams = watched == LvwIcons->viewport() || watched == LvwDetails->viewport();
    if (!grps && !cams)
        return ShellWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(event);
        listMouseDown(grps);
        // A press on the empty area leaves nothing selected; one on a
        // selected item keeps the whole selection, for its menu (copy or
        // delete them all) or a drag of them all.
        auto* list = qobject_cast<QAbstractItemView*>(static_cast<QWidget*>(watched)->parentWidget());
        const QModelIndex under = list ? list->indexAt(me->position().toPoint()) : QModelIndex();
        const bool onSelected = under.isValid() && list->selectionModel() && list->selectionModel()->isSelected(under);
        if (me->modifiers() == Qt::NoModifier && !onSelected) {
            if (grps)
                lvwgrps->clearSelection();
            else
                LvwSelection->clearSelection();
        }
        break;
    }
    case QEvent::MouseMove:
        listMouseMove(grps, static_cast<QMouseEvent*>(event)->buttons());
        break;
    case QEvent::MouseButtonRelease: {
        const Qt::MouseButton button = static_cast<QMouseEvent*>(event)->button();
        // After the list has taken the click (its selection settled).
        QTimer::singleShot(0, this, [this, grps, button] {
            if (grps)
                lvwgrps_MouseUp(button);
            else
                Lvw_MouseUp(button);
        });
        break;
    }
    case QEvent::MouseButtonDblClick:
        if (cams)
            QTimer::singleShot(0, this, [this] { Lvw_DblClick(); });
        break;
    default:
        break;
    }
    return false;
}

} // namespace mrv::client
