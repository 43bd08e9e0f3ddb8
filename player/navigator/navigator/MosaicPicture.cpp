/*
 * Draws the navigator's cells from a borrowed model and turns mouse positions into cell indices.
 * Painting and hit testing use the same grid rectangles, so a press finds the picture drawn there.
 * The model is not owned and may be null, which leaves a white framed area with no cell to hit.
 */
#include "navigator/MosaicPicture.h"

#include "navigator/NavigatorModel.h"

#include <QMouseEvent>
#include <QPainter>

namespace mrv::navigator {

MosaicPicture::MosaicPicture(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("picMosaic"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
}

void MosaicPicture::setModel(const NavigatorModel* model)
{
    model_ = model;
    update();
}

int MosaicPicture::cellAt(QPoint pos) const
{
    if (!model_)
        return -1;
    const auto& cells = model_->Cells();
    for (int i = 0; i < static_cast<int>(cells.size()); ++i)
        if (cells[static_cast<std::size_t>(i)].visible && model_->grid().image(i).contains(pos))
            return i;
    return -1;
}

void MosaicPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (model_)
        model_->Paint(p);
    p.setPen(QColor(160, 160, 160));
    // A one-pixel outline extends one pixel past the rectangle's size, so the right and bottom
    // edges are pulled in to stay visible.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}

void MosaicPicture::mousePressEvent(QMouseEvent* event)
{
    const int cell = cellAt(event->position().toPoint());
    if (cell >= 0)
        emit cellPressed(cell, event->button());
}

void MosaicPicture::mouseDoubleClickEvent(QMouseEvent* event)
{
    const int cell = cellAt(event->position().toPoint());
    if (cell >= 0 && event->button() == Qt::LeftButton)
        emit cellDoubleClicked(cell);
}

} // namespace mrv::navigator
