#pragma once
// One search zone of the smart search window, a child of the picture.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>

namespace mrv::smartsearch {

class frmSmartSearch;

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

} // namespace mrv::smartsearch
