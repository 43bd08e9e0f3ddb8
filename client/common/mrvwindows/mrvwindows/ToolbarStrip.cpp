#include "mrvwindows/ToolbarStrip.h"

#include <QPushButton>
#include <QToolBar>

namespace mrv::windows {

ToolbarStrip::ToolbarStrip(QWidget* owner)
{
    Cmd = new QPushButton(owner);
    Cmd->setFixedHeight(kStripHeight);
    // The strip never takes the keys the window's picture handles.
    Cmd->setFocusPolicy(Qt::NoFocus);
    picToolbar = new QWidget(owner);
    picToolbar->setAutoFillBackground(true);
    picToolbar->setFixedHeight(kToolbarHeight);
    Tlb = new QToolBar(picToolbar);
    Tlb->setIconSize(QSize(16, 16));
    tlbex = new QToolBar(picToolbar);
    tlbex->setIconSize(QSize(16, 16));
    tlbex->setFixedWidth(kToolbarExWidth);
    picToolbar->hide();
}

} // namespace mrv::windows
