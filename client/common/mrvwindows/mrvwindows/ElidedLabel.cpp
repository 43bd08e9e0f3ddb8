/*
 * Keeps the whole text apart from the one QLabel shows, and fits the shown one anew when the text,
 * size, font or style changes.
 */
#include "mrvwindows/ElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>

#include <algorithm>

namespace mrv::windows {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {}

void ElidedLabel::setWholeText(const QString& text)
{
    whole_ = text;
    wholeSet_ = true;
    fit();
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void ElidedLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        fit();
}

void ElidedLabel::fit()
{
    if (!wholeSet_)
        return;
    // indent() is -1 unless set, which must not widen the room: width 100, margin 2 leaves 96.
    const int room = contentsRect().width() - 2 * margin() - std::max(0, indent());
    const QString shown = fontMetrics().horizontalAdvance(whole_) <= room
                              ? whole_
                              : fontMetrics().elidedText(whole_, Qt::ElideRight, std::max(0, room));
    // An unchanged text is not set again, which spares a needless new layout.
    if (shown != text())
        setText(shown);
    setToolTip(shown == whole_ ? QString() : whole_);
}

} // namespace mrv::windows
