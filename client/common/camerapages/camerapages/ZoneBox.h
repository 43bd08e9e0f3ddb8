#pragma once
// One zone of the motion window: the picture under it tinted with the
// selection colour. The selected box carries a frame whose edges and corners
// resize it; a drag anywhere else moves it. The editor keeps moves and
// resizes inside the picture and locks the boxes while a motion test runs.
#include <QWidget>

class QColor;
class QImage;
class QPainter;

namespace mrv::client {

class MotionZoneEditor;

// A zone's look: the selection colour with the picture under it drawn over
// at 150 of 255 (about 59 % picture).
void BlendZone(QPainter& painter, const QImage& picture, const QRect& source, const QRect& target,
                 const QColor& highlight);

class ZoneBox : public QWidget {
    Q_OBJECT
public:
    ZoneBox(MotionZoneEditor& editor, int index, QWidget* parent);
    int index() const { return index_; }
    bool inUse = false;
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    // Border width of the sizing frame (0 while not selected).
    int border() const { return selected_ ? kFrame : 0; }
    static constexpr int kFrame = 3;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum Edge { None = 0, Left = 1, Right = 2, Top = 4, Bottom = 8 };
    int edgesAt(const QPoint& p) const;

    MotionZoneEditor& editor_;
    int index_;
    bool selected_ = false;
    QPoint grab_;
    int resizing_ = None;
    bool moving_ = false;
};

} // namespace mrv::client
