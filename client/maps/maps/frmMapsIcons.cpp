// The map window's picture and icons: the map loaded with its objects,
// their labels, selection and dragging.
#include "maps/frmMaps.h"

#include "maps/frmAddMapToMap.h"
#include "maps/frmAddObjsToMap.h"
#include "maps/MapPictures.h"

#include "cameramanager/CamMngCommands.h"
#include "mrvclient/PopupMenu.h"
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
// In twips, so 1050 / 15 gives a label 70 pixels wide, and the 80-pixel spread below leaves 10
// pixels between neighbours.
constexpr int kLabelWidthTw = 1050;
constexpr int kLabelGapPx = 5;
// Between the objects not placed yet, laid side by side: a label's width
// and a little more.
constexpr int kSpreadPx = 80;
constexpr char kTagProperty[] = "mapTag";
constexpr char kXProperty[] = "mapXTw";
constexpr char kYProperty[] = "mapYTw";

// Rounds to the nearest pixel instead of cutting off: 1000 twips is 66.67 pixels and becomes 67.
int toPx(int twips) { return static_cast<int>(std::lround(twips / double(m::kTwipsPerPixel))); }

QPixmap iconPicture(QChar letter, int icon) { return m::MapObjectPicture(letter, icon, kIconSize); }

} // namespace

// ---------------------------------------------------------------------------
// Loading a map

void frmMaps::LoadMapPrivileges(std::int32_t id, std::int16_t mode)
{
    // Cleared before the connection check, so a missing connection leaves no rights instead of
    // those of the object asked about before.
    MapPrivs = 0;
    mrv::brennix::C_DBConnection* c = db();
    if (!c)
        return;
    try {
        mrv::privs::frmprivs editor(*c);
        editor.setCod(id);
        editor.setMode(mode);
        // A negative mask would have its high bits set and could pass bit tests such as the one
        // for kViewRight, so it becomes 0, no rights.
        MapPrivs = std::max(0, editor.userMask(maps::MapUser::Current().name));
    } catch (const std::exception&) {
        MapPrivs = 0;
    }
}

