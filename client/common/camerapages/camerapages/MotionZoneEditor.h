#pragma once
// The zones of a motion profile over the window's picture area. Box 0
// exists from the start, hidden and free; a further box takes the slot above
// the highest, and a removed box leaves its slot empty so that the others
// keep their numbers. At most the seven zones the motion filter takes;
// moves and resizes stay inside the picture. While a motion test runs the
// boxes are hidden and locked.
#include "camerapages/MotionProfile.h"

#include <QPoint>
#include <QRect>

#include <vector>

class QImage;

namespace mrv::client {

class MotionPicture;
class ZoneBox;

class MotionZoneEditor {
public:
    // Makes box 0 at `firstBox` (picture units) on the picture.
    MotionZoneEditor(MotionPicture& picture, const QRect& firstBox);
    MotionZoneEditor(const MotionZoneEditor&) = delete;
    MotionZoneEditor& operator=(const MotionZoneEditor&) = delete;

    // The new box's index, or -1 when the picture already has the most
    // zones the motion filter takes.
    int AddZone();
    void RemoveZone(int index);
    void RemoveAllZones();
    // 255 selects none.
    void SelectZone(int index);
    int selectedZone() const { return selected_; }
    ZoneBox* zone(int index) const;
    int zoneSlots() const { return static_cast<int>(zones_.size()); }
    // The boxes shown, in index order.
    std::vector<ZoneBox*> shownZones() const;
    // A box at `topLeft` (picture units), its size kept, pushed inside.
    void MoveZone(ZoneBox& box, QPoint topLeft);
    // A box's new geometry from the sizing frame, kept inside the picture.
    void ResizeZone(ZoneBox& box, QRect geometry);
    bool dragLocked() const { return dragLock_; }
    void setDragLocked(bool locked) { dragLock_ = locked; }
    void RepaintZones();
    // Inner size of the picture area.
    int picW() const;
    int picH() const;
    const QImage& picture() const;

    // The shown boxes in thousandths of the picture, in index order.
    std::vector<motion::Zone> Zones() const;
    // A box for each of the zones, as many as the filter takes.
    void AddZones(const std::vector<motion::Zone>& zones);
    // The motion test's view: every box hidden, the shown ones' geometries
    // given (in index order); ShowAfterTest brings those boxes back.
    std::vector<QRect> HideForTest();
    void ShowAfterTest();

private:
    MotionPicture& picture_;
    std::vector<ZoneBox*> zones_;
    int selected_ = -1;
    bool dragLock_ = false;
    std::vector<int> shownAtTest_;
};

} // namespace mrv::client
