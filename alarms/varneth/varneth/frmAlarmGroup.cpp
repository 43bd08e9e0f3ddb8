/*
 * Hosts the console's list window and the alarm viewers together in one top-level window.
 * AttachToGroupWindow makes the list a child at the left edge, and DetachFromGroupWindow turns it
 * back into a window of its own. Resizing the group leads to ReorganizeCamView, which matches
 * visible tiles with viewers and lets PlaceInCell fit them into the cells read by LoadRegions.
 */
#include "varneth/frmAlarmGroup.h"

#include "varneth/FrmMain.h"
#include "varneth/frmText.h"
#include "varneth/mdl_main.h"

#include "devices/frmDevViewer.h"
#include "liveviewer/frmCamViewerb.h"
#include "mrvwindows/IconTable.h"

#include "database/C_Rcd.h"
#include "database/Sql.h"

#include <QCloseEvent>

#include <cmath>

namespace mrv::varneth {

bool frmAlarmGroup::resizePending = false;

frmAlarmGroup::frmAlarmGroup(FrmMain& main, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , main_(&main)
{
    setObjectName(QStringLiteral("frmAlarmGroup"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(mdl_main::Text(166));
    setWindowIcon(mrv::windows::IconTable::icon(QStringLiteral("alarm")));
    // 12495 x 9525 twips.
    resize(833, 635);
    resizePending = false;
}

frmAlarmGroup::~frmAlarmGroup()
{
    // The list window is the console: it never goes down with this one.
    if (!main_)
        return;
    // Qt deletes a widget's remaining children along with it, so the list has to be moved out
    // before the base destructor runs.
    if (main_->parentWidget() == this)
        DetachFromGroupWindow(*main_);
    if (main_->groupWindow() == this)
        main_->setGroupWindow(nullptr);
}

void frmAlarmGroup::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (!main_)
        return;
    if (main_->parentWidget() == this)
        main_->setGeometry(0, 0, main_->width(), height());
    if (!main_->closing())
        main_->ReorganizeCamView(resizePending);
}

void frmAlarmGroup::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    // The list is detached first so that it closes as a top-level window. The closing() test keeps
    // the two windows from closing each other in turn.
    if (main_ && !FormUnload && !main_->closing()) {
        DetachFromGroupWindow(*main_);
        main_->close();
    }
}

frmAlarmGroup* AttachToGroupWindow(FrmMain& main)
{
    auto* group = new frmAlarmGroup(main);
    // Saved before setParent() replaces the flags with those of a child widget;
    // DetachFromGroupWindow reads them back from this property.
    main.setProperty("savedWindowFlags", static_cast<int>(main.windowFlags()));
    const bool docked = main.docking().docked();
    if (docked)
        main.docking().Undock();
    main.setParent(group, Qt::Widget);
    main.move(0, 0);
    // setParent() hides the widget, so it has to be shown again, here and after detaching.
    main.show();
    // Set before the group is shown, because showing it can bring a resize event, and PlaceInCell
    // does nothing without a group.
    main.setGroupWindow(group);
    group->show();
    main.setGeometry(0, 0, main.width(), group->height());
    return group;
}

void DetachFromGroupWindow(FrmMain& main)
{
    // Taken while still a child: once the parent is gone, the same call would no longer give the
    // position on screen.
    const QPoint at = main.mapToGlobal(QPoint(0, 0));
    const auto flags = Qt::WindowFlags(main.property("savedWindowFlags").toInt());
    // A missing property reads as 0, in which case the list window's standard flags are used.
    main.setParent(nullptr, flags ? flags : FrmMain::ListWindowFlags());
    main.move(at);
    main.show();
}

// ---------------------------------------------------------------------------
// FrmMain's side of the group window.

void FrmMain::setGroupWindow(frmAlarmGroup* group) { group_ = group; }

frmAlarmGroup* FrmMain::groupWindow() const { return static_cast<frmAlarmGroup*>(group_.data()); }

void FrmMain::LoadRegions()
{
    cells_.clear();
    m_RgnsCnt = 0;
    mrv::brennix::C_Rcd rcd;
    // A query that fails leaves the layout without cells.
    if (rcd.OpenRcd(mrv::brennix::Sql("select l, t, r, b from rgns where cod=? order by idx") << config_.layoutCode,
                    mdl_main::Db()) < 0) {
        rcd.CloseRcd();
        return;
    }
    while (!rcd.RECEOF()) {
        Cell c;
        c.l = rcd.Values(0).toFloat();
        c.t = rcd.Values(1).toFloat();
        c.r = rcd.Values(2).toFloat();
        c.b = rcd.Values(3).toFloat();
        c.pos = static_cast<std::uint8_t>(m_RgnsCnt);
        cells_.push_back(c);
        ++m_RgnsCnt;
        rcd.MoveNext();
    }
    rcd.CloseRcd();
}

void FrmMain::PlaceInCell(QWidget* viewer, int k) const
{
    if (!group_ || !viewer || k < 0 || k >= static_cast<int>(cells_.size()))
        return;
    const Cell& c = cells_[static_cast<std::size_t>(k)];
    // The cells share only the area to the right of the list, and only while the list sits inside
    // the group.
    const int listWidth = parentWidget() == group_ ? width() : 0;
    const int W = group_->width() - listWidth;
    const int H = group_->height();
    // Halves go to the even neighbour; a cell short of the area's edge
    // reaches one pixel over, so that neighbours share their border.
    const auto n = [](double v) { return static_cast<int>(std::nearbyint(v)); };
    // Cell edges are fractions of the area. With a group 833 wide and a list of 233, W is 600; a
    // cell from 0.5 to 1 gets x 300 and width 300, widened to 301, and is placed at 533.
    const int x = n(double(c.l) * W);
    const int y = n(double(c.t) * H);
    int cx = n(double(c.r - c.l) * W);
    if (cx < W)
        ++cx;
    int cy = n(double(c.b - c.t) * H);
    if (cy < H)
        ++cy;
    viewer->setGeometry(x + listWidth, y, cx, cy);
}

std::int16_t FrmMain::ReorganizeCamView(bool p_Resize)
{
    if (!p_Resize && m_FrmCamviewersB.size() >= cellsInUse)
        return 0;
    if (tiles_.front()->AlarmState() == 0 && tileCount() <= 1)
        return 0;
    // All viewers are hidden first and shown again one by one below, so one whose tile is hidden
    // or gone stays out of sight.
    for (int i = 0; i < m_FrmCamviewersB.size(); ++i)
        if (QWidget* w = m_FrmCamviewersB.at(i))
            w->hide();
    cellsInUse = 0;
    for (int k = 0; k < tileCount(); ++k) {
        AlarmControl* tile = tiles_[static_cast<std::size_t>(k)];
        // Hidden tiles use up no cell. With tile 1 of 0 to 2 hidden, tile 2 takes cell 1, while
        // its viewer's AlarmIndex is still 2.
        if (tile->isHidden())
            continue;
        if (tile->CVHwndB != 0) {
            mrv::windows::ShellWindow* viewer = m_FrmCamviewersB.window(static_cast<std::int32_t>(tile->CVHwndB));
            if (!viewer)
                return 0;
            if (auto* cam = qobject_cast<mrv::client::frmCamViewerb*>(viewer))
                cam->AlarmIndex = static_cast<std::int16_t>(k);
            else if (auto* dev = qobject_cast<mrv::client::frmDevViewer*>(viewer))
                dev->AlarmIndex = static_cast<std::int16_t>(k);
            else if (auto* text = qobject_cast<frmText*>(viewer))
                text->AlarmIndex = static_cast<std::int16_t>(k);
            PlaceInCell(viewer, cellsInUse);
            viewer->show();
            // A visible tile without a viewer gets one only while a cell is left.
            ++cellsInUse;
        } else if (cellsInUse < m_RgnsCnt) {
            OpenGroupViewer(k);
            ++cellsInUse;
        }
    }
    // A layout without cells counts as full at once, since 0 >= 0.
    full = cellsInUse >= m_RgnsCnt;
    return 0;
}

void FrmMain::ClearGroupViewers()
{
    // Only the links are dropped; no viewer is closed here. With its handle at 0, a visible tile
    // counts as having no viewer at the next reorganization.
    for (AlarmControl* tile : tiles_)
        tile->CVHwndB = 0;
    cellsInUse = 0;
}

} // namespace mrv::varneth
