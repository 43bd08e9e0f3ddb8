#include "remote/frmRmtServer.h"

#include "mrvlang/TranslateForm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSpinBox>

namespace mrv::player {

frmRmtServer::frmRmtServer(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmRmtServer"));
    txtHost = new QLineEdit(this);
    txtHost->setObjectName(QStringLiteral("txtHost"));
    txtPort = new QSpinBox(this);
    txtPort->setObjectName(QStringLiteral("txtPort"));
    txtPort->setRange(1, 65535);
    txtPort->setValue(900);
    txtPassword = new QLineEdit(this);
    txtPassword->setObjectName(QStringLiteral("txtPassword"));
    txtPassword->setEchoMode(QLineEdit::Password);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("2011:"), txtHost);
    form->addRow(QStringLiteral("20014:"), txtPort);
    form->addRow(QStringLiteral("105:"), txtPassword);
    form->addRow(buttons);
    mrv::lang::mdl_ml::TranslateForm(this);
}

QString frmRmtServer::HOST() const { return result() == QDialog::Accepted ? txtHost->text().trimmed() : QString(); }
std::int32_t frmRmtServer::Port() const { return txtPort->value(); }
QString frmRmtServer::Password() const { return txtPassword->text(); }

} // namespace mrv::player
