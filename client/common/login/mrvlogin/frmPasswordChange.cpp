/*
 * Takes a new password twice and stores it for the user given by setUsr, which must be called
 * before the dialog is shown. OK and Enter both lead to cmdOK_Click, which compares the entries,
 * checks the rules, stores the password and then updates the current user. A refusal at one of
 * these steps shows a box and leaves the dialog open for another try. cancel_ starts true and
 * turns false only after the last step.
 */
#include "mrvlogin/frmPasswordChange.h"

#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "security/LoginPassword.h"
#include "security/ModUserPro.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace mrv::login {

using mrv::lang::mdl_ml::GetText;

frmPasswordChange::frmPasswordChange(mrv::brennix::C_DBConnection& connection, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , connection_(connection)
{
    setObjectName(QStringLiteral("frmPasswordChange"));
    setModal(true);
    lblMsg = new QLabel(this);
    lblMsg->setObjectName(QStringLiteral("lblMsg"));
    lblMsg->setWordWrap(true);
    TxtPwd1 = new QLineEdit(this);
    TxtPwd1->setObjectName(QStringLiteral("TxtPwd1"));
    TxtPwd1->setEchoMode(QLineEdit::Password);
    TxtPwd2 = new QLineEdit(this);
    TxtPwd2->setObjectName(QStringLiteral("TxtPwd2"));
    TxtPwd2->setEchoMode(QLineEdit::Password);
    cmdOK = new QPushButton(QStringLiteral("301"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdCancel = new QPushButton(QStringLiteral("794"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));

    auto* fields = new QFormLayout;
    fields->addRow(new QLabel(QStringLiteral("105:"), this), TxtPwd1);
    fields->addRow(new QLabel(QStringLiteral("105:"), this), TxtPwd2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblMsg);
    layout->addLayout(fields);
    layout->addLayout(buttons);

    connect(cmdOK, &QPushButton::clicked, this, [this] { cmdOK_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] {
        cancel_ = true;
        hide();
    });
    mrv::lang::mdl_ml::TranslateForm(this);
}

void frmPasswordChange::setMsg(const QString& text) { lblMsg->setText(text); }

void frmPasswordChange::setUsr(const QString& user) { usr_ = user; }

void frmPasswordChange::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        cancel_ = true;
        hide();
        return;
    }
    // Enter submits from here rather than through a default button of QDialog.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        cmdOK_Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void frmPasswordChange::cmdOK_Click()
{
    const QString password = TxtPwd1->text();
    // Compared first, so that two different entries never reach the database.
    if (password != TxtPwd2->text()) {
        messageBoxes().show(this, QMessageBox::Warning, GetText(904), GetText(1021), QMessageBox::Ok);
        return;
    }
    const std::int16_t rule = mrv::brennix::ModUserPro::CheckPassword(connection_, usr_, password, 1);
    // -2 is a password that breaks the rules (text 5279), -3 one the user had before (text 5280).
    if (rule == -3 || rule == -2) {
        messageBoxes().show(this, QMessageBox::Warning, GetText(904), GetText(rule == -3 ? 5280 : 5279),
                            QMessageBox::Ok);
        return;
    }
    QString error;
    // The order matters: with any other nonzero rule, SetPassword is not called and error stays
    // empty, which selects the fallback text.
    if (rule != 0 || mrv::brennix::LoginPassword::SetPassword(connection_, usr_, password, &error) != 0) {
        MsgError(this, GetText(904), error.isEmpty() ? QStringLiteral("The password could not be checked.") : error);
        return;
    }
    // Comes after the password is stored, so a failed change leaves the old one current. The
    // rights are passed through unchanged.
    SetCurrentUser(usr_, password, g_UserPrivs);
    cancel_ = false;
    hide();
}

} // namespace mrv::login
