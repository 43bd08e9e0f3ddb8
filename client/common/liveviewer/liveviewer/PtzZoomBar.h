#pragma once
// The zoom bar of both PTZ pads, a scale from wide to tele.
#include <QWidget>

#include <cstdint>

namespace mrv::client {

// A zoom scale whose click moves its red marker and reports where.
class PtzZoomBar : public QWidget {
    Q_OBJECT
public:
    // `markerOffset`: the marker's place relative to the click; `markerWidth`
    // its line width.
    PtzZoomBar(int markerOffset, int markerWidth, QWidget* parent);
    int markerX() const { return marker_; }

signals:
    void clicked(std::int16_t x, std::int16_t width);
    void released();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    int markerOffset_;
    int markerWidth_;
    int marker_ = 0;
};

} // namespace mrv::client
