/*
 * Edits a time of day as "hh:mm" in a text box whose input is taken over by an event filter, with
 * a spinner laid over its right end. The time lives in hours_ and minutes_; part_ says which of
 * them is being edited (1 hours, 2 minutes, 0 neither) and digits_ how many digits were typed into
 * it. Clicks and arrow keys go through SelectPart, digits through typeDigit and the arrows through
 * spinnerChanged. ShowTime then rewrites the text, which drops the selection, so reselect has to
 * follow it while editing.
 */
#include "mrvplayer/TimePicker.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QStyle>

#include <algorithm>

namespace mrv::player {

TimePicker::TimePicker(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TimePicker"));
    txtTime = new QLineEdit(QStringLiteral("00:00"), this);
    txtTime->setObjectName(QStringLiteral("txtTime"));
    txtTime->setCursor(Qt::ArrowCursor);
    txtTime->installEventFilter(this);
    updwnTime = new QSpinBox(this);
    updwnTime->setObjectName(QStringLiteral("updwnTime"));
    // Wide enough to step far past 23 or 59 either way; spinnerChanged wraps the value into the
    // part's range.
    updwnTime->setRange(-6000, 6000);
    updwnTime->setSingleStep(1);
    // Only the arrows show; the value is the control's own. The spinner keeps
    // the style's own look (a style sheet on it leaves a black square where
    // some styles draw the arrows); only its number is drawn invisibly.
    updwnTime->setFixedWidth(18);
    updwnTime->setFrame(false);
    QPalette hidden = updwnTime->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        hidden.setColor(group, QPalette::Text, Qt::transparent);
    // An 18-pixel spinner gives a right margin of 19, counting the one-pixel gap that resizeEvent
    // leaves at the edge.
    updwnTime->setPalette(hidden);
    // The text stays clear of the spinner.
    txtTime->setTextMargins(0, 0, updwnTime->width() + 1, 0);
    connect(updwnTime, &QSpinBox::valueChanged, this, [this](int v) { spinnerChanged(v); });
    resize(51, 21); // 765 x 315 twips
}

QString TimePicker::Time() const { return txtTime->text(); }

QSize TimePicker::sizeHint() const
{
    // Room for "00:00" in the box's font, the box's frame and margins, and
    // the spinner beside the text.
    const QFontMetrics fm(txtTime->font());
    const int frame = 2 * txtTime->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, txtTime);
    const QMargins margins = txtTime->textMargins();
    const int width = fm.horizontalAdvance(QStringLiteral("00:00")) + fm.averageCharWidth() + frame + 4 +
                      margins.left() + margins.right();
    return {std::max(width, 51), std::max(txtTime->sizeHint().height(), 21)};
}

QSize TimePicker::minimumSizeHint() const { return sizeHint(); }

// Text of another shape than "hh:mm" sets 00:00 and still returns true; only a part that is no
// number returns false, leaving the time as it was. A number out of range becomes 0 on its own, so
// "24:10" gives 00:10, and a blank in place of a leading zero is accepted.
bool TimePicker::setTime(const QString& text)
{
    int h = 0;
    int m = 0;
    if (text.size() == 5 && text.at(2) == QLatin1Char(':')) {
        bool okH = false;
        bool okM = false;
        h = text.left(2).trimmed().toInt(&okH);
        m = text.right(2).trimmed().toInt(&okM);
        if (!okH || !okM)
            return false;
        if (h < 0 || h > 23)
            h = 0;
        if (m < 0 || m > 59)
            m = 0;
    }
    hours_ = static_cast<std::uint8_t>(h);
    minutes_ = static_cast<std::uint8_t>(m);
    ShowTime();
    return true;
}

void TimePicker::ShowTime()
{
    if (hours_ > 23) {
        hours_ = 0;
        digits_ = 0;
    }
    if (minutes_ > 59) {
        minutes_ = 0;
        digits_ = 0;
    }
    txtTime->setText(QStringLiteral("%1:%2").arg(hours_, 2, 10, QLatin1Char('0')).arg(minutes_, 2, 10, QLatin1Char('0')));
}

