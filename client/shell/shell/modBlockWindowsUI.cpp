#include "shell/modBlockWindowsUI.h"

#include "shell/frmMain.h"
#include "shell/gbl_main.h"

#include "mrv/platform/Registry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QPointer>

#include <unistd.h>

namespace mrv::client::shell::modBlockWindowsUI {
namespace {

class KeyboardHook : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease &&
            event->type() != QEvent::ShortcutOverride)
            return false;
        // Each key event reaches the filter once per receiver chain; only
        // events for widgets (not the window handle's duplicates) count.
        if (!watched->isWidgetType())
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // A key event that travels up from a child to its parents passes the
        // filter once per widget: it is judged at the first one only. The
        // event is told by what it says, never by its address: the window
        // system hands successive keys over in one and the same object.
        auto* widget = static_cast<QWidget*>(watched);
        const Seen seen{event->type(), key->key(), key->modifiers(), key->timestamp(), key->isAutoRepeat()};
        if (lastWidget_ && seen == last_ && widget != lastWidget_ && widget->isAncestorOf(lastWidget_))
            return lastResult_;
        last_ = seen;
        lastWidget_ = widget;
        lastResult_ = judge(watched, key);
        return lastResult_;
    }

private:
    struct Seen {
        QEvent::Type type = QEvent::None;
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        quint64 timestamp = 0;
        bool autoRepeat = false;
        bool operator==(const Seen&) const = default;
    };
    Seen last_;
    QPointer<QWidget> lastWidget_;
    bool lastResult_ = false;

    bool judge(QObject* watched, QKeyEvent* key)
    {
        QEvent* event = key;
        if (event->type() == QEvent::ShortcutOverride)
            return blocked(key) && gbl_main::State().kiosk;
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        const bool alt = key->modifiers() & Qt::AltModifier;
        const bool down = event->type() == QEvent::KeyPress;

        // Ctrl+F10 on its release opens the kiosk dialog.
        if (!down && ctrl && key->key() == Qt::Key_F10 && !key->isAutoRepeat())
            if (frmMain* main = gbl_main::MainWindow())
                QMetaObject::invokeMethod(main, [main] { main->kioskDoubleClick(); }, Qt::QueuedConnection);

        if (down && key->key() == Qt::Key_Escape && !alt && !ctrl)
            forwardEscape(watched);

        bool forwarded = false;
        if (down && ctrl && key->key() == Qt::Key_T)
            forwarded = forwardT();

        return (blocked(key) && gbl_main::State().kiosk) || forwarded;
    }

    static bool blocked(QKeyEvent* key)
    {
        const bool ctrl = key->modifiers() & Qt::ControlModifier;
        const bool alt = key->modifiers() & Qt::AltModifier;
        const int k = key->key();
        return ((k == Qt::Key_Tab || k == Qt::Key_Backtab || k == Qt::Key_Escape) && alt) ||
               (k == Qt::Key_Escape && ctrl) || k == Qt::Key_Meta || k == Qt::Key_Super_L ||
               k == Qt::Key_Super_R;
    }

    // Esc also reaches the viewer, view or salvo window in front, which
    // leaves full screen on it.
    static void forwardEscape(QObject* watched)
    {
        QWidget* front = QApplication::activeWindow();
        if (!front && watched->isWidgetType())
            front = static_cast<QWidget*>(watched)->window();
        ShellWindow* target = front ? ShellWindow::ofFrame(front) : nullptr;
        if (!target)
            return;
        const std::int32_t h = target->hwnd();
        if (gbl_main::ViewWindows().IndexOf(h) || gbl_main::CamViewers().IndexOf(h) ||
            gbl_main::SalvoWindows().IndexOf(h))
            if (target != watched)
                QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    }

    // Ctrl+T goes to the camera viewer on top of the area or active.
    static bool forwardT()
    {
        QWidget* active = QApplication::activeWindow();
        QWidget* top = nullptr;
        if (QMdiArea* area = ShellWindow::dockArea()) {
            const auto stack = area->subWindowList(QMdiArea::StackingOrder);
            if (!stack.isEmpty())
                top = stack.last();
        }
        for (frmCamViewerb* v : gbl_main::CamViewers().Windows()) {
            QWidget* frame = v->frameWindow();
            if (frame == top || frame == active) {
                QCoreApplication::postEvent(v, new QKeyEvent(QEvent::KeyPress, Qt::Key_T, Qt::NoModifier));
                return true;
            }
        }
        return false;
    }
};

QPointer<KeyboardHook> gHook;

} // namespace

void InstallKeyboardHook()
{
    if (gHook || !qApp)
        return;
    gHook = new KeyboardHook;
    gHook->setParent(qApp);
    qApp->installEventFilter(gHook);
}

void RemoveKeyboardHook()
{
    if (!gHook)
        return;
    qApp->removeEventFilter(gHook);
    delete gHook.data();
}

bool KeyboardHookInstalled() { return !gHook.isNull(); }

void LockDesktop()
{
    InstallKeyboardHook();
    HideWindowsTaskbar();
    SetKioskLogon();
}

void UnlockDesktop()
{
    RemoveKeyboardHook();
    ShowWindowsTaskbar();
    ClearKioskLogon();
}

// The desktop's panel and the logon belong to the display manager.
void HideWindowsTaskbar() {}
void ShowWindowsTaskbar() {}
void SetKioskLogon() {}
void ClearKioskLogon() {}

QString GetCurrentUserSid() { return QString::number(::getuid()); }

QString PolicyKeyOf(const QString& sid) { return sid + QLatin1Char('\\') + QLatin1String(kPolicyKey); }

QString RegReadDword(const QString& key, const QString& name)
{
    const mrv::platform::Registry hive(mrv::platform::Hive::CurrentUser);
    const auto v = hive.readDword(key.toStdString(), name.toStdString());
    return QString::number(v.value_or(0));
}

bool IsTaskMgrDisabled()
{
    try {
        return RegReadDword(PolicyKeyOf(GetCurrentUserSid()), QStringLiteral("DisableTaskMgr")) ==
               QLatin1String("1");
    } catch (...) {
        return false;
    }
}

} // namespace mrv::client::shell::modBlockWindowsUI
