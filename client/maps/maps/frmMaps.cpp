/*
 * Runs the map window: its toolbars, layout, map history, edit commands, docking and full screen.
 * Each toolbar action arrives at keyClicked, which saves moved icons first and then navigates,
 * edits or opens a dialog. An opened dialog leaves this window disabled and enables it again from
 * its own unload step. The map shown is Cod, and the icons and their labels are parallel lists
 * addressed by one index. Form_Resize places everything by hand from the current size, the
 * full-screen state and the size of the picture.
 */
#include "maps/frmMaps.h"

#include "maps/frmAddMapToMap.h"
#include "maps/frmAddObjsToMap.h"

#include "cameramanager/CamMngCommands.h"
#include "mrvclient/PopupMenu.h"
#include "mrvclient/frmCamIcons.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvprivs/frmprivs.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/modAnimWindow.h"

#include "database/CGlobal.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"

#include <QAction>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace mrv::client {

using mrv::lang::mdl_ml::GetText;
using mrv::lang::mdl_ml::GetTextOrEnglish;
namespace m = mrv::client::maps;
namespace {

constexpr int kToolbarExWidth = 27;

} // namespace

// One set of hooks serves the map windows and both dialogs. Single hooks may be unset, so test
// each one before calling it, as the callers here do.
MapWindowHooks& frmMaps::Hooks()
{
    static MapWindowHooks hooks;
    return hooks;
}

// ---------------------------------------------------------------------------
// Loading the window

frmMaps::frmMaps(QWidget* parent) : ShellWindow(GetTextOrEnglish(502), parent), strip(this)
{
    // Without a target log() drops its texts, so this is set before Form_Load builds the window.
    writeUserLog = [](std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); };
    Form_Load();
}

frmMaps::~frmMaps() = default;

void frmMaps::Form_Load()
{
    setObjectName(QStringLiteral("frmMaps"));
    // Comes first because button() and the strip settings further down need the actions to exist.
    BuildToolbars();
    picContainer = new QWidget(this);
    picContainer->setObjectName(QStringLiteral("picContainer"));
    picMap = new QLabel(picContainer);
    picMap->setObjectName(QStringLiteral("picMap"));
    picMap->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    hsbMap = new QScrollBar(Qt::Horizontal, picContainer);
    vsbMap = new QScrollBar(Qt::Vertical, picContainer);
    for (QScrollBar* bar : {hsbMap, vsbMap}) {
        bar->setSingleStep(15);
        bar->setEnabled(false);
        bar->setRange(0, 0);
    }
    // A bar's value is the picture's offset in pixels: 120 puts picMap at x -120 and leaves its y
    // alone.
    connect(hsbMap, &QScrollBar::valueChanged, this, [this](int v) { picMap->move(-v, picMap->y()); });
    connect(vsbMap, &QScrollBar::valueChanged, this, [this](int v) { picMap->move(picMap->x(), -v); });
    // Covers the corner where the two scroll bars meet, so that the picture does not show through
    // there.
    picFill = new QWidget(picContainer);
    picFill->setAutoFillBackground(true);
    lblMessage = new QLabel(picContainer);
    lblMessage->setObjectName(QStringLiteral("lblMessage"));
    lblMessage->setAlignment(Qt::AlignCenter);
    lblMessage->setWordWrap(true);
    lblMessage->hide();
    imgCloseFS = new QToolButton(this);
    imgCloseFS->setIcon(mrv::windows::IconTable::icon(QStringLiteral("closeall")));
    imgCloseFS->setFixedSize(20, 20);
    imgCloseFS->hide();
    connect(imgCloseFS, &QToolButton::clicked, this, [this] { imgCloseFS_Click(); });
    connect(strip.Cmd, &QPushButton::clicked, this, [this] { Cmd_Click(); });
    picMap->installEventFilter(this);
    picContainer->installEventFilter(this);

    // No map is loaded yet: SavePositions does nothing while Cod is negative. The history starts
    // with the top map, 0, as its single entry.
    Cod = -1;
    HistoryPos = 0;
    PositionsChanged = false;
    MapHistory = {0};
    BuildPopupMenu();
    for (const char* key : {"back", "forward", "up"})
        button(QString::fromLatin1(key))->setEnabled(false);
    strip.tlbex->setFixedWidth(kToolbarExWidth);
    mrv::windows::modAnimWindow::HookAnimWindow(strip.picToolbar);
    setMinMaxButtons(false);
    // Docked windows are sub-windows already: the size goes to the frame
    // too, so that the first map is laid out and centred at the size shown.
    resizeClient(QSize(640, 480));
}