// Works in two stages: rights, row and picture are checked first, and only then do history, icons
// and Cod change. HistoryPos is read but not moved; the slot it names receives the map's id, so a
// caller sets it beforehand.
void frmMaps::LoadMap(std::int16_t map)
{
    mrv::brennix::C_DBConnection* c = db();
    if (!c)
        return;
    try {
        const m::MapUser user = m::MapUser::Current();
        // 1. The view right on the map.
        if (!user.isRoot()) {
            // LoadMapPrivileges reports through MapPrivs itself, so the value for the map on
            // screen is kept and put back when the view right is refused.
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
        // Empty when the connection is down or the row could not be read. A row whose exists is
        // false passes and goes on with an empty file name.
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
        // Taken before Cod is updated further down. A reload of the same map keeps edit mode and
        // the history entry.
        const bool otherMap = map != Cod;
        // 2. Edit mode ends on another map; its id goes into the history.
        if (otherMap) {
            // Unchecking an action from code does not emit triggered, so editClicked is called
            // directly to leave the mode.
            if (QAction* edit = button(QStringLiteral("edit")); edit->isChecked()) {
                edit->setChecked(false);
                editClicked(false);
            }
            // Makes the slot exist before it is written: HistoryPos 3 with three entries grows the
            // list to four. Entries beyond HistoryPos are not cut off here.
            if (HistoryPos >= MapHistory.size())
                MapHistory.resize(HistoryPos + 1);
            MapHistory[HistoryPos] = map;
        }
        // 3.
        button(QStringLiteral("back"))->setEnabled(HistoryPos >= 1);
        // With three entries, positions 0 and 1 enable forward and position 2, the last, does not.
        button(QStringLiteral("forward"))->setEnabled(HistoryPos < MapHistory.size() - 1);
        button(QStringLiteral("up"))->setEnabled(map != 0);
        SelectedIcon = -1;
        // 4.-6. Icons moved on the map shown go to the database before they
        // are rebuilt, whichever way the map is left or reloaded.
        if (PositionsChanged)
            SavePositions();
        // Has to follow SavePositions, because dragged positions are held as properties of the
        // icons deleted here.
        clearIcons();
        picMap->hide();
        if (picture.status == m::Picture::Status::Ok) {
            picMap->setPixmap(QPixmap::fromImage(picture.image));
            // The widget takes the image's own size, so one picture pixel is one widget pixel and
            // toPx results can be used directly as child positions.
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
            // PlaceObjects reads the objects of Cod, so Cod must name the new map before step 10.
            Cod = map;
        }
        // 10.
        if (PlaceObjects()) {
            // The provisional positions count as moved: with the flag set, the next LoadMap that
            // gets as far as rebuilding the icons hands them to SavePositions.
            CenterView(picMap->width() / 2, picMap->height() / 2);
            PositionsChanged = true;
        }
        // 11.
        if (!user.isRoot())
            LoadMapPrivileges(map, 4);
    } catch (const std::exception&) {
    }
}

// qDeleteAll frees the labels but leaves their pointers in the lists, so both lists are emptied at
// once. The selected and dragged indexes pointed into them and go back to -1.
void frmMaps::clearIcons()
{
    qDeleteAll(imgItems);
    qDeleteAll(lblName);
    imgItems.clear();
    lblName.clear();
    SelectedIcon = -1;
    DraggedIcon = -1;
}

// Appends to imgItems and lblName without emptying them, so clearIcons has to run first or every
// object would appear twice.
bool frmMaps::PlaceObjects()
{
    mrv::brennix::C_DBConnection* c = db();
    if (!c)
        return false;
    lastObjects = m::ReadMapObjects(*c, Cod, m::MapUser::Current(), mrv::brennix::CGlobal::version());
    bool unplaced = false;
    QFont font = picMap->font();
    // The font is completed before the metrics are built from it, so names are measured in the
    // bold face the labels use.
    font.setBold(true);
    font.setPointSizeF(8.25);
    const QFontMetrics metrics(font);
    const int labelW = toPx(kLabelWidthTw);
    // Objects not placed yet start from the middle of the picture side by
    // side, rows of them to its right and below, so that none hides
    // another.
    const int columns = std::max(1, (picMap->width() / 2 - labelW / 2) / kSpreadPx);
    int waiting = 0;
    for (const m::MapObject& o : lastObjects.shown) {
        auto* icon = new QLabel(picMap);
        auto* label = new QLabel(picMap);
        // Read before either list grows, so icon and label get the same index. Selection, dragging
        // and the event filter rely on the two lists staying parallel.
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
        // Measures the name wrapped at the label's width, in a rectangle tall enough not to limit
        // it. An empty name is measured as a blank, which keeps the label one line high.
        const int lines = metrics.boundingRect(QRect(0, 0, labelW, 100000), Qt::TextWordWrap | Qt::AlignHCenter,
                                               o.name.isEmpty() ? QStringLiteral(" ") : o.name)
                              .height();
        label->resize(labelW, lines + 2);
        setLabelBackground(index, palette().color(QPalette::Window));
        int x = o.x, y = o.y;
        if (!o.placed()) {
            // Column and row come from the count of unplaced objects so far. A picture 1000 wide
            // has (500 - 35) / 80 = 5 columns, so the seventh object (waiting 6) lands in column 1
            // of row 1, at x 580 and 80 below the middle. At least one column is kept, as a narrow
            // picture would otherwise divide by zero.
            x = (picMap->width() / 2 + waiting % columns * kSpreadPx) * m::kTwipsPerPixel;
            y = (picMap->height() / 2 + waiting / columns * kSpreadPx) * m::kTwipsPerPixel;
            ++waiting;
            unplaced = true;
            // Other kinds also get a provisional position but keep the normal label colour.
            if (o.letter == QLatin1Char('C') || o.letter == QLatin1Char('I'))
                setLabelBackground(index, Qt::red);
        }
        // The exact twips are kept beside the rounded widget position: 1007 is drawn at pixel 67,
        // yet iconPosTw still returns 1007 until the icon is dragged.
        icon->setProperty(kXProperty, x);
        icon->setProperty(kYProperty, y);
        icon->move(toPx(x), toPx(y));
        // Needs the label's final size and the icon's final place, so it comes after both.
        placeLabel(index);
        icon->installEventFilter(this);
        label->installEventFilter(this);
        // The picture is already visible when LoadMap gets here, and Qt keeps a child added to a
        // visible parent hidden until it is shown.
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
    // Centres the label under the icon: with widths 70 and 32 it starts 19 pixels to the left, so
    // an icon at (100, 100) has its label at (81, 137).
    label->move(icon->x() - (label->width() - icon->width()) / 2, icon->y() + icon->height() + kLabelGapPx);
}

// The index is not checked here, so callers must pass a valid one. The colour shows because
// PlaceObjects turned on background filling for the labels.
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
    // An index out of range gives (0, 0), which is also a real position, so a caller that must
    // tell them apart checks the index itself.
    if (index < 0 || index >= iconCount())
        return {};
    return {imgItems[index]->property(kXProperty).toInt(), imgItems[index]->property(kYProperty).toInt()};
}

// ---------------------------------------------------------------------------
// Selecting, dragging, panning

void frmMaps::selectIcon(int i)
{
    // The old label is reset before the new one is coloured, so selecting the same icon again
    // leaves it highlighted. Resetting paints white, which also replaces the red of an unplaced
    // object.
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
    // Set when the drag starts and not cleared by endDrag, so LoadMap knows it has positions to
    // save.
    PositionsChanged = true;
    QChar letter;
    int id = 0;
    if (m::ParseTag(iconTag(i), letter, id))
        log(5061, GetText(385) + QLatin1Char(' ') + m::KindWord(letter) + QLatin1Char('\t') + lblName[i]->text() +
                      QLatin1Char('\t') + logTail());
}

// Takes the wanted centre of the icon in picture pixels, not its corner.
void frmMaps::dragTo(const QPoint& p)
{
    if (DraggedIcon < 0 || DraggedIcon >= iconCount())
        return;
    // The centre stays on the picture and inside the visible frame at the
    // right and bottom.
    const int right = std::min(picMap->width(), picContainer->width() - vsbMap->width() - picMap->x());
    // picMap's offset is negative when scrolled, which turns the frame's edge into picture
    // coordinates. Across, a frame of 800 with a 17-pixel bar and the picture at -300 gives a
    // limit of 800 - 17 + 300 = 1083.
    const int bottom = std::min(picMap->height(), picContainer->height() - hsbMap->height() - picMap->y());
    // The upper limit is raised to 0 first, because std::clamp is undefined when its upper bound
    // is below its lower one.
    const int x = std::clamp(p.x(), 0, std::max(0, right));
    const int y = std::clamp(p.y(), 0, std::max(0, bottom));
    QLabel* icon = imgItems[DraggedIcon];
    icon->move(x - icon->width() / 2, y - icon->height() / 2);
    // Only the centre is limited, so the corner may be negative: a centre at 0 puts a 32-pixel
    // icon at -16, stored as -240 twips.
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
    // The casts serve a pointer comparison only; a watched object that is not in the list gives
    // -1.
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
                // A move event carries no button of its own, so the held buttons are tested
                // instead.
                if (me->buttons() & Qt::LeftButton) {
                    // The movement that starts a drag moves the icon too: a
                    // busy window gets a quick drag's movements merged into
                    // one, and the icon must still end under the pointer.
                    if (DraggedIcon == -1)
                        startDrag(i);
                    // The event's position is relative to the icon, which itself moves during the
                    // drag, so it is mapped to the picture each time.
                    dragTo(imgItems[i]->mapTo(picMap, me->position().toPoint()));
                }
            }
            break;
        case QEvent::MouseButtonRelease:
            SelectedIcon = i;
            if (me->button() != Qt::LeftButton) {
                // Remembered apart from the selection, since the menu command acts later on the
                // icon that was clicked.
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
    // A label opens and selects like its icon but starts no drag. Its mouse events are consumed
    // here, so they do not reach the picture and clear the selection.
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
                // This event comes from the picture itself, so its position needs no mapping.
                dragTo(me->position().toPoint());
                return true;
            }
            if (panning_) {
                // The pressed point of the picture stays under the cursor; a
                // value outside a bar's range leaves that bar alone.
                const QPoint inFrame = picMap->mapTo(picContainer, me->position().toPoint());
                // The scroll value wanted is the pressed picture point minus the pointer's place
                // in the frame: pressed at 400 with the pointer now at 150 gives 250. Each axis is
                // tested separately, so one can stop at its limit while the other still moves.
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
        // Qt delivers the second press of a double click as this event, so it is swallowed without
        // starting a pan.
        default: return true;
        }
    }
    return ShellWindow::eventFilter(watched, event);
}

} // namespace mrv::client
