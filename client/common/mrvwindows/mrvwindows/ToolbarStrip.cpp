#include "mrvwindows/ToolbarStrip.h"

#include "mrvwindows/IconTable.h"

#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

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

QToolButton* CloseAlarmPicture(QWidget* owner, int size, std::function<void()> pressed)
{
    auto* b = new QToolButton(owner);
    b->setObjectName(QStringLiteral("imgCloseAlarm"));
    b->setIcon(IconTable::icon(QStringLiteral("closeall")));
    b->setFixedSize(size, size);
    b->hide();
    QObject::connect(b, &QToolButton::clicked, owner, std::move(pressed));
    return b;
}

} // namespace mrv::windows
