#include "camerapages/MotionZoneEditor.h"

#include "camerapages/MotionPicture.h"
#include "camerapages/ZoneBox.h"

namespace mrv::client {

MotionZoneEditor::MotionZoneEditor(MotionPicture& picture, const QRect& firstBox) : picture_(picture)
{
    auto* first = new ZoneBox(*this, 0, &picture_);
    first->setGeometry(firstBox);
    first->hide();
    zones_.push_back(first);
    // A click on the picture outside every zone drops the selection.
    QObject::connect(&picture_, &MotionPicture::pressed, &picture_, [this] {
        if (selected_ >= 0)
            SelectZone(255);
    });
}

int MotionZoneEditor::picW() const { return picture_.width(); }
int MotionZoneEditor::picH() const { return picture_.height(); }
const QImage& MotionZoneEditor::picture() const { return picture_.picture(); }

ZoneBox* MotionZoneEditor::zone(int index) const
{
    return index >= 0 && index < zoneSlots() ? zones_[static_cast<size_t>(index)] : nullptr;
}

std::vector<ZoneBox*> MotionZoneEditor::shownZones() const
{
    std::vector<ZoneBox*> shown;
    for (ZoneBox* box : zones_)
        if (box && !box->isHidden())
            shown.push_back(box);
    return shown;
}

int MotionZoneEditor::AddZone()
{
    // The motion filter takes at most seven rectangles.
    if (static_cast<int>(shownZones().size()) >= motion::kMaxZones)
        return -1;
    ZoneBox* box = zones_[0];
    if (box->inUse) {
        const int index = zoneSlots(); // one above the highest box
        box = new ZoneBox(*this, index, &picture_);
        box->resize(zones_[0]->size());
        zones_.push_back(box);
    }
    box->move((picW() - box->width()) / 2, (picH() - box->height()) / 2);
    box->show();
    box->raise();
    box->inUse = true;
    SelectZone(box->index());
    return box->index();
}

void MotionZoneEditor::RemoveZone(int index)
{
    ZoneBox* box = zone(index);
    if (!box)
        return;
    if (selected_ == index)
        SelectZone(255);
    if (index == 0) {
        box->hide();
        box->inUse = false;
        return;
    }
    // Other boxes keep their numbers; the slot stays empty.
    delete box;
    zones_[static_cast<size_t>(index)] = nullptr;
    while (zones_.size() > 1 && !zones_.back())
        zones_.pop_back();
}

void MotionZoneEditor::RemoveAllZones()
{
    for (int i = zoneSlots() - 1; i >= 0; --i)
        RemoveZone(i);
}

void MotionZoneEditor::SelectZone(int index)
{
    if (ZoneBox* old = zone(selected_))
        old->setSelected(false);
    selected_ = -1;
    if (index == 255)
        return;
    if (ZoneBox* box = zone(index)) {
        box->setSelected(true);
        selected_ = index;
    }
}

void MotionZoneEditor::MoveZone(ZoneBox& box, QPoint topLeft)
{
    int left = topLeft.x(), top = topLeft.y();
    if (left < 0)
        left = 0;
    if (left + box.width() > picW())
        left = picW() - box.width();
    if (top < 0)
        top = 0;
    if (top + box.height() > picH())
        top = picH() - box.height();
    box.move(left, top);
}

void MotionZoneEditor::ResizeZone(ZoneBox& box, QRect g)
{
    // The motion filter takes zones inside the picture only.
    g = g.intersected(QRect(0, 0, picW(), picH()));
    if (g.width() < 1 || g.height() < 1)
        return;
    box.setGeometry(g);
}

void MotionZoneEditor::RepaintZones()
{
    for (ZoneBox* box : zones_)
        if (box)
            box->update();
}

std::vector<motion::Zone> MotionZoneEditor::Zones() const
{
    std::vector<motion::Zone> zones;
    for (ZoneBox* box : shownZones())
        zones.push_back(motion::ZoneOfBox(box->geometry(), picW(), picH()));
    return zones;
}

void MotionZoneEditor::AddZones(const std::vector<motion::Zone>& zones)
{
    for (const motion::Zone& z : zones) {
        const int index = AddZone();
        if (index < 0)
            break;
        ResizeZone(*zones_[static_cast<size_t>(index)], motion::BoxOfZone(z, picW(), picH()));
    }
}

std::vector<QRect> MotionZoneEditor::HideForTest()
{
    std::vector<QRect> boxes;
    shownAtTest_.clear();
    for (ZoneBox* box : shownZones()) {
        boxes.push_back(box->geometry());
        shownAtTest_.push_back(box->index());
    }
    for (ZoneBox* box : zones_)
        if (box)
            box->hide();
    return boxes;
}

void MotionZoneEditor::ShowAfterTest()
{
    for (int index : shownAtTest_)
        if (ZoneBox* box = zone(index))
            box->show();
    shownAtTest_.clear();
}

} // namespace mrv::client
