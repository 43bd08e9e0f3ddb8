#pragma once
// The smart search window's picture: the frame the window shows, under
// its search zones.
#include <QWidget>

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

} // namespace mrv::smartsearch
