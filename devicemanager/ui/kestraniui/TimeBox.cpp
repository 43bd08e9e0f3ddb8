/*
 * Keeps a fixed eight-character time whose digits are overwritten in place, so the colons stay at
 * positions 2 and 5. Key presses change one digit at a time and may pass through invalid times,
 * which time() reports as empty and focusOutEvent replaces with zeros.
 */
#include "kestraniui/TimeBox.h"

#include <QKeyEvent>

namespace mrv::kestrani {
namespace {

const QString kZero = QStringLiteral("00:00:00");

} // namespace

TimeBox::TimeBox(QWidget* parent) : QLineEdit(kZero, parent)
{
    setAlignment(Qt::AlignCenter);
    setMaxLength(8);
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    const int w = fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")) + 16;
    setFixedWidth(w);
}

std::optional<TimeOfDay> TimeBox::time() const
{
    const QString t = text();
    // The length is tested first, because the two index accesses rely on it. "12:34:56" is then
    // cut at 0, 3 and 6 into 12, 34 and 56.
    if (t.size() != 8 || t[2] != QLatin1Char(':') || t[5] != QLatin1Char(':'))
        return std::nullopt;
    bool okH = false, okM = false, okS = false;
    const TimeOfDay tod{t.mid(0, 2).toInt(&okH), t.mid(3, 2).toInt(&okM), t.mid(6, 2).toInt(&okS)};
    if (!okH || !okM || !okS || tod.hour < 0 || tod.hour > 23 || tod.minute < 0 || tod.minute > 59 || tod.second < 0
        || tod.second > 59)
        return std::nullopt;
    return tod;
}

void TimeBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        return;
    }
    const QString typed = event->text();
    // isDigit also accepts digits of other scripts, so the comparison with '9' limits typing to 0
    // to 9.
    if (typed.size() != 1 || !typed[0].isDigit() || typed[0].unicode() > '9') {
        // Nothing else edits the box, Backspace and Delete included; the
        // arrows still move the caret, and the window still gets the rest
        // (Escape closes it).
        if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right || event->key() == Qt::Key_Home
            || event->key() == Qt::Key_End)
            QLineEdit::keyPressEvent(event);
        else
            event->ignore();
        return;
    }
    QString t = text();
    int caret = cursorPosition();
    // With the caret at 2, a digit goes to position 3. At the end, 8, it replaces the last digit.
    if (caret == 2 || caret == 5)
        ++caret;
    if (caret >= 8) {
        t[7] = typed[0];
        caret = 8;
    } else {
        t[caret] = typed[0];
        ++caret;
    }
    setText(t);
    // setText leaves the caret at the end, so it is put back afterwards.
    setCursorPosition(caret);
}

void TimeBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    deselect();
    setCursorPosition(0);
}

void TimeBox::focusOutEvent(QFocusEvent* event)
{
    // The reset precedes the base call, which emits editingFinished, so listeners find a valid
    // time.
    if (!time())
        setText(kZero);
    QLineEdit::focusOutEvent(event);
}

// The mouse places the caret but selects nothing and pastes nothing (the
// middle button's paste of the X selection included).
void TimeBox::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QLineEdit::mousePressEvent(event);
    deselect();
}

void TimeBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        QLineEdit::mouseReleaseEvent(event);
    deselect();
}

void TimeBox::mouseMoveEvent(QMouseEvent*) {}

void TimeBox::mouseDoubleClickEvent(QMouseEvent*) {}

} // namespace mrv::kestrani
