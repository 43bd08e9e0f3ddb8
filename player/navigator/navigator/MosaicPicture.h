#pragma once
// The picture of the navigator's cells: white, the cells of the level as
// the model paints them, a frame around the whole area. A button pressed on
// a visible cell and a double click on one are told to the window.
#include <QWidget>

namespace mrv::navigator {

class NavigatorModel;

class MosaicPicture : public QWidget {
    Q_OBJECT
public:
    explicit MosaicPicture(QWidget* parent = nullptr);

    void setModel(const NavigatorModel* model);
    // The visible cell at `pos`, -1 for none.
    int cellAt(QPoint pos) const;

signals:
    void cellPressed(int cell, Qt::MouseButton button);
    void cellDoubleClicked(int cell);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const NavigatorModel* model_ = nullptr;
};

} // namespace mrv::navigator
