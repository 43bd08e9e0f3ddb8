#include "kestraniui/FrmGen.h"

#include "kestrani/DeviceTransfer.h"

#include "kestraniui/mdl_main.h"
#include "mrvlang/TranslateForm.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace mrv::kestrani {

FrmGen::FrmGen(AlarmAppModel& model, QWidget* parent) : Page(parent), model_(model)
{
    setObjectName(QStringLiteral("FrmGen"));
    auto* top = new QVBoxLayout(this);

    auto* sms = new QGroupBox(QStringLiteral("352"), this);
    auto* smsGrid = new QGridLayout(sms);
    auto* smsText = new QLabel(sms);
    smsText->setObjectName(QStringLiteral("lblSMS"));
    smsText->setWordWrap(true);
    smsGrid->addWidget(smsText, 0, 0, 1, 2);
    QLineEdit* pin = addBox(smsGrid, 1, QStringLiteral("PIN:"), "txtPIN0", sms);
    QLineEdit* confirm = addBox(smsGrid, 2, QStringLiteral("201:"), "txtPIN1", sms);
    for (QLineEdit* b : {pin, confirm}) {
        b->setMaxLength(10);
        b->setEchoMode(QLineEdit::Password);
        b->setAlignment(Qt::AlignRight);
    }
    top->addWidget(sms);

    // The device's e-mail settings are kept as read but not offered here.
    auto* mail = new QGroupBox(QStringLiteral("147"), this);
    mail->setObjectName(QStringLiteral("FrameMail"));
    auto* mailGrid = new QGridLayout(mail);
    auto* mailText = new QLabel(mail);
    mailText->setObjectName(QStringLiteral("lblMail"));
    mailGrid->addWidget(mailText, 0, 0, 1, 2);
    QLineEdit* smtp = addBox(mailGrid, 1, QStringLiteral("148:"), "txtSMTP", mail);
    QLineEdit* smtpPort = addBox(mailGrid, 2, QStringLiteral("106:"), "txtSMTPPort", mail);
    smtpPort->setMaxLength(3);
    smtpPort->setAlignment(Qt::AlignRight);
    QLineEdit* from = addBox(mailGrid, 3, QStringLiteral("149:"), "txtFromAddr", mail);
    QLineEdit* reply = addBox(mailGrid, 4, QStringLiteral("150:"), "txtReplyAddr", mail);
    mail->hide();
    top->addWidget(mail);

    auto* cid = new QGroupBox(QStringLiteral("ContactID"), this);
    auto* cidGrid = new QGridLayout(cid);
    QLineEdit* head = addBox(cidGrid, 0, QStringLiteral("343:"), "txtCIDHeader", cid);
    QLineEdit* client = addBox(cidGrid, 1, QStringLiteral("344:"), "txtClientNum", cid);
    QLineEdit* craIp = addBox(cidGrid, 2, QStringLiteral("IP CRA:"), "txtCRAIP", cid);
    QLineEdit* craPort = addBox(cidGrid, 3, QStringLiteral("345:"), "txtCRAPort", cid);
    top->addWidget(cid);
    top->addStretch();

    // Each box writes its value through the model's one edit.
    const auto bind = [this](QLineEdit* box, std::string GeneralSettings::*field) {
        connect(box, &QLineEdit::textChanged, this, [this, field](const QString& text) {
            model_.editGeneral([&](GeneralSettings& g) { g.*field = text.toStdString(); });
        });
    };
    const GeneralSettings g = model_.general();
    const std::pair<QLineEdit*, std::string GeneralSettings::*> fields[] = {
        {smtpPort, &GeneralSettings::SMTPP}, {smtp, &GeneralSettings::SMTPH},
        {from, &GeneralSettings::SNDADDR},   {reply, &GeneralSettings::RPLYADDR},
        {head, &GeneralSettings::CIDHEAD},   {client, &GeneralSettings::CLIENTNUM},
        {craIp, &GeneralSettings::CRAIP},    {craPort, &GeneralSettings::CRAPORT},
        {pin, &GeneralSettings::PIN},        {confirm, &GeneralSettings::PINConfirm}};
    // Filling the boxes stores nothing new: the values go in before the
    // boxes are bound (the model's saved state stays as it was).
    for (const auto& [box, field] : fields)
        box->setText(QString::fromStdString(g.*field));
    for (const auto& [box, field] : fields)
        bind(box, field);
    smsText->setText(Text(353));
    mailText->setText(Text(140));
    mrv::lang::mdl_ml::TranslateForm(this);
}

QLineEdit* FrmGen::box(const char* name) const { return findChild<QLineEdit*>(QLatin1String(name)); }

} // namespace mrv::kestrani
