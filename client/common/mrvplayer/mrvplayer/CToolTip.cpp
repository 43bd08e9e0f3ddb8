/*
 * Shows one shared label as the tooltip of whichever registered control the pointer is over.
 * Create must succeed first, since controls cannot be registered without the label. The event
 * filter that AddTool installs records the hovered control and starts the show timer; when that
 * fires, showFor fills and places the label and may start the hide timer. Leaving the control or
 * pressing a mouse button cancels the pending tip and hides a visible one.
 */
#include "mrvplayer/CToolTip.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace mrv::player {

CToolTip::CToolTip(QObject* parent) : QObject(parent)
{
    showTimer_.setSingleShot(true);
    hideTimer_.setSingleShot(true);
    connect(&showTimer_, &QTimer::timeout, this, [this] {
        if (over_)
            showFor(over_);
    });
    connect(&hideTimer_, &QTimer::timeout, this, [this] {
        if (tip_)
            tip_->hide();
    });
}

CToolTip::~CToolTip()
{
    // Destroyed controls have already left the map through the connection made in AddTool, so the
    // keys here are still live objects.
    for (auto it = tools_.begin(); it != tools_.end(); ++it)
        it.key()->removeEventFilter(this);
    delete tip_;
}

bool CToolTip::Create(QWidget* form)
{
    if (tip_)
        return true;
    if (!form)
        return false;
    // Shown over the form whether it is active or not.
    tip_ = new QLabel(form, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
    tip_->setObjectName(QStringLiteral("CToolTip"));
    tip_->setAttribute(Qt::WA_ShowWithoutActivating);
    tip_->setTextFormat(Qt::PlainText);
    tip_->setWordWrap(false);
    tip_->setForegroundRole(QPalette::ToolTipText);
    tip_->setBackgroundRole(QPalette::ToolTipBase);
    tip_->setAutoFillBackground(true);
    tip_->setContentsMargins(2, 2, 2, 2);
    return true;
}

// Applied when a text is stored, not when it is shown, so ToolText returns the header as part of
// the text.
QString CToolTip::withHeader(const QString& text) const
{
    if (headerShow_ && !header_.isEmpty())
        return header_ + QStringLiteral("\r\n") + text;
    return text;
}

bool CToolTip::AddTool(QObject* control, const QString& text)
{
    if (!tip_ || !qobject_cast<QWidget*>(control) || tools_.contains(control))
        return false;
    // An empty text is stored without the header, so showFor finds it empty and displays nothing.
    tools_.insert(control, text.isEmpty() ? QString() : withHeader(text));
    control->installEventFilter(this);
    // Drops the entry when the control dies, so the map keeps no dangling key.
    connect(control, &QObject::destroyed, this, [this](QObject* o) { tools_.remove(o); });
    return true;
}

bool CToolTip::RemoveTool(QObject* control)
{
    if (!tip_ || !tools_.remove(control))
        return false;
    control->removeEventFilter(this);
    return true;
}

bool CToolTip::HasToolTip(QObject* control) const { return tip_ && tools_.contains(control); }

QString CToolTip::ToolText(QObject* control) const { return tip_ ? tools_.value(control) : QString(); }

void CToolTip::setToolText(QObject* control, const QString& text)
{
    if (!tip_ || !tools_.contains(control))
        return;
    tools_[control] = withHeader(text);
    // A tip already on screen is redrawn at once, which also moves it to the pointer and restarts
    // its hide timer.
    if (tip_->isVisible() && over_ == control)
        showFor(over_);
}

int CToolTip::ToolCount() const { return tip_ ? static_cast<int>(tools_.size()) : 0; }

// The mask keeps the index within 0 to 3: type 5 reads entry 1 and type -1 reads entry 3.
int CToolTip::DelayTime(int type) const { return tip_ ? delays_[static_cast<std::size_t>(type & 3)] : 0; }

void CToolTip::setDelayTime(int type, int milliseconds)
{
    if (tip_)
        delays_[static_cast<std::size_t>(type & 3)] = milliseconds;
}

// Without a limit the stored -1 comes back as 65535.
int CToolTip::MaxTipWidth() const { return maxWidth_ & 0xFFFF; }

void CToolTip::setMaxTipWidth(int pixels)
{
    if (!tip_)
        return;
    // Zero and negative widths both mean no limit, which also turns word wrapping off.
    maxWidth_ = pixels > 0 ? pixels : -1;
    tip_->setWordWrap(maxWidth_ > 0);
    tip_->setMaximumWidth(maxWidth_ > 0 ? maxWidth_ : QWIDGETSIZE_MAX);
}

int CToolTip::Margin(int type) const
{
    if (!tip_)
        return 0;
    const QMargins m = tip_->contentsMargins();
    switch (type) {
    case 0: return m.left();
    case 1: return m.top();
    case 2: return m.right();
    case 3: return m.bottom();
    default: return 0;
    }
}

void CToolTip::setMargin(int type, int pixels)
{
    if (!tip_)
        return;
    QMargins m = tip_->contentsMargins();
    switch (type) {
    case 0: m.setLeft(pixels); break;
    case 1: m.setTop(pixels); break;
    case 2: m.setRight(pixels); break;
    case 3: m.setBottom(pixels); break;
    // An unknown side returns before the margins are written back.
    default: return;
    }
    tip_->setContentsMargins(m);
}

QColor CToolTip::BackColor() const { return tip_ ? tip_->palette().color(QPalette::ToolTipBase) : QColor(); }

void CToolTip::setBackColor(const QColor& colour)
{
    if (!tip_)
        return;
    // The palette is changed as a copy and set again, which keeps its other colours.
    QPalette p = tip_->palette();
    p.setColor(QPalette::ToolTipBase, colour);
    tip_->setPalette(p);
}

QColor CToolTip::ForeColor() const { return tip_ ? tip_->palette().color(QPalette::ToolTipText) : QColor(); }

void CToolTip::setForeColor(const QColor& colour)
{
    if (!tip_)
        return;
    QPalette p = tip_->palette();
    p.setColor(QPalette::ToolTipText, colour);
    tip_->setPalette(p);
}

void CToolTip::setToolTipHeader(const QString& header)
{
    // Only texts stored after this call get the new header; those already registered keep what
    // they were given.
    header_ = header;
    headerShow_ = true;
}

void CToolTip::showFor(QWidget* control)
{
    // A control no longer registered yields an empty text, so the label is hidden instead of
    // showing stale words.
    const QString text = tools_.value(control);
    if (!tip_ || text.isEmpty()) {
        if (tip_)
            tip_->hide();
        return;
    }
    // Only the label's copy gets plain line feeds; the stored text keeps its own line ends.
    tip_->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    tip_->adjustSize();
    tip_->move(QCursor::pos() + QPoint(0, 20));
    tip_->show();
    // Entry 2 is how long the tip stays up; at zero or less no hide timer is started.
    if (delays_[2] > 0)
        hideTimer_.start(delays_[2]);
}

bool CToolTip::eventFilter(QObject* watched, QEvent* event)
{
    if (!tools_.contains(watched))
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::MouseMove:
        over_ = qobject_cast<QWidget*>(watched);
        // While the tip is hidden each move restarts the timer, so the tip appears once the
        // pointer has rested for the milliseconds in entry 3. Negative delays count as 0.
        if (!tip_->isVisible())
            showTimer_.start(std::max(0, delays_[3]));
        break;
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
        showTimer_.stop();
        over_ = nullptr;
        tip_->hide();
        break;
    default:
        break;
    }
    // The event is passed on, so the control still handles its own mouse input.
    return QObject::eventFilter(watched, event);
}

} // namespace mrv::player
