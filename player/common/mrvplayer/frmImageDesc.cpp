/*
 * Builds the dialog in code and answers its button with accept(), while an event filter on the
 * text box selects the old text whenever the focus enters it.
 */
#include "mrvplayer/frmImageDesc.h"

#include "mrvlang/mdl_ml.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace mrv::player {

using mrv::lang::mdl_ml::GetTextOrEnglish;

frmImageDesc::frmImageDesc(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmImageDesc"));
    setWindowTitle(GetTextOrEnglish(115));
    txtComments = new QPlainTextEdit(this);
    txtComments->setObjectName(QStringLiteral("txtComments"));
    txtComments->installEventFilter(this);
    cmdNext = new QPushButton(GetTextOrEnglish(186), this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    // A button in a QDialog is auto-default unless told otherwise, and Enter could then press it.
    cmdNext->setDefault(false);
    cmdNext->setAutoDefault(false);
    connect(cmdNext, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(txtComments);
    layout->addWidget(cmdNext, 0, Qt::AlignRight);
    setFixedSize(360, 200);
}

QString frmImageDesc::text() const
{
    return txtComments->toPlainText();
}

// The zero timer puts the selection after the event in progress; a mouse click that brings the
// focus would otherwise clear it again by placing the cursor.
bool frmImageDesc::eventFilter(QObject* watched, QEvent* event)
{
    // Selected whole on entry, so that typing replaces what was there.
    if (watched == txtComments && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txtComments, [box = txtComments] { box->selectAll(); });
    return QDialog::eventFilter(watched, event);
}

} // namespace mrv::player
