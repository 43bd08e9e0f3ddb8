// In the test build every shown window of a desktop program on X names, in
// its property _MRV_CONTROLS ("<enabled> <all>"), how many of its visible
// controls take input: the site's checks read it with xprop to find a
// window that stays wholly disabled. A window with docked windows names
// them in _MRV_DOCKED, which the window system cannot see: "area L T W H"
// (the docking area's inside) and one "L T W H <title>" per docked window
// shown, in the window's own coordinates, each part ended by ";". A message
// box names its message in _MRV_MESSAGE, and a window with tabs the tabs it
// offers in _MRV_TABS (each text ended by ";"), a window showing calendars
// the month and year each one shows in _MRV_CALENDARS ("<month> <year>;"),
// so that a scenario reads what the window says without reading letters off
// its picture. Nothing of it is built otherwise.
#ifdef MRV_PUBLISH_CONTROL_STATES

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLineEdit*>(w) ||
           qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
           qobject_cast<const QAbstractItemView*>(w) || qobject_cast<const QAbstractSlider*>(w) ||
           qobject_cast<const QTextEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) ||
           qobject_cast<const QTabBar*>(w);
}

class ControlStates : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type t = event->type();
        const bool moved = (t == QEvent::Move || t == QEvent::Resize || t == QEvent::WindowTitleChange) &&
                           (qobject_cast<QMdiSubWindow*>(watched) || qobject_cast<QMdiArea*>(watched));
        if (t != QEvent::Show && t != QEvent::Hide && t != QEvent::EnabledChange && !moved)
            return false;
        if (auto* w = qobject_cast<QWidget*>(watched))
            if (QWidget* top = w->window(); top && !pending_.contains(top)) {
                pending_ << top;
                // Once the change and its neighbours are done.
                QTimer::singleShot(0, this, [this] { publish(); });
            }
        return false;
    }

private:
    void publish()
    {
        const QList<QPointer<QWidget>> windows = pending_;
        pending_.clear();
        if (!qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
            return;
        auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
        xcb_connection_t* c = x11 ? x11->connection() : nullptr;
        if (!c)
            return;
        const auto intern = [c](const char* name) {
            xcb_intern_atom_reply_t* r =
                xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
                                      nullptr);
            const xcb_atom_t atom = r ? r->atom : XCB_NONE;
            std::free(r);
            return atom;
        };
        if (atom_ == XCB_NONE)
            atom_ = intern("_MRV_CONTROLS");
        if (dockedAtom_ == XCB_NONE)
            dockedAtom_ = intern("_MRV_DOCKED");
        if (messageAtom_ == XCB_NONE)
            messageAtom_ = intern("_MRV_MESSAGE");
        if (tabsAtom_ == XCB_NONE)
            tabsAtom_ = intern("_MRV_TABS");
        if (calendarsAtom_ == XCB_NONE)
            calendarsAtom_ = intern("_MRV_CALENDARS");
        if (atom_ == XCB_NONE || dockedAtom_ == XCB_NONE || messageAtom_ == XCB_NONE || tabsAtom_ == XCB_NONE ||
            calendarsAtom_ == XCB_NONE)
            return;
        const auto put = [c](const QWidget* top, xcb_atom_t atom, const QByteArray& value) {
            xcb_change_property(c, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(top->winId()), atom,
                                XCB_ATOM_STRING, 8, static_cast<std::uint32_t>(value.size()), value.constData());
        };
        for (const QPointer<QWidget>& top : windows) {
            if (!top || !top->isVisible() || !top->testAttribute(Qt::WA_WState_Created))
                continue;
            int all = 0, enabled = 0;
            for (const QWidget* w : top->findChildren<QWidget*>()) {
                if (!isControl(w) || !w->isVisibleTo(top))
                    continue;
                ++all;
                enabled += w->isEnabled() ? 1 : 0;
            }
            put(top, atom_, QByteArray::number(enabled) + ' ' + QByteArray::number(all));
            if (const QByteArray docked = dockedWindows(top); !docked.isEmpty())
                put(top, dockedAtom_, docked);
            if (const auto* box = qobject_cast<const QMessageBox*>(top))
                put(top, messageAtom_, box->text().toUtf8());
            if (const QByteArray tabs = tabTexts(top); !tabs.isEmpty())
                put(top, tabsAtom_, tabs);
            // Also once its calendars are hidden again (then empty).
            if (!top->findChildren<QCalendarWidget*>().isEmpty())
                put(top, calendarsAtom_, calendarTexts(top));
        }
        xcb_flush(c);
    }

    static QByteArray rect(const QRect& r)
    {
        return QByteArray::number(r.left()) + ' ' + QByteArray::number(r.top()) + ' ' + QByteArray::number(r.width()) +
               ' ' + QByteArray::number(r.height());
    }

    static QByteArray dockedWindows(const QWidget* top)
    {
        QByteArray out;
        for (const QMdiArea* area : top->findChildren<QMdiArea*>()) {
            if (!area->isVisibleTo(top))
                continue;
            const QWidget* inside = area->viewport();
            out += "area " + rect(QRect(inside->mapTo(top, QPoint(0, 0)), inside->size())) + ';';
            for (const QMdiSubWindow* sub : area->subWindowList())
                if (sub->isVisibleTo(top))
                    out += rect(QRect(sub->mapTo(top, QPoint(0, 0)), sub->size())) + ' ' +
                           sub->windowTitle().remove(QLatin1Char(';')).toUtf8() + ';';
        }
        return out;
    }

    static QByteArray tabTexts(const QWidget* top)
    {
        QByteArray out;
        for (const QTabBar* bar : top->findChildren<QTabBar*>())
            if (bar->isVisibleTo(top))
                for (int i = 0; i < bar->count(); ++i)
                    if (bar->isTabVisible(i))
                        out += bar->tabText(i).remove(QLatin1Char(';')).toUtf8() + ';';
        return out;
    }

    // What the navigation bar of each calendar shown says: its month and
    // year buttons' texts.
    static QByteArray calendarTexts(const QWidget* top)
    {
        QByteArray out;
        for (const QCalendarWidget* calendar : top->findChildren<QCalendarWidget*>()) {
            if (!calendar->isVisibleTo(top))
                continue;
            const auto caption = [calendar](const char* name) {
                const auto* b = calendar->findChild<QAbstractButton*>(QLatin1String(name));
                return b ? b->text().remove(QLatin1Char(';')).toUtf8() : QByteArray();
            };
            out += caption("qt_calendar_monthbutton") + ' ' + caption("qt_calendar_yearbutton") + ';';
        }
        return out;
    }

    QList<QPointer<QWidget>> pending_;
    xcb_atom_t atom_ = XCB_NONE;
    xcb_atom_t dockedAtom_ = XCB_NONE;
    xcb_atom_t messageAtom_ = XCB_NONE;
    xcb_atom_t tabsAtom_ = XCB_NONE;
    xcb_atom_t calendarsAtom_ = XCB_NONE;
};

// From the application's construction on, so that the first windows count
// too; whether it runs on X is asked once there is a window to tell of.
void installControlStates()
{
    QCoreApplication::instance()->installEventFilter(new ControlStates(QCoreApplication::instance()));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installControlStates)

#endif
