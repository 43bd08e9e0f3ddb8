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
#include "mrvwindows/frmSkinAux.h"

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

constexpr int kIconSize = 32;
constexpr int kLabelWidthTw = 1050;
constexpr int kLabelGapPx = 5;
constexpr int kToolbarExWidth = 27;
constexpr char kTagProperty[] = "mapTag";
constexpr char kXProperty[] = "mapXTw";
constexpr char kYProperty[] = "mapYTw";

int toPx(int twips) { return static_cast<int>(std::lround(twips / double(m::kTwipsPerPixel))); }

// Wrong access passwords per user and object: how many in a row and when
// the next try is taken. Each wrong answer doubles the wait.
struct Delay {
    int failures = 0;
    std::chrono::steady_clock::time_point next{};
};
QHash<QString, Delay>& delays()
{
    static QHash<QString, Delay> table;
    return table;
}
QString delayKey(const QString& user, const QString& tag) { return user + QChar(0) + tag; }
constexpr std::chrono::milliseconds kFirstDelay{1000};
constexpr std::chrono::milliseconds kLongestDelay{300000};

QPixmap iconPicture(QChar letter, int icon)
{
    if (letter == QLatin1Char('M'))
        return mrv::windows::IconTable::icon(QStringLiteral("map")).pixmap(kIconSize, kIconSize);
    const QList<QPixmap>& list = frmCamIcons::instance().imlCamIcons32;
    // A picture number the list does not reach shows the unknown model's.
    if (icon >= 1 && icon <= list.size())
        return list.at(icon - 1);
    if (m::kUnknownIcon <= list.size())
        return list.at(m::kUnknownIcon - 1);
    QPixmap blank(kIconSize, kIconSize);
    blank.fill(Qt::transparent);
    return blank;
}

} // namespace

MapWindowHooks& frmMaps::Hooks()
{
    static MapWindowHooks hooks;
    return hooks;
}

std::function<std::chrono::steady_clock::time_point()>& frmMaps::Clock()
{
    static std::function<std::chrono::steady_clock::time_point()> clock = [] {
        return std::chrono::steady_clock::now();
    };
    return clock;
}

void frmMaps::ResetPasswordDelays() { delays().clear(); }

std::chrono::milliseconds frmMaps::PasswordDelay(const QString& user, const QString& tag)
{
    const auto it = delays().constFind(delayKey(user, tag));
    if (it == delays().constEnd())
        return std::chrono::milliseconds(0);
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(it->next - Clock()());
    return std::max(left, std::chrono::milliseconds(0));
}

// ---------------------------------------------------------------------------
// Loading the window

frmMaps::frmMaps(QWidget* parent) : ShellWindow(GetTextOrEnglish(502), parent), strip(this)
{
    writeUserLog = [](std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); };
    Form_Load();
}

frmMaps::~frmMaps() = default;

