#pragma once
// Answers a pop-up menu a window shows while a test drives it: the menu is
// shown in its own event loop, so the answer has to come from inside it.

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

namespace mrv::desktoptest {

// Runs `open`, which makes a menu show; as soon as `shown` gives it, notes
// each entry's caption ("-" for a separator) and clicks the first entry
// `pick` takes, or closes the menu when it takes none. The captions seen.
inline QStringList ChooseFromMenu(QObject* context, const std::function<QMenu*()>& shown,
                                  const std::function<void()>& open, const std::function<bool(QAction*)>& pick)
{
    QStringList captions;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, context, [&] {
        QMenu* menu = shown();
        if (!menu || !menu->isVisible())
            return;
        poll.stop();
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
            if (!chosen && !a->isSeparator() && pick(a))
                chosen = a;
        }
        if (chosen)
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
        else
            menu->close();
    });
    poll.start();
    open();
    return captions;
}

} // namespace mrv::desktoptest
