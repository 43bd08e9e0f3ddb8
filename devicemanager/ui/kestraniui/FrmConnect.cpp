#include "kestraniui/FrmConnect.h"

#include "kestraniui/mdl_main.h"
#include "Falloway/CCamQuery.h"
#include "mrvlang/TranslateForm.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvwindows/WindowLoop.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace mrv::kestrani {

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
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, title_, Text(828),
                                        QMessageBox::Ok);
        return;
    }
    log_->clear();
    busy_ = true;
    setCursor(Qt::WaitCursor);
    if (toolbar_)
        toolbar_->setEnabled(false);
    // The device manager's close waits for the upload (it cannot be cut
    // midway without leaving the device half written).
    mrv::windows::WindowLoop loop(this);
    AlarmAppUploader uploader(query_, [this, &loop](const QString& line) {
        AddLogLine(line);
        loop.pump(QEventLoop::ExcludeUserInputEvents);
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