void frmMaps::BuildToolbars()
{
    const auto add = [this](QToolBar* bar, const char* key, int tip, bool checkable) {
        const QString name = QString::fromLatin1(key);
        QAction* a = bar->addAction(mrv::windows::IconTable::icon(name, QStringLiteral("maps")),
                                    tip ? GetTextOrEnglish(tip) : name);
        a->setObjectName(name);
        if (tip)
            a->setToolTip(GetTextOrEnglish(tip));
        a->setCheckable(checkable);
        // triggered follows a click or trigger() but not setChecked, so code can correct a
        // button's look without running its command. editClicked and setChkTopSt depend on this.
        connect(a, &QAction::triggered, this, [this, name](bool down) { keyClicked(name, down); });
        return a;
    };
    add(strip.tlbex, "fix", 506, true)->setChecked(true);
    add(strip.Tlb, "back", 199, false);
    add(strip.Tlb, "forward", 5103, false);
    add(strip.Tlb, "up", 5104, false);
    add(strip.Tlb, "fullscreen", 434, false);
    add(strip.Tlb, "edit", 507, true);
    // These four work in edit mode alone; editClicked switches them together.
    for (const auto& [key, tip] : {std::pair{"add", 503}, {"delete", 353}, {"newmap", 508}, {"editmap", 509}})
        add(strip.Tlb, key, tip, false)->setEnabled(false);
}

// Gives nullptr for an unknown key, yet callers such as setChkTopSt use the result untested: a key
// renamed in BuildToolbars must be renamed there too.
QAction* frmMaps::button(const QString& key) const
{
    for (QToolBar* bar : {strip.Tlb, strip.tlbex})
        for (QAction* a : bar->actions())
            if (a->objectName() == key)
                return a;
    return nullptr;
}

bool frmMaps::Tlb_ButtonClick(const QString& key)
{
    QAction* a = button(key);
    if (!a || !a->isEnabled())
        return false;
    // Goes through the action so that a checkable button flips first and keyClicked receives its
    // new state, as with a click.
    a->trigger();
    return true;
}

mrv::brennix::C_DBConnection* frmMaps::db() const
{
    return Hooks().connection ? Hooks().connection() : nullptr;
}

void frmMaps::log(std::int32_t id, const QString& text) const
{
    if (writeUserLog)
        writeUserLog(id, text);
}

QString frmMaps::logTail() const { return GetText(501) + QLatin1Char('\t') + windowTitle(); }

// ---------------------------------------------------------------------------
// Layout

void frmMaps::resizeEvent(QResizeEvent* event)
{
    ShellWindow::resizeEvent(event);
    Form_Resize();
}

