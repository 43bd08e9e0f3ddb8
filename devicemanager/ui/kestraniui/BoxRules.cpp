#include "kestraniui/BoxRules.h"

#include "records/Convert.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTimer>

#include <cmath>

namespace mrv::kestrani {

namespace {

class Selector : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::FocusIn)
            return false;
        auto* box = static_cast<QLineEdit*>(watched);
        // At once, so keys already on their way replace the text; after a
        // click also once the click has placed the caret.
        box->selectAll();
        if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason)
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
        return false;
    }
};

} // namespace

void SelectAllOnFocus(QLineEdit* box) { box->installEventFilter(new Selector(box)); }

void LimitLength(QPlainTextEdit* box, int limit)
{
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box, limit] {
        const QString text = box->toPlainText();
        if (text.size() <= limit)
            return;
        QSignalBlocker block(box);
        box->setPlainText(text.left(limit));
        box->moveCursor(QTextCursor::End);
    });
}

bool ReadsAsNumber(const QString& text)
{
    const QVariant value(text);
    return mrv::brennix::IsNumeric(value) && std::isfinite(mrv::brennix::CDbl(value));
}

} // namespace mrv::kestrani
