/*
 * Paints the owner's back buffer unscaled from the top left corner, and hands a left press on bare
 * picture to the owner's SelectZone as 255, its code for no zone.
 */
#include "smartsearch/SearchPicture.h"

#include "smartsearch/frmSmartSearch.h"

#include <QMouseEvent>
#include <QPainter>

namespace mrv::smartsearch {

SearchPicture::SearchPicture(frmSmartSearch& owner, QWidget* parent) : QWidget(parent), owner_(owner)
{
    setObjectName(QStringLiteral("Pic"));
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
}

void SearchPicture::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (!owner_.m_BackBuffer.isNull())
        p.drawImage(QPoint(0, 0), owner_.m_BackBuffer);
}

void SearchPicture::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && owner_.m_SelectedZone >= 0)
        owner_.SelectZone(255);
}

} // namespace mrv::smartsearch