void frmMaps::Form_Resize()
{
    const int W = width();
    const int H = height();
    strip.Cmd->setGeometry(0, 0, W, strip.Cmd->height());
    if (H == 0)
        return;
    const int panelH = strip.picToolbar->height();
    // In full screen the panel has its own strip and the map starts below it. Otherwise the panel
    // lies over the top of the map, so sliding it in or out does not change the map's area.
    if (FullScreen()) {
        strip.picToolbar->setGeometry(0, 0, W, panelH);
        picContainer->setGeometry(0, panelH, W, std::max(0, H - panelH));
        imgCloseFS->move(W - imgCloseFS->width(), imgCloseFS->y());
        imgCloseFS->raise();
    } else {
        strip.picToolbar->setGeometry(0, strip.Cmd->height(), W, panelH);
        picContainer->setGeometry(0, strip.Cmd->height(), W, std::max(0, H - strip.Cmd->height()));
    }
    // The panel's own layout; a failure to place its bars changes nothing else.
    const int exW = strip.tlbex->isVisible() || !FullScreen() ? strip.tlbex->width() : 0;
    // Leaves a gap of 2 pixels before the small bar: a width of 640 with the bar at 27 gives 611.
    strip.Tlb->setGeometry(0, 0, FullScreen() ? W : std::max(0, W - exW - 2), panelH);
    strip.tlbex->setGeometry(W - exW, 0, exW, panelH);

    const int cw = picContainer->width();
    const int ch = picContainer->height();
    const int sbw = vsbMap->sizeHint().width();
    const int sbh = hsbMap->sizeHint().height();
    // Without a picture the label takes the size of the view, so range() below finds no overhang
    // and switches both bars off.
    if (picMap->pixmap().isNull())
        picMap->setGeometry(0, 0, std::max(0, cw - sbw), std::max(0, ch - sbh));
    hsbMap->setGeometry(0, ch - sbh, std::max(0, cw - sbw), sbh);
    vsbMap->setGeometry(cw - sbw, 0, sbw, std::max(0, ch - sbh));
    picFill->setGeometry(cw - sbw, ch - sbh, sbw, sbh);

    // Sets up one axis. A picture of 800 in a view of 600 gives a bar up to 200; one of 400 gives
    // an overhang of -200, no bar, and position 100, which centres it.
    const auto range = [](QScrollBar* bar, int picture, int visible, int pos, auto setPos) {
        const int over = picture - visible;
        if (over > 0) {
            // A position above 0 remains from centring in a larger view. The bar's range starts at
            // 0, so the picture goes back to the edge.
            if (pos > 0)
                setPos(0);
            // Lowering the maximum also lowers a value beyond it, and the valueChanged handler
            // then pulls the picture along.
            bar->setMaximum(over);
            bar->setEnabled(true);
            bar->setPageStep(visible);
        } else {
            // Must precede setPos: a value falling back to 0 moves the picture to 0 through the
            // handler, which would undo the centring if it came later.
            bar->setMaximum(0);
            bar->setEnabled(false);
            setPos(-over / 2);
        }
    };
    range(hsbMap, picMap->width(), cw - sbw, picMap->x(), [this](int x) { picMap->move(x, picMap->y()); });
    range(vsbMap, picMap->height(), ch - sbh, picMap->y(), [this](int y) { picMap->move(picMap->x(), y); });
    lblMessage->setGeometry(0, 0, std::max(0, cw - sbw), std::min(ch, 60));
    lblMessage->raise();
    if (strip.picToolbar->isVisible())
        strip.picToolbar->raise();
}

// Takes a point in pixels of the picture. With 600 visible, x 500 scrolls to 200, while x 100
// would give -200 and is held at 0. An axis whose bar is off has the maximum 0, so its centred
// picture stays put.
void frmMaps::CenterView(int x, int y)
{
    const int visW = picContainer->width() - vsbMap->width();
    const int visH = picContainer->height() - hsbMap->height();
    int h = static_cast<int>(std::lround(x - visW / 2.0));
    int v = static_cast<int>(std::lround(y - visH / 2.0));
    h = std::min(std::max(h, 0), hsbMap->maximum());
    v = std::min(std::max(v, 0), vsbMap->maximum());
    hsbMap->setValue(h);
    vsbMap->setValue(v);
}

void frmMaps::Cmd_Click()
{
    using namespace mrv::windows::modAnimWindow;
    const bool animated = Hooks().animatedWindows && Hooks().animatedWindows();
    const bool show = !Showing(strip.picToolbar);
    // A duration of 0 when the hook is unset or says no.
    Slide(strip.picToolbar, show, animated ? 200 : 0);
    if (show)
        strip.picToolbar->raise();
}

void frmMaps::showMessage(const QString& text)
{
    lblMessage->setText(text);
    // An empty text takes the message away.
    lblMessage->setVisible(!text.isEmpty());
    lblMessage->raise();
}

// ---------------------------------------------------------------------------
// Saving positions

void frmMaps::SavePositions()
{
    mrv::brennix::C_DBConnection* c = db();
    if (!c || Cod < 0)
        return;
    QList<m::Position> positions;
    for (int i = 0; i < iconCount(); ++i) {
        // deleteSelected hides the icons it takes off the map, so they have no placement left to
        // write. isHidden, unlike isVisible, does not depend on the window being shown, so a
        // hidden window still saves its icons.
        if (imgItems[i]->isHidden())
            continue;
        m::Position p;
        if (!m::ParseTag(iconTag(i), p.letter, p.id))
            continue;
        const QPoint tw = iconPosTw(i);
        p.x = tw.x();
        p.y = tw.y();
        positions << p;
    }
    m::SavePositions(*c, Cod, positions);
}

// ---------------------------------------------------------------------------
// Toolbar commands

