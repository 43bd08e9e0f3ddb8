/*
 * Takes an IPv4 address in four small boxes separated by dot labels and exchanges it with callers
 * as dotted text. The boxes' key presses go first through eventFilter, which handles moves between
 * boxes and hands typed characters to typed. In both methods true means the key is used up and
 * false lets the box act on it. This is what keeps typed numbers within 255 and carries typing
 * over into the next box.
 */
#include "kestraniui/IPTxt.h"

#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

namespace mrv::kestrani {
namespace {

constexpr int kBoxWidth = 22;
constexpr int kDotWidth = 5;

// Sets the colours for all states of the widget, disabled included, so setEnabledBoxes has to
// paint the grey itself. Base colours the boxes, Window the control around them.
void paint(QWidget* w, const QColor& background)
{
    QPalette p = w->palette();
    p.setColor(QPalette::Base, background);
    p.setColor(QPalette::Window, background);
    p.setColor(QPalette::Text, Qt::black);
    w->setPalette(p);
}

} // namespace

IPTxt::IPTxt(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("IPTxt"));
    setAutoFillBackground(true);
    paint(this, Qt::white);
    frame_ = new QFrame(this);
    frame_->setFrameShape(QFrame::Box);
    frame_->setFrameShadow(QFrame::Plain);
    for (int i = 0; i < 4; ++i) {
        auto* box = new QLineEdit(this);
        box->setObjectName(QStringLiteral("TxtIp_%1").arg(i));
        box->setMaxLength(3);
        box->setAlignment(Qt::AlignCenter);
        box->setFrame(false);
        // The box's own menu and drops would bring in text without a key press, past the checks in
        // typed.
        box->setContextMenuPolicy(Qt::NoContextMenu);
        box->setAcceptDrops(false);
        paint(box, Qt::white);
        box->installEventFilter(this);
        boxes_[i] = box;
        if (i < 3) {
            auto* dot = new QLabel(QStringLiteral("."), this);
            dot->setObjectName(QStringLiteral("Label_%1").arg(i));
            dot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            dot->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
    }
    setFixedSize(kWidth, kHeight);
    // A hidden widget gets its resize event only when it is about to be shown, so the boxes are
    // placed here already.
    layoutBoxes();
}

void IPTxt::layoutBoxes()
{
    frame_->setGeometry(0, 0, width(), height());
    const QList<QLabel*> dots = findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    // The boxes start at x 2, 29, 56 and 83, each 22 wide with a 5 wide dot between; the last one
    // ends at 105.
    int x = 2;
    for (int i = 0; i < 4; ++i) {
        boxes_[i]->setGeometry(x, 2, kBoxWidth, height() - 4);
        x += kBoxWidth;
        if (i < 3 && i < dots.size()) {
            dots[i]->setGeometry(x, 2, kDotWidth, height() - 6);
            x += kDotWidth;
        }
    }
}

void IPTxt::resizeEvent(QResizeEvent*)
{
    // The comparison ends the recursion, since resize can lead straight back here.
    if (size() != QSize(kWidth, kHeight))
        resize(kWidth, kHeight);
    layoutBoxes();
}

QString IPTxt::IPtext() const
{
    QStringList parts;
    for (QLineEdit* box : boxes_)
        parts << QString::number(box->text().toInt());
    return parts.join(QLatin1Char('.'));
}

void IPTxt::setIPtext(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    // Too few parts, as in "10.0.0" or an empty text, clear all the boxes instead of filling some.
    if (parts.size() < 4) {
        for (QLineEdit* box : boxes_)
            box->clear();
        return;
    }
    // Box 3 takes everything after the third dot, further dots included.
    boxes_[0]->setText(parts[0]);
    boxes_[1]->setText(parts[1]);
    boxes_[2]->setText(parts[2]);
    boxes_[3]->setText(QStringList(parts.mid(3)).join(QLatin1Char('.')));
}

void IPTxt::setEnabledBoxes(bool enabled)
{
    const QColor background = enabled ? QColor(Qt::white) : QApplication::palette().color(QPalette::Button);
    for (QLineEdit* box : boxes_) {
        box->setEnabled(enabled);
        paint(box, background);
    }
    paint(this, background);
    enabled_ = enabled;
}

// True when the key was handled here (not passed to the box).
bool IPTxt::typed(int i, const QString& text)
{
    QLineEdit* box = boxes_[i];
    const QChar c = text.at(0);
    // Space and dot finish the number and move on; in the last box they are swallowed.
    if (c == QLatin1Char(' ') || c == QLatin1Char('.')) {
        if (i < 3)
            boxes_[i + 1]->setFocus();
        return true;
    }
    if (c == QChar(0x08))
        return false;
    if (!c.isDigit() || c.unicode() > '9')
        return true;
    // With a selection the digit lands at its start, so a full box that is wholly selected counts
    // as caret 0 and can be overtyped.
    const int caret = box->hasSelectedText() ? box->selectionStart() : box->cursorPosition();
    if (caret < 3 && !(box->text().size() >= 3 && !box->hasSelectedText())) {
        // The number as it would stand after typing (a selection replaced,
        // the digit at the caret), so a box never holds more than 255.
        QString after = box->text();
        if (box->hasSelectedText())
            after.replace(box->selectionStart(), box->selectedText().size(), c);
        else
            after.insert(caret, c);
        // With "25" in the box, a 5 gives 255 and passes, while a 6 gives 256 and is swallowed.
        return after.toInt() >= 256;
    }
    // The box is full and the caret stands inside the number: the digit is dropped.
    if (caret < 3)
        return true;
    // The caret stands behind three digits, so the digit goes to the end of the next box: after
    // "192", a 1 starts the second number. If it does not fit there, the focus still moves.
    if (i < 3) {
        QLineEdit* next = boxes_[i + 1];
        next->setFocus();
        const QString after = next->text() + c;
        if (next->text().size() < 3 && after.toInt() < 256) {
            next->setText(after);
            next->setCursorPosition(static_cast<int>(after.size()));
        }
    }
    return true;
}

bool IPTxt::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    int i = 0;
    while (i < 4 && boxes_[i] != watched)
        ++i;
    // The event comes from a watched object that is not one of the four boxes.
    if (i == 4)
        return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QLineEdit* box = boxes_[i];
    if (key->key() == Qt::Key_Left && box->cursorPosition() == 0 && i > 0) {
        boxes_[i - 1]->setFocus();
        return true;
    }
    if (key->key() == Qt::Key_Right && box->cursorPosition() == 2 && i < 3) {
        boxes_[i + 1]->setFocus();
        return true;
    }
    // Removing digits cannot push a number over 255, so the box handles these keys itself.
    if (key->key() == Qt::Key_Backspace || key->key() == Qt::Key_Delete)
        return false;
    const QString text = key->text();
    if (text.isEmpty())
        return false; // arrows, Delete, Home, End: the box's own
    if (text.size() != 1 || text.at(0).category() == QChar::Other_Control)
        return true; // shortcuts that would paste or cut
    return typed(i, text);
}

} // namespace mrv::kestrani
