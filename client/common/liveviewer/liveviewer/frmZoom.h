#pragma once
// The magnifier of a live viewer (and of the player and the alarm console):
// a small fixed tool window kept on top that shows a region of the camera's
// picture stretched over its client area. The operator picks the
// enlargement (2, 4, 8 or 12 times) and the stretching (normal: nearest
// pixel; soft: smoothed) from its right-click menu; the window that feeds it
// asks for a region of ZoomAreaWidth x ZoomAreaHeight picture pixels.
#include "mrvdib/CMRVM4Dib.h"

#include <QByteArray>
#include <QPoint>
#include <QWidget>

#include <cstdint>

namespace mrv::camctrl {
class CMorvaneCamCtrl;
}

namespace mrv::client {

class PopupMenu;

class frmZoom : public QWidget {
    Q_OBJECT
public:
    // Stretch modes: nearest pixel, and smoothed.
    static constexpr std::int32_t COLORONCOLOR = 3;
    static constexpr std::int32_t HALFTONE = 4;

    explicit frmZoom(QWidget* parent = nullptr);
    ~frmZoom() override;

    // The picture region that fills the window: the client size divided by
    // the factor, halves rounded to even.
    std::int32_t ZoomAreaWidth() const;
    std::int32_t ZoomAreaHeight() const;
    std::int16_t zoomFactor() const { return factor_; }
    std::int32_t m_StretchMode = COLORONCOLOR;

    // The menu object ("ZOOM") and the handler of its choices; item 0 and
    // unknown keys change nothing.
    PopupMenu* m_PUM = nullptr;
    void m_PUM_Click(int ItemNumber);

    // Shows a region handed over as a 24-bit bitmap (header and rows, as the
    // camera control's read-out gives it); false, showing nothing new, for
    // bytes that are no such picture.
    bool ShowRegion(const QByteArray& bitmap);
    // Reads the region of ZoomAreaWidth x ZoomAreaHeight around `centre`
    // (picture pixels) from the control's current picture and shows it.
    bool RefreshFrom(mrv::camctrl::CMorvaneCamCtrl& control, QPoint centre);
    // The picture pixel under a point of a control `shown` pixels large that
    // stretches a picture of `picture` pixels (the point itself when either
    // size is unknown).
    static QPoint PicturePoint(QPoint inControl, QSize shown, QSize picture);
    // The region shown (null before the first).
    const CMRVM4Dib& region() const { return dib_; }

signals:
    // The window closes (not raised when it is destroyed with its owner).
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::int16_t factor_ = 2;
    CMRVM4Dib dib_;
};

} // namespace mrv::client