// The minutes start at index 3, after the colon.
void TimePicker::reselect() { txtTime->setSelection(part_ == 2 ? 3 : 0, 2); }

void TimePicker::SelectPart(int part)
{
    // Must come before setValue below, which calls spinnerChanged at once when the value changes:
    // with the old part still set, moving from the hours to the minutes of 08:30 would write 30
    // into the hours.
    part_ = part;
    digits_ = 0;
    if (part == 1)
        updwnTime->setValue(txtTime->text().left(2).toInt());
    else if (part == 2)
        updwnTime->setValue(txtTime->text().right(2).toInt());
    reselect();
}

void TimePicker::typeDigit(int digit)
{
    // After two digits the part is full, and more are ignored until SelectPart starts the count
    // again.
    if (part_ == 0 || digits_ >= 2)
        return;
    ++digits_;
    int value = part_ == 1 ? hours_ : minutes_;
    // The first digit replaces the old value and the second shifts it: 1 then 7 gives 17. In the
    // hours, 2 then 9 gives 29, which is too large, so the part falls back to 0 and typing starts
    // over.
    value = digits_ == 1 ? digit : value * 10 + digit;
    if (value > (part_ == 1 ? 23 : 59)) {
        value = 0;
        digits_ = 0;
    }
    (part_ == 1 ? hours_ : minutes_) = static_cast<std::uint8_t>(value);
    const int keep = digits_;
    updwnTime->setValue(value);
    digits_ = keep;
    ShowTime();
    // Two hour digits typed: the minutes come next, so "0830" typed reads
    // 08:30 rather than dropping the minutes.
    if (part_ == 1 && digits_ == 2)
        SelectPart(2);
    else
        reselect();
}

void TimePicker::spinnerChanged(int value)
{
    // Since 6000 is a multiple of both 24 and 60, adding it keeps the remainder and makes the sum
    // non-negative: -1 gives 23 for the hours and 59 for the minutes.
    if (part_ == 1)
        hours_ = static_cast<std::uint8_t>((value + 6000) % 24);
    else if (part_ == 2)
        minutes_ = static_cast<std::uint8_t>((value + 6000) % 60);
    ShowTime();
    reselect();
}

bool TimePicker::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != txtTime)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // The box handles the click first so that its caret lands under the mouse. Calling event()
        // directly does not pass through this filter again.
        txtTime->event(event);
        const int caret = txtTime->cursorPosition();
        // A caret up to index 2, just before the colon, picks the hours; anything further right
        // picks the minutes.
        SelectPart(caret <= 2 ? 1 : 2);
        return true;
    }
    case QEvent::MouseMove:
        // Dragging would stretch the selection over both parts, so the current part is selected
        // again instead.
        if (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton) {
            if (part_ != 0)
                SelectPart(part_);
            return true;
        }
        return false;
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return false; // focus moves on as usual
        // With two parts, either arrow key simply switches to the other one. Below, the test
        // against 128 keeps out digits of other scripts, for which subtracting '0' would give a
        // wrong number.
        if (key->key() == Qt::Key_Left || key->key() == Qt::Key_Right)
            SelectPart(part_ == 1 ? 2 : 1);
        else if (key->text().size() == 1 && key->text().at(0).isDigit() && key->text().at(0).unicode() < 128)
            typeDigit(key->text().at(0).unicode() - '0');
        // Nothing reaches the text box itself: no caret moves, no deletions.
        return true;
    }
    default:
        return false;
    }
}

void TimePicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The box fills the whole control and the spinner, created after it, lies on top.
    txtTime->setGeometry(0, 0, width(), height());
    updwnTime->setGeometry(width() - updwnTime->width() - 1, 1, updwnTime->width(), height() - 2);
}

void TimePicker::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // sizeHint measures with the box's font, so the box gets the new font before the layout is
        // told to ask again.
        txtTime->setFont(font());
        updateGeometry();
    }
}

} // namespace mrv::player
