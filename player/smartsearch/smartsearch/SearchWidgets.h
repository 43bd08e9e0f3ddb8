#pragma once
// The painted parts of the smart search window: the picture with its zones
// and the result bar under it.
#include "smartsearch/SectionNav.h"

#include <QString>
#include <QWidget>

#include <cstdint>

namespace mrv::smartsearch {

class frmSmartSearch;

// The frame picture: the window's back buffer, drawn as it is. A click
// outside the zones clears the zone selection.
class SearchPicture : public QWidget {
    Q_OBJECT
public:
    SearchPicture(frmSmartSearch& owner, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    frmSmartSearch& owner_;
};

// A search zone over the picture: the picture under it at 150/255 over its
// light blue. Dragged by the mouse, clamped to the picture; the selected zone
// has a sizing border whose edges and corners resize it. Its Tag keeps its
// place in pixels of the decoded frame ("left#top#width#height"), rewritten
// whenever its size changes except while the window puts it back from it.
class SearchZone : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAlpha = 150;
    static constexpr int kBorder = 4;
    SearchZone(frmSmartSearch& owner, int index, QWidget* picture);

    int index() const { return index_; }
    QString Tag = QStringLiteral("0#0#0#0");
    bool selected() const { return selected_; }
    void setSelected(bool on);
    // Rewrites the Tag from the zone's place on the picture.
    void writeTag();
    // Places the zone from its Tag without rewriting the Tag.
    void placeFromTag(const QRect& geometry);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    frmSmartSearch& owner_;
    int index_;
    bool selected_ = false;
    bool placing_ = false;
    enum class Grab { None, Move, Resize } grab_ = Grab::None;
    // The edges a resize moves.
    bool left_ = false, top_ = false, right_ = false, bottom_ = false;
    QPoint grabAt_;
    QRect grabGeometry_;
};

// The result bar: the results as a graph over the active area, the
// threshold line, the position line, the search range's markers, their
// handles, and a selection for the zoom.
class ResultBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 129;
    static constexpr int kHandle = 15;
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
