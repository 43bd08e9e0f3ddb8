#pragma once
// The shaped PTZ pad: a borderless window cut to the outline of a pad with a
// zoom bar below it, placed inside the viewer. Mouse moves on the pad go out
// through a curve that gives fine speeds near the centre, at most once per
// 100 ms; releasing the button stops the camera at once.
#include <QByteArray>
#include <QRegion>
#include <QWidget>

#include <cstdint>

class QTimer;

namespace mrv::client {

class PtzPadArea;
class PtzZoomBar;

// A region from a region data block (a 32-byte header: size 32, type 1,
// rectangle count, data size, bounds; then the rectangles as left, top,
// right, bottom, each a little-endian 32-bit integer). An empty region when
// the block is malformed.
QRegion RegionFromData(const QByteArray& data);
// The client's outline of the shaped pad (resource "PADMASK").
QByteArray PadMaskData();

class ShapedPtzPad : public QWidget {
    Q_OBJECT
public:
    explicit ShapedPtzPad(QWidget* parent = nullptr);
    ~ShapedPtzPad() override;

    std::int16_t padX() const { return m_PadX; }
    std::int16_t padY() const { return m_PadY; }
    PtzPadArea* pad() const { return pic_; }
    PtzZoomBar* zoomBar() const { return image1_; }

signals:
    void Unload();
    void ZoomClickRel(std::int16_t x, std::int16_t barWidth);
    void PadMove(std::int16_t pan, std::int16_t tilt);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void padPressed(Qt::MouseButton button);
    void padMoved(Qt::MouseButtons buttons, QPointF pos);
    void padReleased();

    std::int16_t m_PadX = 0;
    std::int16_t m_PadY = 0;
    bool unloaded_ = false;
    PtzPadArea* pic_ = nullptr;
    PtzZoomBar* image1_ = nullptr;
    QTimer* tmrJoy_ = nullptr;
};

} // namespace mrv::client