void frmMaps::keyClicked(const QString& key, bool down)
{
    // Handled before the save below, because docking neither changes the map nor needs its
    // positions stored.
    if (key == QLatin1String("fix")) {
        setChkTopSt(down);
        return;
    }
    // Moved icons are written while this map is still loaded; after a command that loads another
    // one, their positions would be lost.
    if (PositionsChanged)
        SavePositions();
    // Tries a step in a given history: it sets list and position first, loads the map, and puts
    // the former ones back if Cod did not become the target. The list is passed by value, so
    // MapHistory itself can be handed in and reassigned.
    const auto move = [this](QList<std::int16_t> history, std::int16_t pos, std::int32_t event, int text) {
        // Back at the first entry asks for -1 and forward at the last asks for the size of the
        // list; both end here without a log entry.
        if (pos < 0 || pos >= history.size())
            return;
        log(event, GetText(text) + QLatin1Char('\t') + logTail());
        const QList<std::int16_t> before = MapHistory;
        const std::int16_t beforePos = HistoryPos;
        const std::int16_t target = history.at(pos);
        MapHistory = history;
        HistoryPos = pos;
        LoadMap(target);
        // A map that was refused leaves the history as it was.
        if (Cod != target) {
            MapHistory = before;
            HistoryPos = beforePos;
        }
    };
    if (key == QLatin1String("back")) {
        move(MapHistory, static_cast<std::int16_t>(HistoryPos - 1), 5102, 199);
    } else if (key == QLatin1String("forward")) {
        move(MapHistory, static_cast<std::int16_t>(HistoryPos + 1), 5102, 5103);
    } else if (key == QLatin1String("up")) {
        mrv::brennix::C_DBConnection* c = db();
        const std::optional<int> parent = c ? m::ParentOf(*c, Cod) : std::nullopt;
        // No parent, or no connection to ask for one, leaves map and history as they are.
        if (!parent)
            return;
        // Going up counts as a new step and drops the entries ahead: {0, 5, 8} at position 1 with
        // parent 3 becomes {0, 5, 3} at position 2.
        QList<std::int16_t> history = MapHistory.mid(0, HistoryPos + 1);
        history << static_cast<std::int16_t>(*parent);
        move(history, static_cast<std::int16_t>(history.size() - 1), 5102, 5104);
    } else if (key == QLatin1String("fullscreen")) {
        SetFullScreen(true);
    } else if (key == QLatin1String("edit")) {
        editClicked(down);
    } else if (key == QLatin1String("delete")) {
        deleteSelected();
    } else if (key == QLatin1String("add") || key == QLatin1String("newmap") || key == QLatin1String("editmap")) {
        openDialog(key);
    }
}

void frmMaps::editClicked(bool down)
{
    // Root may always edit; for others either of the two lowest bits of MapPrivs is enough.
    const bool allowed = m::MapUser::Current().isRoot() || (MapPrivs & 3) != 0;
    if (!allowed) {
        log(5102, windowTitle());
        // The button keeps its former look: edit mode did not change.
        button(QStringLiteral("edit"))->setChecked(EditModeOn);
        return;
    }
    for (const char* key : {"add", "delete", "newmap", "editmap"})
        button(QString::fromLatin1(key))->setEnabled(down);
    EditModeOn = down;
    if (!down)
        clearSelection();
    log(down ? 5077 : 5078, GetText(507) + QLatin1Char('\t') + logTail());
}

void frmMaps::deleteSelected()
{
    if (SelectedIcon < 0 || SelectedIcon >= iconCount())
        return;
    QChar letter;
    int id = 0;
    if (!m::ParseTag(iconTag(SelectedIcon), letter, id))
        return;
    mrv::brennix::C_DBConnection* c = db();
    if (!c)
        return;
    // Kept in a local so that the log entry and the hiding below act on the icon chosen at the
    // start.
    const int index = SelectedIcon;
    // A map is deleted itself, with everything below it and after a question; other kinds lose
    // their placement on this map while the object stays.
    if (letter == QLatin1Char('M')) {
        if (!DeleteMap(id))
            return;
    } else if (!m::RemoveFromMap(*c, Cod, letter, id)) {
        return;
    }
    log(5059, m::KindWord(letter) + QLatin1Char('\t') + lblName[index]->text() + QLatin1Char('\t') + logTail());
    // Hidden rather than erased, because removing an entry would shift the indexes of the icons
    // and labels after it.
    imgItems[index]->hide();
    lblName[index]->hide();
    SelectedIcon = -1;
}

