#pragma once
// The smart search window's result bar, under the picture; its arithmetic
// is SectionNav's.
#include "smartsearch/SectionNav.h"

#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <cstdint>

namespace mrv::smartsearch {

class frmSmartSearch;

// The result bar: the results as a graph over the active area, the
// threshold line, the position line, the search range's markers, their
// handles, and a selection for the zoom.
class ResultBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 129;
    static constexpr int kHandle = 15;
    // The lines' colours: the frame shown, the search range's start and end.
    static constexpr QRgb kPosition = 0xFF0000FF, kStart = 0xFF80FF80, kEnd = 0xFFC00000;
    // The picture of a line's handle, as the status bar's panels show it
    // before the line's time.
    static QPixmap handlePicture(QRgb colour);
    ResultBar(frmSmartSearch& owner, QWidget* parent);

    BarArea area() const;
    // Lines by their left edge in the bar's pixels.
    double shTotRet = 0, shIni = 0, shfin = 0, ShRec = 0;
    bool rangeShown = true;
    bool graphShown = false;
    bool selectionShown = false;
    double selectionLeft = 0, selectionWidth = 0;
    bool m_DragCursor = false, m_DragFirst = false, m_DragLast = false, m_DragThreshold = false, m_Selecting = false;

    // The lines laid out again from the window's state.
    void layoutLines();
    void PlaceMarker(std::int32_t frame);
    void clear();
    // Where the handles stand.
    QRect handleBlue() const;
    QRect handleGreen() const;
    QRect handleRed() const;
    QRect handleThreshold(int end) const;
    // While a stretch is selected the pointer is held in this rectangle of
    // the screen: right of where the press was, inside the area's top and
    // right edge and the bar's bottom. Empty when the pointer is free.
    QRect pointerClip() const { return clip_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    void hideEvent(QHideEvent* event) override;

private:
    // The pointer back inside the clip rectangle; the position it now has.
    QPointF confinePointer(const QMouseEvent& event);
    frmSmartSearch& owner_;
    QRect clip_;
    bool warping_ = false;
};

} // namespace mrv::smartsearch
