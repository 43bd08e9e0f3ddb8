#pragma once
// The pad area that both PTZ pads steer with the mouse.
#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QWidget>

namespace mrv::client {

// The pad area of both pads: a cross through the centre and, in the pad
// window, the cursor circle; reports the mouse to its window.
class PtzPadArea : public QWidget {
    Q_OBJECT
public:
    PtzPadArea(QColor background, QColor cursor, int lineWidth, QWidget* parent);
    // Centre of the cursor circle; a null point centres it.
    void setCursorAt(QPoint centre);
    QPoint cursorAt() const { return cursor_; }

signals:
    void pressed(Qt::MouseButton button, QPointF pos);
    void moved(Qt::MouseButtons buttons, QPointF pos);
    void released(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    QColor background_;
    QColor cursorColour_;
    int lineWidth_;
    QPoint cursor_;
};

} // namespace mrv::client
