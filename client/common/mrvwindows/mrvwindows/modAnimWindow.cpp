/*
 * Slides a panel in and out from behind its resting top edge by moving and masking it together.
 * The state lives on the panel itself: dynamic properties mark a hooked panel, and a running slide
 * is a child animation found by name. A new Slide call can therefore take over from a running one.
 */
#include "mrvwindows/modAnimWindow.h"

#include <QVariantAnimation>

#include <algorithm>
#include <cstdlib>

namespace mrv::windows {

namespace modAnimWindow {
void HookAnimWindow(QWidget* panel)
{
    if (!panel || panel->property("ExAnimWndProc").isValid())
        return;
    // Keeps the former background setting and also marks the panel as hooked. Hooking twice would
    // overwrite it with true, hence the check above.
    panel->setProperty("ExAnimWndProc", panel->autoFillBackground());
    panel->setProperty("ExAnimWndPtr", QVariant::fromValue<QObject*>(panel));
    panel->setAutoFillBackground(true);
}

void UnhookAnimWindow(QWidget* panel)
{
    if (!panel || !panel->property("ExAnimWndProc").isValid())
        return;
    panel->setAutoFillBackground(panel->property("ExAnimWndProc").toBool());
    // Setting an invalid QVariant removes the property, which makes IsHooked false again.
    panel->setProperty("ExAnimWndProc", QVariant());
    panel->setProperty("ExAnimWndPtr", QVariant());
}

bool IsHooked(QWidget* panel) { return panel && panel->property("ExAnimWndProc").isValid(); }

namespace {
const QString kSlideName = QStringLiteral("modAnimWindowSlide");

QVariantAnimation* slideOf(const QWidget* panel)
{
    return panel ? panel->findChild<QVariantAnimation*>(kSlideName, Qt::FindDirectChildrenOnly) : nullptr;
}
} // namespace

void Slide(QWidget* panel, bool show, int ms)
{
    if (!panel)
        return;
    const int h = panel->height();
    // How many of the panel's lines show, counted from its lower edge.
    int from = show ? 0 : h;
    int rest = panel->y();
    if (QVariantAnimation* running = slideOf(panel)) {
        from = running->currentValue().toInt();
        // During a slide the panel's own y is displaced, so the resting place comes from the
        // running animation.
        rest = running->property("rest").toInt();
        running->disconnect();
        running->stop();
        // deleteLater() leaves the old animation a child for a while; without its name slideOf no
        // longer finds it.
        running->setObjectName(QString());
        running->deleteLater();
    } else if (show == !panel->isHidden()) {
        // The panel is already as asked: `from` equals `to`, and the call finishes at once.
        from = show ? h : 0;
    }
    const int to = show ? h : 0;
    const auto place = [panel, rest, h](int shown) {
        panel->move(panel->x(), rest - (h - shown));
        // The part above the resting top stays behind the edge (an empty
        // region would unmask the whole panel).
        panel->setMask(shown > 0 ? QRegion(0, h - shown, panel->width(), shown) : QRegion(-1, -1, 1, 1));
    };
    const auto finish = [panel, rest, show] {
        panel->clearMask();
        panel->move(panel->x(), rest);
        panel->setVisible(show);
    };
    if (ms <= 0 || h <= 0 || from == to) {
        finish();
        return;
    }
    auto* slide = new QVariantAnimation(panel);
    slide->setObjectName(kSlideName);
    slide->setProperty("rest", rest);
    slide->setProperty("showing", show);
    slide->setStartValue(from);
    slide->setEndValue(to);
    // A slide that turns round takes only its share of the time.
    slide->setDuration(std::max(1, ms * std::abs(to - from) / h));
    QObject::connect(slide, &QVariantAnimation::valueChanged, panel, [place](const QVariant& v) { place(v.toInt()); });
    QObject::connect(slide, &QVariantAnimation::finished, panel, [slide, finish] {
        // The name goes first, so code that runs on the panel's final show or hide no longer sees
        // a slide.
        slide->setObjectName(QString());
        finish();
        slide->deleteLater();
    });
    // Placed and masked before it is shown, so the whole panel does not flash up.
    place(from);
    panel->show();
    slide->start();
}

bool Showing(const QWidget* panel)
{
    // A panel sliding out is still visible, so the slide's goal answers here.
    if (const QVariantAnimation* running = slideOf(panel))
        return running->property("showing").toBool();
    return panel && !panel->isHidden();
}

bool Sliding(const QWidget* panel) { return slideOf(panel) != nullptr; }
} // namespace modAnimWindow

} // namespace mrv::windows