bool frmMaps::DeleteMap(std::int32_t id)
{
    mrv::brennix::C_DBConnection* c = db();
    if (!c)
        return false;
    // The list starts with the map itself, so the question names one less: a tree of 4 asks about
    // 3 maps below.
    const QList<int> tree = m::MapTree(*c, id);
    const std::optional<m::MapRow> row = m::ReadMapRow(*c, id);
    const QString name = row && row->exists ? row->name : QString::number(id);
    const QString question = GetTextOrEnglish(28163)
                                 .replace(QLatin1String("%1"), name)
                                 .replace(QLatin1String("%2"), QString::number(tree.size() - 1));
    if (mrv::login::messageBoxes().show(this, QMessageBox::Question, GetTextOrEnglish(501), question,
                                        QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes)
        return false;
    QString error;
    // Tests whether a count came back, not the count itself; nullopt means that nothing was
    // deleted.
    if (!m::DeleteMapTree(*c, id, mrv::brennix::CGlobal::version(), &error)) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, GetTextOrEnglish(501),
                                        GetTextOrEnglish(28164) + QLatin1Char('\n') + error, QMessageBox::Ok);
        return false;
    }
    return true;
}

void frmMaps::openDialog(const QString& key)
{
    QWidget* owner = Hooks().owner ? Hooks().owner() : nullptr;
    QDialog* dialog = nullptr;
    if (key == QLatin1String("add")) {
        auto* d = new frmAddObjsToMap(owner);
        d->frm = this;
        d->setMapID(Cod);
        d->MapNm = windowTitle();
        dialog = d;
    } else {
        auto* d = new frmAddMapToMap(owner);
        d->frm = this;
        if (key == QLatin1String("editmap")) {
            log(5062, GetText(272) + QLatin1Char('\t') + logTail());
            // Has to come before setMapID below, which otherwise takes the id for the parent of a
            // new map.
            d->setEditMode(true);
            d->MapNm = windowTitle();
        }
        d->setMapID(Cod);
        dialog = d;
    }
    // Over a window that floats above the others, the dialog floats too.
    if (floatsOpened())
        dialog->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    dialog->show();
    dialog->raise();
    // Blocks the toolbar so that no second dialog can be opened from it; the dialog's Form_Unload
    // lifts this after OK, Cancel or deletion.
    setEnabled(false);
}

// ---------------------------------------------------------------------------
// Docking, full screen, unloading

void frmMaps::setChkTopSt(bool docked)
{
    // Keeps the button in step when the call does not come from it; setChecked does not trigger
    // keyClicked, so there is no loop.
    button(QStringLiteral("fix"))->setChecked(docked);
    // Editing follows the docked state. In full screen the button is left alone, since
    // SetFullScreen keeps it off there.
    if (!FullScreen())
        button(QStringLiteral("edit"))->setEnabled(docked);
    ShellWindow::setChkTopSt(docked);
    log(docked ? 5077 : 5078, GetText(506) + QLatin1Char('\t') + logTail());
}

void frmMaps::SetFullScreen(bool on)
{
    // A repeated request is dropped, so it adds no second log entry.
    if (on == FullScreen())
        return;
    QAction* edit = button(QStringLiteral("edit"));
    if (on) {
        strip.tlbex->hide();
        button(QStringLiteral("fullscreen"))->setEnabled(false);
        edit->setChecked(false);
        // Called directly because setChecked emits no triggered. It ends edit mode, switches off
        // the edit commands and clears the selection.
        editClicked(false);
        edit->setEnabled(false);
        // The panel is brought out at once, before Cmd is hidden: with that button gone the user
        // could not open it any more.
        mrv::windows::modAnimWindow::Slide(strip.picToolbar, true, 0);
        strip.Cmd->hide();
        ShellWindow::SetFullScreen(true);
        imgCloseFS->show();
        imgCloseFS->raise();
        // Runs after the base class has switched, because the layout asks FullScreen() where the
        // panel and the map go.
        Form_Resize();
        log(5077, GetText(434) + QLatin1Char('\t') + logTail());
    } else {
        ShellWindow::SetFullScreen(false);
        strip.tlbex->show();
        button(QStringLiteral("fullscreen"))->setEnabled(true);
        edit->setEnabled(true);
        strip.Cmd->show();
        imgCloseFS->hide();
        setWindowTitle(MapName);
        Form_Resize();
        log(5078, GetText(434) + QLatin1Char('\t') + logTail());
    }
}

void frmMaps::imgCloseFS_Click() { SetFullScreen(false); }

void frmMaps::closeEvent(QCloseEvent* event)
{
    // Saved first, while the icons and Cod still describe the map on show; the base class handles
    // the close last.
    if (PositionsChanged)
        SavePositions();
    mrv::windows::modAnimWindow::UnhookAnimWindow(strip.picToolbar);
    log(5069, GetText(502));
    ShellWindow::closeEvent(event);
}

} // namespace mrv::client
