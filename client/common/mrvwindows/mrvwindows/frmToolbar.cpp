/*
 * Holds a detached toolbar stretched over the whole window and announces closing so that the
 * toolbar can be taken back.
 */
#include "mrvwindows/frmToolbar.h"

#include <QCloseEvent>
#include <QResizeEvent>

namespace mrv::windows {

frmToolbar::frmToolbar(QWidget* owner)
    : QWidget(owner, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Toolbar"));
}

void frmToolbar::setToolbar(QToolBar* toolbar)
{
    toolbar_ = toolbar;
    if (toolbar) {
        toolbar->setParent(this);
        toolbar->setGeometry(rect());
        // setParent() hides a widget, so the toolbar has to be shown again.
        toolbar->show();
    }
}

void frmToolbar::closeEvent(QCloseEvent* event)
{
    emit QueryUnload();
    QWidget::closeEvent(event);
}

void frmToolbar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (toolbar_)
        toolbar_->setGeometry(rect());
}

} // namespace mrv::windows
