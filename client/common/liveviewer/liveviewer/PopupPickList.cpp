/*
 * Runs a list pop-up from mouse events alone. Moves over the list come through the event filter
 * and moves elsewhere through the pop-up's own handler; both are mapped to list coordinates and
 * meet in mouseAt. Entering the list stops the closing timer, leaving it afterwards unloads, and a
 * left release hands the selected entry to picked before the pop-up closes. However the pop-up
 * goes away, unloaded_ lets FrmUnload out once, and since closing also deletes the widget, an
 * owner has to drop its pointer then.
 */
#include "liveviewer/PopupPickList.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QTimer>

namespace mrv::client {

PopupPickList::PopupPickList(QWidget* parent) : QWidget(parent, Qt::Popup | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMouseTracking(true);
    list_ = new QListWidget(this);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setUniformItemSizes(true);
    list_->setFrameShape(QFrame::Box);
    list_->setLineWidth(2);
    list_->setIconSize(QSize(16, 16));
    list_->setMouseTracking(true);
    list_->viewport()->setMouseTracking(true);
    // An item view gets its mouse events on the viewport, so that is where clicks are seen; the
    // list is filtered as well for moves over its frame.
    list_->viewport()->installEventFilter(this);
    list_->installEventFilter(this);
    // Closes by itself when the mouse never comes.
    tmOut_ = new QTimer(this);
    tmOut_->setSingleShot(true);
    tmOut_->setInterval(2500);
    connect(tmOut_, &QTimer::timeout, this, &PopupPickList::unload);
    tmOut_->start();
}

PopupPickList::~PopupPickList()
{
    // Still false when the pop-up is destroyed without having been closed, for instance with its
    // parent. The derived part is already gone when this signal goes out.
    if (!unloaded_) {
        unloaded_ = true;
        emit FrmUnload();
    }
}

bool PopupPickList::timing() const { return tmOut_->isActive(); }

void PopupPickList::popUpAt(QPoint globalPos)
{
    move(globalPos);
    show();
    raise();
}

// The work is left to closeEvent, so this path and a click outside end alike; a second call does
// nothing.
void PopupPickList::unload()
{
    if (!unloaded_)
        close();
}

void PopupPickList::clearEntries() { list_->clear(); }

void PopupPickList::addEntry(const QString& text, const QIcon& icon, const QVariant& tag)
{
    auto* item = new QListWidgetItem(icon, text, list_);
    item->setData(Qt::UserRole, tag);
    item->setSizeHint(QSize(list_->width() - 21, kRowHeight));
}

void PopupPickList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    list_->setGeometry(rect());
    // Below 21 pixels the width would turn negative and make the size hint invalid, so it is held
    // at 0.
    for (int i = 0; i < list_->count(); ++i)
        list_->item(i)->setSizeHint(QSize(std::max(0, width() - 21), kRowHeight));
}

void PopupPickList::mouseAt(QPoint posInList)
{
    const QRect area = list_->rect();
    const bool inside = posInList.x() >= 0 && posInList.x() <= area.width() && posInList.y() > 0 &&
                        posInList.y() <= area.height();
    if (inside) {
        m_MouseIn = true;
        tmOut_->stop();
        // The entry under the mouse is the selected one.
        if (QListWidgetItem* item = list_->itemAt(list_->viewport()->mapFrom(list_, posInList)))
            list_->setCurrentItem(item);
    } else if (m_MouseIn) {
        // Moves outside before the first entry are ignored; until then the timer alone decides.
        unload();
    }
}

bool PopupPickList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != list_->viewport() && watched != list_)
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseMove:
        mouseAt(widget->mapTo(list_, static_cast<QMouseEvent*>(event)->position().toPoint()));
        return false;
    case QEvent::MouseButtonRelease: {
        if (watched != list_->viewport() || static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
            return false;
        const QList<QListWidgetItem*> selected = list_->selectedItems();
        if (selected.isEmpty())
            return true; // nothing chosen: the pop-up stays
        // The entry belongs to the list, so it is reported before the close that leads to the
        // list's deletion.
        picked(selected.first());
        unload();
        return true;
    }
    default:
        return false;
    }
}

void PopupPickList::mouseMoveEvent(QMouseEvent* event)
{
    // The pop-up holds the mouse: moves outside the list arrive here.
    mouseAt(list_->mapFrom(this, event->position().toPoint()));
    QWidget::mouseMoveEvent(event);
}

void PopupPickList::closeEvent(QCloseEvent* event)
{
    QWidget::closeEvent(event);
    if (event->isAccepted() && !unloaded_) {
        // Set before the signal, so that a receiver calling unload() does not close the pop-up
        // again.
        unloaded_ = true;
        tmOut_->stop();
        emit FrmUnload();
    }
}

} // namespace mrv::client
