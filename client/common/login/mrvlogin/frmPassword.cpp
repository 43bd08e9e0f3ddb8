/*
 * Asks for a password and holds the answer until the caller reads it. Leaving the prompt hides it
 * without destroying it, so Password() and Cancelled() are read afterwards from the same object.
 * cancelled_ and the entry change together: the cancelling paths set the flag and clear the text.
 */
#include "mrvlogin/frmPassword.h"

#include "mrvlang/TranslateForm.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mrv::login {

frmPassword::frmPassword(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmPassword"));
    setModal(true);
    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setWordWrap(true);
    TxtPwd = new QLineEdit(this);
    TxtPwd->setObjectName(QStringLiteral("TxtPwd"));
    TxtPwd->setEchoMode(QLineEdit::Password);
    cmdOK = new QPushButton(QStringLiteral("301"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMsg);
    layout->addWidget(TxtPwd);
    layout->addWidget(cmdOK, 0, Qt::AlignRight);
    connect(cmdOK, &QPushButton::clicked, this, [this] {
        cancelled_ = false;
        hide();
    });
    // Runs last, because it translates the captions of widgets that must already exist.
    mrv::lang::mdl_ml::TranslateForm(this);
}

void frmPassword::setMsg(const QString& text) { lblMsg->setText(text); }

QString frmPassword::Password() const { return cancelled_ ? QString() : TxtPwd->text(); }

void frmPassword::reject()
{
    cancelled_ = true;
    TxtPwd->clear();
    QDialog::reject();
}

// Enter typed in the entry arrives here because QLineEdit passes it on to its parent. Both keys
// are handled before QDialog sees them.
void frmPassword::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cancelled_ = true;
        TxtPwd->clear();
        hide();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        cancelled_ = false;
        hide();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace mrv::login
