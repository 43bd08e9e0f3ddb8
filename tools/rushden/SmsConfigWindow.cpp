#include "SmsConfigWindow.h"

#include "SmsSettings.h"

#include "mrvlogin/MessageBoxes.h"
#include "mrv/platform/ServiceControl.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

namespace mrv::messaging {
namespace {

constexpr int kTwipsPerPixel = 15;

// Entry text and the letter that stands for it in SMScomsettings.
const QList<QPair<QString, QString>> kParity = {
    {"Even", "E"}, {"Odd", "O"}, {"None", "N"}, {"Mark", "M"}, {"Space", "S"}};
const QList<QPair<QString, QString>> kFlow = {{"Xon / Xoff", "S"}, {"Hardware", "H"}, {"None", "N"}};

QComboBox* makeList(QWidget* parent, const char* name, const QStringList& entries, bool enabled)
{
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->addItems(entries);
    list->setCurrentIndex(-1);
    list->setEnabled(enabled);
    return list;
}

QStringList textsOf(const QList<QPair<QString, QString>>& pairs)
{
    QStringList out;
    for (const auto& p : pairs)
        out << p.first;
    return out;
}

void selectLetter(QComboBox* list, const QList<QPair<QString, QString>>& pairs, const QString& letter)
{
    for (const auto& p : pairs)
        if (p.second == letter.toUpper())
            return list->setCurrentIndex(list->findText(p.first));
}

// A whole number of the box in [lo, hi], or the default for an empty box.
bool boxNumber(const QLineEdit* box, const QString& def, long lo, long hi, QString& out)
{
    out = box->text().trimmed().isEmpty() ? def : box->text().trimmed();
    bool ok = false;
    const long value = out.toLong(&ok);
    return ok && value >= lo && value <= hi;
}

} // namespace

SmsConfigWindow::SmsConfigWindow(SmsSettings& settings, std::string serviceName, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , settings_(settings)
    , serviceName_(std::move(serviceName))
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QStringLiteral("SMS Service Config"));
    setFixedSize(6885 / kTwipsPerPixel, 5175 / kTwipsPerPixel);

    auto* title = new QLabel(QStringLiteral("SMS Service Configuration Tool"), this);
    title->setAlignment(Qt::AlignCenter);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);

    auto* fraGeneral = new QGroupBox(QStringLiteral("SMS Configuration"), this);
    auto* general = new QFormLayout(fraGeneral);
    const auto box = [&](const char* name, const char* label) {
        auto* edit = new QLineEdit(fraGeneral);
        edit->setObjectName(QString::fromLatin1(name));
        general->addRow(QString::fromLatin1(label), edit);
        connect(edit, &QLineEdit::textChanged, this, [this] { m_SvcChanged = true; });
        return edit;
    };
    txtpin = box("txtpin", "SIM Card PIN:");
    txtpin->setEchoMode(QLineEdit::Password);
    txtsvcport = box("txtsvcport", "Service Port:");
    txttimeout = box("txttimeout", "Timeout (seconds):");
    txtattempts = box("txtattempts", "Max Retry Attempts:");
    for (QLineEdit* numeric : {txtsvcport, txttimeout, txtattempts})
        numeric->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), numeric));

    auto* fraCOMPort = new QGroupBox(QStringLiteral("COM Port"), this);
    auto* com = new QFormLayout(fraCOMPort);
    QStringList ports;
    for (int i = 1; i <= 16; ++i)
        ports << QStringLiteral("COM%1").arg(i);
    cboCOMPort = makeList(fraCOMPort, "cboCOMPort", ports, true);
    cboBPS = makeList(fraCOMPort, "cboBPS",
                      {"110", "300", "1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200", "230400",
                       "460800", "921600"},
                      false);
    cboDataBits = makeList(fraCOMPort, "cboDataBits", {"5", "6", "7", "8"}, false);
    cboParity = makeList(fraCOMPort, "cboParity", textsOf(kParity), false);
    cboStopBits = makeList(fraCOMPort, "cboStopBits", {"1", "1.5", "2"}, false);
    cboFlowControl = makeList(fraCOMPort, "cboFlowControl", textsOf(kFlow), false);
    com->addRow(QStringLiteral("COMPort:"), cboCOMPort);
    com->addRow(QStringLiteral("Bits per second:"), cboBPS);
    com->addRow(QStringLiteral("Data bits:"), cboDataBits);
    com->addRow(QStringLiteral("Parity:"), cboParity);
    com->addRow(QStringLiteral("Stop bits:"), cboStopBits);
    com->addRow(QStringLiteral("Flow control:"), cboFlowControl);
    for (QComboBox* list : {cboCOMPort, cboBPS, cboDataBits, cboParity, cboStopBits, cboFlowControl})
        connect(list, &QComboBox::activated, this, [this] { m_ComChanged = true; });

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    connect(cmdOK, &QPushButton::clicked, this, &SmsConfigWindow::onOk);

    auto* left = new QVBoxLayout;
    left->addWidget(title);
    left->addWidget(fraGeneral);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(fraCOMPort);
    right->addStretch();
    right->addWidget(cmdOK, 0, Qt::AlignRight);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);

    LoadComSettings();
    LoadServiceSettings();
}

