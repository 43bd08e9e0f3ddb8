#include "mrvplayer/frmImageDesc.h"

#include "mrvlang/TranslateForm.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

namespace mrv::player {

frmImageDesc::frmImageDesc(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmImageDesc"));
    setWindowTitle(QStringLiteral("115"));
    // Fixed places, in pixels: the window is not resizable.
    txtComments = new QPlainTextEdit(this);
    txtComments->setObjectName(QStringLiteral("txtComments"));
    txtComments->setGeometry(7, 8, 180, 82);
    txtComments->installEventFilter(this);
    cmdNext = new QPushButton(QStringLiteral("186"), this);
    cmdNext->setObjectName(QStringLiteral("cmdNext"));
    cmdNext->setGeometry(106, 97, 81, 28);
    // Enter in the box is a new line, not the end of the input.
    cmdNext->setDefault(false);
    cmdNext->setAutoDefault(false);
    connect(cmdNext, &QPushButton::clicked, this, &QDialog::accept);
    setFixedSize(194, 132);
    mrv::lang::mdl_ml::TranslateForm(this);
}

QString frmImageDesc::text() const
{
    return result() == QDialog::Accepted ? txtComments->toPlainText() : QString();
}

bool frmImageDesc::eventFilter(QObject* watched, QEvent* event)
{
    // Selected whole on entry, so that typing replaces what was there.
    if (watched == txtComments && event->type() == QEvent::FocusIn)
        QTimer::singleShot(0, txtComments, [box = txtComments] { box->selectAll(); });
    return QDialog::eventFilter(watched, event);
}

} // namespace mrv::player
