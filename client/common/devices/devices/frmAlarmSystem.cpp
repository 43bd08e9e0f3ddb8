#include "devices/frmAlarmSystem.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/LoginHandOff.h"
#include "mrvlogin/UserState.h"
#include "mrvwindows/StartKit.h"

#include "camera/C_DBCam.h"
#include "camera/C_DBIODevice.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QVBoxLayout>

namespace mrv::client {

using mrv::lang::mdl_ml::GetTextOrEnglish;

frmAlarmSystem::frmAlarmSystem(QWidget* parent) : PropertyPage(parent)
{
    setObjectName(QStringLiteral("frmAlarmSystem"));
    programFile = [](const QString& name) { return mrv::windows::StartKit::ProgramFile(name); };
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto* layout = new QVBoxLayout(this);
    lblAlarms = new QLabel(GetTextOrEnglish(2012), this);
    lblAlarms->setObjectName(QStringLiteral("lblAlarms"));
    lblAlarms->setWordWrap(true);
    QFont font = lblAlarms->font();
    font.setPointSizeF(9.75);
    lblAlarms->setFont(font);
    layout->addWidget(lblAlarms, 1);
    auto* row = new QHBoxLayout;
    row->addStretch();
    Command1 = new QPushButton(GetTextOrEnglish(181), this);
    Command1->setObjectName(QStringLiteral("Command1"));
    row->addWidget(Command1);
    layout->addLayout(row);
    connect(Command1, &QPushButton::clicked, this, [this] { Start(); });
}

frmAlarmSystem::~frmAlarmSystem()
{
    // The program is asked to quit and left to end by itself; its object
    // goes when it has.
    if (started_ && started_->state() != QProcess::NotRunning) {
        QProcess* process = started_;
        process->setParent(nullptr);
        QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
        process->terminate();
    }
}

void frmAlarmSystem::bindCam(mrv::brennix::C_DBCam& record)
{
    camera_ = true;
    code_ = record.DbCamId;
    name_ = record.Nm;
    // Nothing to configure before the object is stored.
    Command1->setEnabled(code_ >= 0);
}

void frmAlarmSystem::bindDev(mrv::brennix::C_DBIODevice& record)
{
    camera_ = false;
    code_ = record.DbDevID;
    name_ = record.Nm;
    Command1->setEnabled(code_ >= 0);
}

void frmAlarmSystem::Start()
{
    if (code_ < 0)
        return;
    if (started_) {
        if (started_->state() != QProcess::NotRunning)
            return; // still running: a second click does nothing
        started_->deleteLater();
        started_ = nullptr;
    }
    const QString program = programFile(camera_ ? QStringLiteral("zud") : QStringLiteral("kestrani"));
    QString items = (camera_ ? QStringLiteral("CAMID#") : QStringLiteral("DEVID#")) + QString::number(code_);
    QStringList passwords;
    if (mrv::login::g_UsersOn) {
        items = mrv::login::LoginHandOff::LoginItem(mrv::login::g_UserName) + QLatin1Char('$') + items;
        passwords << mrv::login::g_UserPassword;
    }
    auto* process = new QProcess(this);
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    if (mrv::login::LoginHandOff::Start(*process, program, {items}, passwords))
        started_ = process;
    else
        delete process; // the next click tries again
    if (camera_)
        editLog().write(5064, {QStringLiteral("ZudManager"), GetTextOrEnglish(144), name_});
    else
        editLog().write(5064, {QStringLiteral("Kestrani"), QStringLiteral("Net-ZEMB"), name_});
}

} // namespace mrv::client