void SmsConfigWindow::LoadComSettings()
{
    cboCOMPort->setCurrentIndex(
        cboCOMPort->findText(QStringLiteral("COM") + settings_.GetPrmDef(QStringLiteral("SMScomport"), QStringLiteral("1"))));
    const QStringList fields =
        settings_.GetPrmDef(QStringLiteral("SMScomsettings"), QStringLiteral("9600,N,8,1,H")).split(QLatin1Char(','));
    if (fields.size() > 0)
        cboBPS->setCurrentIndex(cboBPS->findText(fields[0]));
    if (fields.size() > 1)
        selectLetter(cboParity, kParity, fields[1]);
    if (fields.size() > 2)
        cboDataBits->setCurrentIndex(cboDataBits->findText(fields[2]));
    if (fields.size() > 3)
        cboStopBits->setCurrentIndex(cboStopBits->findText(fields[3]));
    if (fields.size() > 4)
        selectLetter(cboFlowControl, kFlow, fields[4]);
    m_ComChanged = false;
}

void SmsConfigWindow::LoadServiceSettings()
{
    txtsvcport->setText(settings_.GetPrmDef(QStringLiteral("SMSlistenport"), QStringLiteral("558")));
    txttimeout->setText(settings_.GetPrmDef(QStringLiteral("SMStimeout"), QStringLiteral("60")));
    txtattempts->setText(settings_.GetPrmDef(QStringLiteral("SMSattempts"), QStringLiteral("10")));
    txtpin->setText(settings_.GetPrmDef(QStringLiteral("SMSpin"), QString()));
    m_SvcChanged = false;
}

bool SmsConfigWindow::SaveComSettings(QString* error)
{
    const auto letter = [](QComboBox* list, const QList<QPair<QString, QString>>& pairs) {
        for (const auto& p : pairs)
            if (p.first == list->currentText())
                return p.second;
        return QString();
    };
    const QString parity = letter(cboParity, kParity);
    const QString flow = letter(cboFlowControl, kFlow);
    // The service needs all five fields, the flow letter last: a list left
    // without a choice would make it read the wrong line settings.
    if (cboCOMPort->currentIndex() < 0 || cboBPS->currentIndex() < 0 || parity.isEmpty()
        || cboDataBits->currentIndex() < 0 || cboStopBits->currentIndex() < 0 || flow.isEmpty()) {
        *error = QStringLiteral("The stored line settings are incomplete; the COM port settings were not saved.");
        return false;
    }
    const QString line = cboBPS->currentText() + QLatin1Char(',') + parity + QLatin1Char(',') + cboDataBits->currentText()
                         + QLatin1Char(',') + cboStopBits->currentText() + QLatin1Char(',') + flow;
    return settings_.SetPrm(QStringLiteral("SMScomport"), cboCOMPort->currentText().mid(3), error)
           && settings_.SetPrm(QStringLiteral("SMScomsettings"), line, error);
}

bool SmsConfigWindow::SaveServiceSettings(QString* error)
{
    QString port, timeout, attempts;
    if (!boxNumber(txtsvcport, QStringLiteral("558"), 1, 65535, port)) {
        *error = QStringLiteral("Service Port must be a number from 1 to 65535.");
        return false;
    }
    if (!boxNumber(txttimeout, QStringLiteral("60"), 0, 86400, timeout)) {
        *error = QStringLiteral("Timeout must be a number of seconds from 0 to 86400.");
        return false;
    }
    if (!boxNumber(txtattempts, QStringLiteral("10"), 1, 32767, attempts)) {
        *error = QStringLiteral("Max Retry Attempts must be a number from 1 to 32767.");
        return false;
    }
    return settings_.SetPrm(QStringLiteral("SMSlistenport"), port, error)
           && settings_.SetPrm(QStringLiteral("SMStimeout"), timeout, error)
           && settings_.SetPrm(QStringLiteral("SMSattempts"), attempts, error)
           && settings_.SetPrm(QStringLiteral("SMSpin"), txtpin->text(), error);
}

void SmsConfigWindow::onOk()
{
    QString error;
    if ((m_ComChanged && !SaveComSettings(&error)) || (m_SvcChanged && !SaveServiceSettings(&error))) {
        mrv::login::MsgError(this, windowTitle(), error + QStringLiteral("\nCorrect the value and press OK again."));
        return;
    }
    if (m_ComChanged || m_SvcChanged)
        RestartService();
    close();
}

void SmsConfigWindow::RestartService()
{
    using mrv::platform::ServiceControl;
    switch (ServiceControl::query(serviceName_)) {
    case ServiceControl::State::Running:
        ServiceControl::restart(serviceName_);
        break;
    case ServiceControl::State::Stopped:
        ServiceControl::start(serviceName_);
        break;
    default:
        break; // not installed: nothing to restart
    }
}

} // namespace mrv::messaging
