#include "views/ViewStrip.h"

#include "mrvlang/mdl_ml.h"
#include "mrvwindows/IconTable.h"

#include <QAction>
#include <QPalette>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace mrv::client {

ViewStrip::ViewStrip(QWidget* owner, std::function<void(const QString& key, bool down)> onKey,
                     std::function<void()> onCloseFullScreen)
    : ToolbarStrip(owner)
{
    using mrv::lang::mdl_ml::GetTextOrEnglish;
    QPalette grey = picToolbar->palette();
    grey.setColor(QPalette::Window, QColor(127, 127, 127));
    picToolbar->setPalette(grey);
    imgCloseFS = new QToolButton(owner);
    imgCloseFS->setIcon(mrv::windows::IconTable::icon(QStringLiteral("closeall")));
    imgCloseFS->setFixedSize(20, 20);
    imgCloseFS->hide();
    QObject::connect(imgCloseFS, &QToolButton::clicked, owner, [onCloseFullScreen] { onCloseFullScreen(); });

    const auto add = [&](QToolBar* bar, const char* key, int tip, bool checkable) {
        const QString name = QString::fromLatin1(key);
        QAction* a = bar->addAction(mrv::windows::IconTable::icon(name, QStringLiteral("views")),
                                    GetTextOrEnglish(tip));
        a->setObjectName(name);
        a->setToolTip(GetTextOrEnglish(tip));
        a->setCheckable(checkable);
        QObject::connect(a, &QAction::triggered, owner, [onKey, name](bool down) { onKey(name, down); });
        return a;
    };
    add(tlbex, "tools", 505, true)->setVisible(false);
    add(tlbex, "fix", 506, true)->setChecked(true);
    add(Tlb, "rotate", 291, true);
    add(Tlb, "play", 292, true);
    add(Tlb, "fullscreen", 434, false);
}

QAction* ViewStrip::button(const QString& key) const
{
    for (QToolBar* bar : {Tlb, tlbex})
        for (QAction* a : bar->actions())
            if (a->objectName() == key)
                return a;
    return nullptr;
}

bool ViewStrip::click(const QString& key)
{
    QAction* a = button(key);
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    return true;
}

void ViewStrip::toggle(bool docked)
{
    if (picToolbar->isHidden()) {
        button(QStringLiteral("fix"))->setChecked(docked);
        picToolbar->show();
        picToolbar->raise();
    } else {
        picToolbar->hide();
    }
}

void ViewStrip::place(int width)
{
    Cmd->setGeometry(0, 0, width, Cmd->height());
    picToolbar->setGeometry(0, Cmd->height(), width, picToolbar->height());
    Tlb->setGeometry(0, 0, std::max(0, width - tlbex->width() - 2), picToolbar->height());
    tlbex->setGeometry(width - tlbex->width(), 0, tlbex->width(), picToolbar->height());
    imgCloseFS->move(width - imgCloseFS->width(), 0);
    imgCloseFS->raise();
    if (picToolbar->isVisible())
        picToolbar->raise();
}

} // namespace mrv::client
