#pragma once
// Answers a pop-up menu a window shows while a test drives it: the menu is
// shown in its own event loop (or after the event that asked for it has
// returned), so the answer has to come from the event loop that shows it.

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

namespace mrv::desktoptest {

// Answers the first menu `shown` gives once it is visible, whenever that is
// while the answer lives: notes each entry's caption ("-" for a separator)
// and clicks the first entry `pick` takes, or closes the menu when it takes
// none.
class MenuAnswer {
public:
    MenuAnswer(QObject* context, std::function<QMenu*()> shown, std::function<bool(QAction*)> pick)
    {
        m_poll.setInterval(5);
        QObject::connect(&m_poll, &QTimer::timeout, context,
                         [this, shown = std::move(shown), pick = std::move(pick)] {
                             QMenu* menu = shown();
                             if (!menu || !menu->isVisible())
                                 return;
                             m_poll.stop();
                             QAction* chosen = nullptr;
                             for (QAction* a : menu->actions()) {
                                 m_captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
                                 if (!chosen && !a->isSeparator() && pick(a))
                                     chosen = a;
                             }
                             m_answered = true;
                             if (chosen)
                                 QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
                             else
                                 menu->close();
                         });
        m_poll.start();
    }
    MenuAnswer(const MenuAnswer&) = delete;
    MenuAnswer& operator=(const MenuAnswer&) = delete;

    bool answered() const { return m_answered; }
    const QStringList& captions() const { return m_captions; }

private:
    QTimer m_poll;
    QStringList m_captions;
    bool m_answered = false;
};

// Runs `open`, which shows a menu in its own event loop, and answers it as
// MenuAnswer does. The captions seen (none when no menu showed).
inline QStringList ChooseFromMenu(QObject* context, const std::function<QMenu*()>& shown,
                                  const std::function<void()>& open, const std::function<bool(QAction*)>& pick)
{
    MenuAnswer answer(context, shown, pick);
    open();
    return answer.captions();
}

} // namespace mrv::desktoptest
