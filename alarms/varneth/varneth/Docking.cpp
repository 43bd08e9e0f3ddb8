#include "varneth/Docking.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mrv::varneth {
namespace {

xcb_atom_t atom(xcb_connection_t* c, const char* name)
{
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(c, cookie, nullptr);
    const xcb_atom_t a = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return a;
}

QScreen* screenOf(const QWidget& w)
{
    if (QScreen* s = w.screen())
        return s;
    return QGuiApplication::primaryScreen();
}

} // namespace

Docking::Docking(QWidget& window, const bool& dockSetting)
    : window_(window)
    , dockSetting_(dockSetting)
{
    window_.installEventFilter(this);
}

QRect Docking::DockedRect(int width) const
{
    const QScreen* s = screenOf(window_);
    if (!s)
        return {};
    const QRect desk = s->geometry();
    // No taskbar to stop at: the bottom of the area windows may use (the
    // window's own strip lies at the right, so it does not move the bottom).
    const int bottom = s->availableGeometry().bottom();
    return QRect(QPoint(desk.right() + 1 - width, desk.top()), QPoint(desk.right(), bottom));
}

void Docking::place(const QRect& outer)
{
    // Outer rectangle in, the frame kept around the client.
    adjusting_ = true;
    const int frameH = window_.frameGeometry().height() - window_.height();
    window_.move(outer.topLeft());
    window_.resize(window_.width(), std::max(1, outer.height() - frameH));
    adjusting_ = false;
}

void Docking::Moved(const QRect& outer)
{
    if (!dockSetting_ || adjusting_)
        return;
    const QScreen* s = screenOf(window_);
    if (!s)
        return;
    const QRect desk = s->geometry();
    QRect r = outer;
    // The height an undocking returns to is the one the window had when it
    // was last moved undocked. A window manager may move the window to the
    // edge in one step, and the window's frame is known only some time
    // after it was first shown, so the size is taken at each move.
    if (!docked_)
        savedRect.setSize(r.size());
    if (r.right() >= desk.right() - 5) {
        docked_ = true;
        r = DockedRect(r.width());
        place(r);
        RegisterAppBar(true);
        SetAppBarPos();
    } else if (r.left() != savedRect.left()) {
        if (docked_) {
            // Leaving the edge: back to its former height at the pointer, or
            // half of it when it had that height already.
            docked_ = false;
            int h = savedRect.height();
            if (r.height() == h)
                h = static_cast<int>(std::nearbyint(h / 2.0));
            r = QRect(r.left(), QCursor::pos().y(), r.width(), h);
            place(r);
        }
        savedRect = r;
        RegisterAppBar(false);
    }
}

void Docking::Sized(const QRect& outer)
{
    if (docked_ || !dockSetting_ || adjusting_)
        return;
    if (outer == DockedRect(outer.width())) {
        RegisterAppBar(true);
        SetAppBarPos();
        docked_ = true;
    }
}

bool Docking::RegisterAppBar(bool reg)
{
    registered_ = reg;
    if (!reg) {
        strut_.fill(0);
        writeStrut();
    }
    return true;
}

bool Docking::SetAppBarPos()
{
    const QScreen* s = screenOf(window_);
    if (!s)
        return true;
    const QRect r = window_.frameGeometry();
    // Struts count from the edges of the whole desktop.
    const QRect root = s->virtualGeometry();
    strut_.fill(0);
    strut_[1] = static_cast<std::uint32_t>(std::max(0, root.right() + 1 - r.left())); // right
    strut_[6] = static_cast<std::uint32_t>(std::max(0, r.top()));                     // right start y
    strut_[7] = static_cast<std::uint32_t>(std::max(0, r.bottom()));                  // right end y
    writeStrut();
    return true;
}

void Docking::Undock()
{
    if (docked_ || registered_)
        RegisterAppBar(false);
    docked_ = false;
}

void Docking::writeStrut()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !window_.testAttribute(Qt::WA_WState_Created))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    const auto win = static_cast<xcb_window_t>(window_.winId());
    const xcb_atom_t partial = atom(c, "_NET_WM_STRUT_PARTIAL");
    const xcb_atom_t plain = atom(c, "_NET_WM_STRUT");
    const bool any = std::any_of(strut_.begin(), strut_.end(), [](std::uint32_t v) { return v != 0; });
    if (any) {
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, partial, XCB_ATOM_CARDINAL, 32, 12, strut_.data());
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, win, plain, XCB_ATOM_CARDINAL, 32, 4, strut_.data());
    } else {
        xcb_delete_property(c, win, partial);
        xcb_delete_property(c, win, plain);
    }
    xcb_flush(c);
}

bool Docking::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &window_) {
        switch (event->type()) {
        case QEvent::Move:
            Moved(window_.frameGeometry());
            break;
        case QEvent::Resize:
            Sized(window_.frameGeometry());
            break;
        case QEvent::DynamicPropertyChange:
            if (static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "WNDWIDTH") {
                // The outer width is fixed: the frame's share comes off it.
                const int outer = window_.property("WNDWIDTH").toInt();
                const int frameW = window_.frameGeometry().width() - window_.width();
                if (outer > 0)
                    window_.setFixedWidth(std::max(1, outer - std::max(0, frameW)));
            }
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace mrv::varneth