void frmMaps::Form_Load()
{
    setObjectName(QStringLiteral("frmMaps"));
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
    connect(hsbMap, &QScrollBar::valueChanged, this, [this](int v) { picMap->move(-v, picMap->y()); });
    connect(vsbMap, &QScrollBar::valueChanged, this, [this](int v) { picMap->move(picMap->x(), -v); });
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
        connect(a, &QAction::triggered, this, [this, name](bool down) { keyClicked(name, down); });
        return a;
    };
    add(strip.tlbex, "fix", 506, true)->setChecked(true);
    add(strip.Tlb, "back", 199, false);
    add(strip.Tlb, "forward", 5103, false);
    add(strip.Tlb, "up", 5104, false);
    add(strip.Tlb, "fullscreen", 434, false);
    add(strip.Tlb, "edit", 507, true);
    for (const auto& [key, tip] : {std::pair{"add", 503}, {"delete", 353}, {"newmap", 508}, {"editmap", 509}})
        add(strip.Tlb, key, tip, false)->setEnabled(false);
}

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
    strip.Tlb->setGeometry(0, 0, FullScreen() ? W : std::max(0, W - exW - 2), panelH);
    strip.tlbex->setGeometry(W - exW, 0, exW, panelH);

    const int cw = picContainer->width();
    const int ch = picContainer->height();
    const int sbw = vsbMap->sizeHint().width();
    const int sbh = hsbMap->sizeHint().height();
    if (picMap->pixmap().isNull())
        picMap->setGeometry(0, 0, std::max(0, cw - sbw), std::max(0, ch - sbh));
    hsbMap->setGeometry(0, ch - sbh, std::max(0, cw - sbw), sbh);
    vsbMap->setGeometry(cw - sbw, 0, sbw, std::max(0, ch - sbh));
    picFill->setGeometry(cw - sbw, ch - sbh, sbw, sbh);

    const auto range = [](QScrollBar* bar, int picture, int visible, int pos, auto setPos) {
        const int over = picture - visible;
        if (over > 0) {
            if (pos > 0)
                setPos(0);
            bar->setMaximum(over);
            bar->setEnabled(true);
            bar->setPageStep(visible);
        } else {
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
    Slide(strip.picToolbar, show, animated ? 200 : 0);
    if (show)
        strip.picToolbar->raise();
}

void frmMaps::showMessage(const QString& text)
{
    lblMessage->setText(text);
    lblMessage->setVisible(!text.isEmpty());
    lblMessage->raise();
}

// ---------------------------------------------------------------------------
// Loading a map

void frmMaps::LoadMapPrivileges(std::int32_t id, std::int16_t mode)
{
    MapPrivs = 0;
    mrv::brennix::C_DBConnection* c = db();
    if (!c)
        return;
    try {
        mrv::privs::frmprivs editor(*c);
        editor.setCod(id);
        editor.setMode(mode);
        MapPrivs = std::max(0, editor.userMask(maps::MapUser::Current().name));
    } catch (const std::exception&) {
        MapPrivs = 0;
    }
}

void frmMaps::LoadMap(std::int16_t map)
{
    mrv::brennix::C_DBConnection* c = db();
    if (!c)
        return;
    try {
        const m::MapUser user = m::MapUser::Current();
        // 1. The view right on the map.
        if (!user.isRoot()) {
            const std::int32_t before = MapPrivs;
            LoadMapPrivileges(map, 4);
            if (!(MapPrivs & m::kViewRight)) {
                MapPrivs = before;
                return;
            }
        }
        // The row and the picture are read before anything changes: a map
        // that cannot be shown leaves the window on the map it shows.
        const std::optional<m::MapRow> row = c->state() ? m::ReadMapRow(*c, map) : std::nullopt;
        if (!row)
            return;
        const m::PictureFile file = m::PictureFileOf(row->exists ? row->filename : QString());
        m::Picture picture;
        QString message;
        if (file.kind == m::PictureFile::Kind::Refused) {
            // Not a picture of the maps folder: the map is shown on the
            // picture the window holds, and says why.
            message = GetTextOrEnglish(28162);
        } else {
            picture = m::ReadPicture(file.path);
            if (picture.status != m::Picture::Status::Ok) {
                showMessage(GetTextOrEnglish(picture.status == m::Picture::Status::TooLarge ? 28161 : 28160) +
                            QLatin1Char('\n') + file.path);
                return;
            }
        }
        const bool otherMap = map != Cod;
        // 2. Edit mode ends on another map; its id goes into the history.
        if (otherMap) {
            if (QAction* edit = button(QStringLiteral("edit")); edit->isChecked()) {
                edit->setChecked(false);
                editClicked(false);
            }
            if (HistoryPos >= MapHistory.size())
                MapHistory.resize(HistoryPos + 1);
            MapHistory[HistoryPos] = map;
        }
        // 3.
        button(QStringLiteral("back"))->setEnabled(HistoryPos >= 1);
        button(QStringLiteral("forward"))->setEnabled(HistoryPos < MapHistory.size() - 1);
        button(QStringLiteral("up"))->setEnabled(map != 0);
        SelectedIcon = -1;
        // 4.-6. Icons moved on the map shown go to the database before they
        // are rebuilt, whichever way the map is left or reloaded.
        if (PositionsChanged)
            SavePositions();
        clearIcons();
        picMap->hide();
        if (picture.status == m::Picture::Status::Ok) {
            picMap->setPixmap(QPixmap::fromImage(picture.image));
            picMap->resize(picture.image.size());
            log(5106, GetText(501) + QLatin1Char('\t') + file.path);
        }
        showMessage(message);
        // 7.
        MapName = row->exists && !row->filename.isEmpty() ? row->name : QString();
        if (!FullScreen())
            setWindowTitle(MapName);
        // 8.
        Form_Resize();
        picMap->show();
        // 9.
        if (otherMap) {
            CenterView(picMap->width() / 2, picMap->height() / 2);
            Cod = map;
        }
        // 10.
        if (PlaceObjects()) {
            CenterView(picMap->width() / 2, picMap->height() / 2);
            PositionsChanged = true;
        }
        // 11.
        if (!user.isRoot())
            LoadMapPrivileges(map, 4);
    } catch (const std::exception&) {
    }
}

void frmMaps::clearIcons()
{
    qDeleteAll(imgItems);
    qDeleteAll(lblName);
    imgItems.clear();
    lblName.clear();
    SelectedIcon = -1;
    DraggedIcon = -1;
}

bool frmMaps::PlaceObjects()
{
    mrv::brennix::C_DBConnection* c = db();
    if (!c)
        return false;
    lastObjects = m::ReadMapObjects(*c, Cod, m::MapUser::Current(), mrv::brennix::CGlobal::version());
    bool unplaced = false;
    QFont font = picMap->font();
    font.setBold(true);
    font.setPointSizeF(8.25);
    const QFontMetrics metrics(font);
    const int labelW = toPx(kLabelWidthTw);
    for (const m::MapObject& o : lastObjects.shown) {
        auto* icon = new QLabel(picMap);
        auto* label = new QLabel(picMap);
        const int index = static_cast<int>(imgItems.size());
        imgItems << icon;
        lblName << label;
        icon->setPixmap(iconPicture(o.letter, o.icon));
        icon->resize(kIconSize, kIconSize);
        icon->setProperty(kTagProperty, m::Tag(o.letter, o.id));
        icon->setObjectName(QStringLiteral("imgItems_") + m::Tag(o.letter, o.id));
        label->setObjectName(QStringLiteral("lblName_") + m::Tag(o.letter, o.id));
        label->setFont(font);
        label->setText(o.name);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setAutoFillBackground(true);
        const int lines = metrics.boundingRect(QRect(0, 0, labelW, 100000), Qt::TextWordWrap | Qt::AlignHCenter,
                                               o.name.isEmpty() ? QStringLiteral(" ") : o.name)
                              .height();
        label->resize(labelW, lines + 2);
        setLabelBackground(index, palette().color(QPalette::Window));
        int x = o.x, y = o.y;
        if (!o.placed()) {
            x = picMap->width() * m::kTwipsPerPixel / 2;
            y = picMap->height() * m::kTwipsPerPixel / 2;
            unplaced = true;
            if (o.letter == QLatin1Char('C') || o.letter == QLatin1Char('I'))
                setLabelBackground(index, Qt::red);
        }
        icon->setProperty(kXProperty, x);
        icon->setProperty(kYProperty, y);
        icon->move(toPx(x), toPx(y));
        placeLabel(index);
        icon->installEventFilter(this);
        label->installEventFilter(this);
        icon->show();
        label->show();
        // Objects not placed yet come in front, so that none hides them.
        if (!o.placed() && (o.letter == QLatin1Char('C') || o.letter == QLatin1Char('I'))) {
            icon->raise();
            label->raise();
        }
    }
    return unplaced;
}

void frmMaps::placeLabel(int i)
{
    if (i < 0 || i >= iconCount())
        return;
    QLabel* icon = imgItems[i];
    QLabel* label = lblName[i];
    label->move(icon->x() - (label->width() - icon->width()) / 2, icon->y() + icon->height() + kLabelGapPx);
}

void frmMaps::setLabelBackground(int i, const QColor& colour)
{
    QPalette p = lblName[i]->palette();
    p.setColor(QPalette::Window, colour);
    lblName[i]->setPalette(p);
}

QString frmMaps::iconTag(int index) const
{
    return index >= 0 && index < iconCount() ? imgItems[index]->property(kTagProperty).toString() : QString();
}

QPoint frmMaps::iconPosTw(int index) const
{
    if (index < 0 || index >= iconCount())
        return {};
    return {imgItems[index]->property(kXProperty).toInt(), imgItems[index]->property(kYProperty).toInt()};
}

// ---------------------------------------------------------------------------
// Selecting, dragging, panning

void frmMaps::selectIcon(int i)
{
    if (SelectedIcon >= 0 && SelectedIcon < iconCount())
        setLabelBackground(SelectedIcon, Qt::white);
    setLabelBackground(i, palette().color(QPalette::Highlight));
    SelectedIcon = i;
}

void frmMaps::clearSelection()
{
    if (SelectedIcon >= 0 && SelectedIcon < iconCount())
        setLabelBackground(SelectedIcon, Qt::white);
    SelectedIcon = -1;
}

void frmMaps::startDrag(int i)
{
    DraggedIcon = i;
    PositionsChanged = true;
    QChar letter;
    int id = 0;
    if (m::ParseTag(iconTag(i), letter, id))
        log(5061, GetText(385) + QLatin1Char(' ') + m::KindWord(letter) + QLatin1Char('\t') + lblName[i]->text() +
                      QLatin1Char('\t') + logTail());
}

void frmMaps::dragTo(const QPoint& p)
{
    if (DraggedIcon < 0 || DraggedIcon >= iconCount())
        return;
    // The centre stays on the picture and inside the visible frame at the
    // right and bottom.
    const int right = std::min(picMap->width(), picContainer->width() - vsbMap->width() - picMap->x());
    const int bottom = std::min(picMap->height(), picContainer->height() - hsbMap->height() - picMap->y());
    const int x = std::clamp(p.x(), 0, std::max(0, right));
    const int y = std::clamp(p.y(), 0, std::max(0, bottom));
    QLabel* icon = imgItems[DraggedIcon];
    icon->move(x - icon->width() / 2, y - icon->height() / 2);
    icon->setProperty(kXProperty, icon->x() * m::kTwipsPerPixel);
    icon->setProperty(kYProperty, icon->y() * m::kTwipsPerPixel);
    placeLabel(DraggedIcon);
}

void frmMaps::endDrag() { DraggedIcon = -1; }

bool frmMaps::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::MouseMove &&
        type != QEvent::MouseButtonDblClick)
        return ShellWindow::eventFilter(watched, event);
    auto* me = static_cast<QMouseEvent*>(event);
    const auto* w = qobject_cast<QWidget*>(watched);
    const int iconIndex = static_cast<int>(imgItems.indexOf(static_cast<QLabel*>(const_cast<QWidget*>(w))));
    const int labelIndex = static_cast<int>(lblName.indexOf(static_cast<QLabel*>(const_cast<QWidget*>(w))));
    if (iconIndex >= 0) {
        const int i = iconIndex;
        switch (type) {
        case QEvent::MouseButtonDblClick: OpenObject(iconTag(i), lblName[i]->text()); break;
        case QEvent::MouseButtonPress:
            if (EditModeOn) {
                placeLabel(i);
                selectIcon(i);
            }
            break;
        case QEvent::MouseMove:
            if (EditModeOn) {
                placeLabel(i);
                if (me->buttons() & Qt::LeftButton) {
                    if (DraggedIcon == -1)
                        startDrag(i);
                    else
                        dragTo(imgItems[i]->mapTo(picMap, me->position().toPoint()));
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            SelectedIcon = i;
            if (me->button() != Qt::LeftButton) {
                PopupIcon = i;
                // Its one command opens a map: only map icons offer it.
                if (iconTag(i).startsWith(QLatin1Char('M')) && m_PUM->LoadMenu(QStringLiteral("MAP")))
                    m_PUM->Show(PopupMenu::kAtPointer, PopupMenu::kAtPointer);
            } else if (EditModeOn) {
                endDrag();
                placeLabel(i);
            }
            break;
        default: break;
        }
        return true;
    }
    if (labelIndex >= 0) {
        if (type == QEvent::MouseButtonDblClick)
            OpenObject(iconTag(labelIndex), lblName[labelIndex]->text());
        else if (type == QEvent::MouseButtonPress && EditModeOn)
            selectIcon(labelIndex);
        return true;
    }
    if (watched == picMap) {
        switch (type) {
        case QEvent::MouseButtonPress:
            panOrigin_ = me->position().toPoint();
            panning_ = true;
            clearSelection();
            return true;
        case QEvent::MouseMove: {
            if (!(me->buttons() & Qt::LeftButton))
                return true;
            if (DraggedIcon >= 0 && EditModeOn) {
                dragTo(me->position().toPoint());
                return true;
            }
            if (panning_) {
                // The pressed point of the picture stays under the cursor; a
                // value outside a bar's range leaves that bar alone.
                const QPoint inFrame = picMap->mapTo(picContainer, me->position().toPoint());
                const int h = panOrigin_.x() - inFrame.x();
                const int v = panOrigin_.y() - inFrame.y();
                if (h >= hsbMap->minimum() && h <= hsbMap->maximum())
                    hsbMap->setValue(h);
                if (v >= vsbMap->minimum() && v <= vsbMap->maximum())
                    vsbMap->setValue(v);
                picContainer->setCursor(Qt::SizeAllCursor);
            }
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (EditModeOn)
                endDrag();
            panning_ = false;
            picContainer->unsetCursor();
            return true;
        default: return true;
        }
    }
    return ShellWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Pop-up menu, opening objects

void frmMaps::BuildPopupMenu()
{
    m_PUM = new PopupMenu(this);
    m_PUM->setImageList({mrv::windows::IconTable::icon(QStringLiteral("map"))});
    m_PUM->setOwner(this);
    m_PUM->Clear();
    m_PUM->AddItem(GetTextOrEnglish(536), QString(), 0, 0, 0, false, true, QStringLiteral("OpenInNewWindow"));
    m_PUM->StoreMenu(QStringLiteral("MAP"));
    connect(m_PUM, &PopupMenu::Click, this, [this](int item) { PopupMenuClick(item); });
}

void frmMaps::PopupMenuClick(int item)
{
    if (item == 0)
        return;
    if (m_PUM->ItemKey(item).section(QLatin1Char('#'), 0, 0) == QLatin1String("OpenInNewWindow"))
        OpenMapInNewWindow();
}

void frmMaps::OpenMapInNewWindow()
{
    QChar letter;
    int id = 0;
    if (!m::ParseTag(iconTag(PopupIcon), letter, id) || letter != QLatin1Char('M'))
        return;
    frmMaps* w = Hooks().newMapWindow ? Hooks().newMapWindow() : new frmMaps;
    if (!w)
        return;
    if (FullScreen() || !ChkTopSt())
        w->setChkTopSt(false);
    w->LoadMap(static_cast<std::int16_t>(id));
    w->Show();
}

bool frmMaps::accessGranted(QChar letter, int id, const QString& name)
{
    const m::MapUser user = m::MapUser::Current();
    if (!user.loginsOn || user.isRoot())
        return true;
    const m::MapKind* kind = m::KindOfLetter(letter);
    mrv::brennix::C_DBConnection* c = db();
    if (!kind || !c)
        return false;
    mrv::brennix::C_Rcd r;
    if (r.OpenRcd(mrv::brennix::Sql(QStringLiteral("select rs,nm from %1 where cod=?").arg(QLatin1String(kind->table)))
                      << id,
                  *c, 3) != 0 ||
        r.RECEOF())
        return false;
    const QString rs = r.Values(0).toString();
    const QString nm = r.Values(1).toString();
    r.CloseRcd();
    if (rs.isEmpty())
        return true;
    const QString tag = m::Tag(letter, id);
    const QString key = delayKey(user.name, tag);
    // A try before the wait of the last wrong answer is over is not taken.
    if (delays().contains(key) && Clock()() < delays()[key].next)
        return false;
    QWidget* over = letter == QLatin1Char('S') ? nullptr : this;
    const QString typed = Hooks().askPassword ? Hooks().askPassword(nm, over) : QString();
    if (mrv::client::cammng::SamePassword(typed, rs)) {
        BadPasswordCount = 0;
        delays().remove(key);
        // The view window does not ask again what was answered here.
        if (letter == QLatin1Char('G'))
            mrv::client::cammng::AddUnlocked(mrv::client::cammng::UnlockKey(letter, id, rs));
        return true;
    }
    Delay& d = delays()[key];
    ++d.failures;
    auto wait = kFirstDelay * (1LL << std::min(d.failures - 1, 20));
    wait = std::min<std::chrono::milliseconds>(wait, kLongestDelay);
    d.next = Clock()() + wait;
    if (BadPasswordCount < 2)
        ++BadPasswordCount;
    else
        log(5107, m::KindWord(letter) + QLatin1Char('\t') + name + QLatin1Char('\t') + logTail());
    return false;
}

bool frmMaps::floatsOpened() const { return FullScreen() || !ChkTopSt(); }

void frmMaps::placeOpened(mrv::windows::ShellWindow* w, bool viewSize)
{
    if (!w || !floatsOpened())
        return;
    w->setChkTopSt(false);
    const QRect me = outerRect();
    const QSize size = viewSize ? QSize(800, 600) : w->outerRect().size();
    w->SetWindowPos(me.left() + (me.width() - size.width()) / 2, me.top() + (me.height() - size.height()) / 2,
                    size.width(), size.height());
    w->BringToTop();
}

void frmMaps::OpenObject(const QString& tag, const QString& name)
{
    QChar letter;
    int id = 0;
    if (!m::ParseTag(tag, letter, id))
        return;
    try {
        if (letter != QLatin1Char('M') && !accessGranted(letter, id, name))
            return;
        const auto code = static_cast<std::int16_t>(id);
        mrv::windows::ShellWindow* opened = nullptr;
        switch (letter.unicode()) {
        case 'C':
            if (Hooks().showPopupCamViewer && Hooks().showPopupCamViewer(code, 2) == 0)
                return;
            opened = Hooks().showCamViewer ? Hooks().showCamViewer(code) : nullptr;
            placeOpened(opened, false);
            break;
        case 'G':
            opened = Hooks().openView ? Hooks().openView(code) : nullptr;
            placeOpened(opened, true);
            break;
        case 'S':
            opened = Hooks().openSalvo ? Hooks().openSalvo(code) : nullptr;
            placeOpened(opened, true);
            break;
        case 'I':
            opened = Hooks().showDevViewer ? Hooks().showDevViewer(code) : nullptr;
            placeOpened(opened, false);
            break;
        case 'M': {
            // Forward entries go; the history and the buttons move only once
            // the map is shown.
            const QList<std::int16_t> history = MapHistory;
            const std::int16_t pos = HistoryPos;
            MapHistory = MapHistory.mid(0, HistoryPos + 1);
            MapHistory << code;
            HistoryPos = static_cast<std::int16_t>(MapHistory.size() - 1);
            LoadMap(code);
            if (Cod != code) {
                MapHistory = history;
                HistoryPos = pos;
            }
            return;
        }
        default: return;
        }
        if (opened)
            opened->Show();
    } catch (const std::exception&) {
    }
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
    if (key == QLatin1String("fix")) {
        setChkTopSt(down);
        return;
    }
    if (PositionsChanged)
        SavePositions();
    const auto move = [this](QList<std::int16_t> history, std::int16_t pos, std::int32_t event, int text) {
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
        if (!parent)
            return;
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
    const int index = SelectedIcon;
    if (letter == QLatin1Char('M')) {
        if (!DeleteMap(id))
            return;
    } else if (!m::RemoveFromMap(*c, Cod, letter, id)) {
        return;
    }
    log(5059, m::KindWord(letter) + QLatin1Char('\t') + lblName[index]->text() + QLatin1Char('\t') + logTail());
    imgItems[index]->hide();
    lblName[index]->hide();
    SelectedIcon = -1;
}

bool frmMaps::DeleteMap(std::int32_t id)
{
    mrv::brennix::C_DBConnection* c = db();
    if (!c)
        return false;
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
    setEnabled(false);
}

// ---------------------------------------------------------------------------
// Docking, full screen, unloading

void frmMaps::setChkTopSt(bool docked)
{
    button(QStringLiteral("fix"))->setChecked(docked);
    if (!FullScreen())
        button(QStringLiteral("edit"))->setEnabled(docked);
    ShellWindow::setChkTopSt(docked);
    log(docked ? 5077 : 5078, GetText(506) + QLatin1Char('\t') + logTail());
}

void frmMaps::SetFullScreen(bool on)
{
    if (on == FullScreen())
        return;
    QAction* edit = button(QStringLiteral("edit"));
    if (on) {
        strip.tlbex->hide();
        button(QStringLiteral("fullscreen"))->setEnabled(false);
        edit->setChecked(false);
        editClicked(false);
        edit->setEnabled(false);
        mrv::windows::modAnimWindow::Slide(strip.picToolbar, true, 0);
        strip.Cmd->hide();
        ShellWindow::SetFullScreen(true);
        imgCloseFS->show();
        imgCloseFS->raise();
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
    if (PositionsChanged)
        SavePositions();
    mrv::windows::modAnimWindow::UnhookAnimWindow(strip.picToolbar);
    log(5069, GetText(502));
    ShellWindow::closeEvent(event);
}

} // namespace mrv::client
