#include "kestraniui/Pages.h"

#include "kestraniui/mdl_main.h"

#include "kestrani/RtfText.h"

#include "Falloway/CCamQuery.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/StartKit.h"

#include <QApplication>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace mrv::kestrani {

// ---- Assistant -----------------------------------------------------------

FrmAssist0::FrmAssist0(QWidget* parent) : Page(parent), txt_(new QTextEdit(this))
{
    setObjectName(QStringLiteral("FrmAssist0"));
    setAutoFillBackground(true);
    txt_->setObjectName(QStringLiteral("Txt"));
    txt_->setFrameShape(QFrame::NoFrame);
}

void FrmAssist0::XLoadAssist(int index)
{
    index_ = index;
    static const char* const kNames[] = {"as0", "as1", "as2", "as3", "as4"};
    if (index < 0 || index > 4)
        return;
    QFile file(mrv::windows::StartKit::ProgramFolder() + QLatin1Char('/') + QLatin1String(kNames[index])
               + mdl_main::LanguageCode() + QStringLiteral(".rtf"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.read(4 * 1024 * 1024);
    const QString html = RtfToHtml(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!html.isEmpty())
        txt_->setHtml(html);
}

void FrmAssist0::resizeEvent(QResizeEvent*) { txt_->setGeometry(0, 0, width(), height()); }

// ---- General settings ------------------------------------------------------

namespace {

QLineEdit* addBox(QGridLayout* grid, int row, const QString& caption, const char* name, QWidget* parent)
{
    auto* label = new QLabel(caption, parent);
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    label->setBuddy(box);
    grid->addWidget(label, row, 0);
    grid->addWidget(box, row, 1);
    return box;
}

} // namespace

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

// ---- Input events ----------------------------------------------------------

FrmSensors::FrmSensors(AlarmAppModel& model, QWidget* parent) : Page(parent)
{
    setObjectName(QStringLiteral("FrmSensors"));
    auto* layout = new QVBoxLayout(this);
    auto* list = new QTreeWidget(this);
    list->setObjectName(QStringLiteral("LstEvents"));
    list->setHeaderLabels({QStringLiteral("119"), QStringLiteral("102")});
    list->setRootIsDecorated(false);
    for (int s = 0; s < kSensorCount; ++s) {
        const Sensor& sensor = model.sensor(s);
        for (int p = 0; p < sensor.ActionCount; ++p) {
            if (sensor.Actions[static_cast<std::size_t>(p)].Removed)
                continue;
            auto* item = new QTreeWidgetItem(list);
            item->setText(0, QString::number(s));
            item->setText(1, QString::fromStdString(sensor.Actions[static_cast<std::size_t>(p)].Description));
        }
    }
    layout->addWidget(list);
    mrv::lang::mdl_ml::TranslateForm(this);
}

// ---- Connect and transfer ----------------------------------------------------

FrmConnect::FrmConnect(AlarmAppModel& model, mrv::falloway::CCamQuery& query, const DeviceEndpoint& device,
                       QWidget* toolbar, const QString& title, QWidget* parent)
    : Page(parent), model_(model), query_(query), device_(device), toolbar_(toolbar), title_(title)
{
    setObjectName(QStringLiteral("FrmConnect"));
    auto* top = new QVBoxLayout(this);
    auto* frame = new QGroupBox(QStringLiteral("Net-ZEMB"), this);
    frame->setObjectName(QStringLiteral("Frame2"));
    auto* grid = new QGridLayout(frame);
    QLineEdit* ip = addBox(grid, 0, QStringLiteral("105:"), "IPTxt1", frame);
    QLineEdit* port = addBox(grid, 1, QStringLiteral("106:"), "TxtPort", frame);
    QLineEdit* user = addBox(grid, 2, QStringLiteral("107:"), "TxtUsr", frame);
    QLineEdit* password = addBox(grid, 3, QStringLiteral("108:"), "TxtPwd", frame);
    for (QLineEdit* b : {ip, port, user, password})
        b->setReadOnly(true);
    port->setAlignment(Qt::AlignCenter);
    port->setMaxLength(5);
    port->setText(QStringLiteral("80"));
    password->setEchoMode(QLineEdit::Password);
    add_ = new QPushButton(QStringLiteral("305"), frame);
    add_->setObjectName(QStringLiteral("CmdAdd"));
    grid->addWidget(add_, 4, 1, Qt::AlignRight);
    top->addWidget(frame);
    auto* running = new QGroupBox(QStringLiteral("137"), this);
    running->setObjectName(QStringLiteral("Frame3"));
    auto* runLayout = new QVBoxLayout(running);
    log_ = new QTextEdit(running);
    log_->setObjectName(QStringLiteral("TxtMsg"));
    log_->setReadOnly(true);
    runLayout->addWidget(log_);
    top->addWidget(running, 1);

    if (!device_.address.isEmpty()) {
        ip->setText(device_.address);
        port->setText(QString::number(device_.port));
        user->setText(device_.user);
        password->setText(device_.password);
    }
    connect(add_, &QPushButton::clicked, this, &FrmConnect::CmdAdd_Click);
    mrv::lang::mdl_ml::TranslateForm(this);
}

QLineEdit* FrmConnect::box(const char* name) const { return findChild<QLineEdit*>(QLatin1String(name)); }

void FrmConnect::AddLogLine(const QString& text)
{
    log_->moveCursor(QTextCursor::End);
    log_->insertPlainText(text + QStringLiteral("\n"));
    log_->moveCursor(QTextCursor::End);
}

void FrmConnect::CmdAdd_Click()
{
    if (busy_ || box("IPTxt1")->text() == QLatin1String("0.0.0.0"))
        return;
    if (model_.general().PIN != model_.general().PINConfirm) {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, title_, QStringLiteral("Los PIN no coinciden"),
                                        QMessageBox::Ok);
        return;
    }
    log_->clear();
    busy_ = true;
    setCursor(Qt::WaitCursor);
    if (toolbar_)
        toolbar_->setEnabled(false);
    AlarmAppUploader uploader(query_, [this](const QString& line) {
        AddLogLine(line);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    uploader.setRelayPauseMs(relayPauseMs_);
    DeviceEndpoint device = device_;
    bool portOk = false;
    const int port = box("TxtPort")->text().trimmed().toInt(&portOk);
    device.port = portOk ? port : 0;
    uploader.Run(model_, device);
    unsetCursor();
    if (toolbar_)
        toolbar_->setEnabled(true);
    busy_ = false;
}

} // namespace mrv::kestrani
