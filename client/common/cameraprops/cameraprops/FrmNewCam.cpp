#include "cameraprops/FrmNewCam.h"

#include "cameraprops/frmIpInstall.h"
#include "cameraprops/WizardParts.h"
#include "cameraprops/frmModelSel.h"
#include "cameraprops/CameraPropertiesWindow.h"

#include "mrvclient/CameraTables.h"
#include "mrvlogin/MessageBoxes.h"

#include "almpipe/AlmPipe.h"
#include "mrv/platform/InstallationFolder.h"
#include "camera/WriteTransaction.h"
#include "database/C_DBConnection.h"
#include "detection/CCamDetect.h"
#include "mrvlang/mdl_ml.h"

#include "CHawkridge.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHostAddress>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

namespace mrv::client {

using mrv::camctrl::CMorvaneCamCtrl;
using mrv::lang::mdl_ml::GetTextOrEnglish;

namespace {

QString Text(std::int32_t n) { return GetTextOrEnglish(n); }
QString Caption(std::int32_t n) { return GetTextOrEnglish(n) + QLatin1Char(':'); }

// The program's detector: the shared camera detection, reached directly
// (never through a relay).
class CamDetector : public NewCamDetector {
public:
    explicit CamDetector(QObject* parent)
        : NewCamDetector(parent)
    {
        detect_.Dispatcher.clear();
        connect(&detect_, &mrv::brennix::CDetectBase::DetectionCompleted, this, &NewCamDetector::DetectionCompleted);
        connect(&detect_, &mrv::brennix::CDetectBase::DetectionError, this, &NewCamDetector::DetectionError);
    }
    void Detect(const QString& ip, std::int32_t port, const QString& login, const QString& password) override
    {
        detect_.ip = ip;
        detect_.Port = port;
        detect_.Login = login;
        detect_.password = password;
        detect_.Detect();
    }
    void Cancel() override { detect_.Cancel(); }
    QString Brand() const override { return detect_.Brand(); }
    QString Model() const override { return detect_.Model(); }
    QString MAC() const override { return detect_.MAC(); }

private:
    mrv::brennix::CCamDetect detect_;
};

QLineEdit* box(QWidget* parent, int maxLength = 0, bool centred = false)
{
    auto* e = new QLineEdit(parent);
    if (maxLength > 0)
        e->setMaxLength(maxLength);
    if (centred)
        e->setAlignment(Qt::AlignCenter);
    return e;
}

} // namespace

namespace newcam {

std::optional<std::array<std::uint8_t, 8>> MacValue(const QString& mac)
{
    std::array<std::uint8_t, 8> out{};
    if (mac.isEmpty())
        return out;
    const QStringList parts = mac.split(QLatin1Char(':'));
    if (parts.size() != 6)
        return std::nullopt;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint v = parts[i].toUInt(&ok, 16);
        if (!ok || parts[i].size() != 2 || v > 0xFF)
            return std::nullopt;
        out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v);
    }
    return out;
}

std::int32_t PortOr(const QString& text, std::int32_t fallback)
{
    bool ok = false;
    const std::int32_t v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

bool IsCameraHost(const QString& text)
{
    if (text.isEmpty() || text != text.trimmed())
        return false;
    QHostAddress address;
    if (address.setAddress(text))
        return true;
    // A host name: what QUrl takes as a host and gives back unchanged, made
    // of letters, digits, hyphens and dots only.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,62})(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,62}))*\\.?$"));
    if (!name.match(text).hasMatch())
        return false;
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(text, QUrl::StrictMode);
    return url.isValid() && url.host().compare(text, Qt::CaseInsensitive) == 0;
}

NextAttempt NextAfterFailure(const QString& brand, int httpApiVersion, const QString& currentUrl, RetryMarks& marks)
{
    if ((brand == QLatin1String("SONY") || (brand == QLatin1String("CISCO") && httpApiVersion <= 2)) && !marks.mpeg4) {
        marks.mpeg4 = true;
        return NextAttempt::Mpeg4;
    }
    if (brand == QLatin1String("SIQURA") && !marks.siqura) {
        marks.siqura = true;
        return NextAttempt::H264;
    }
    if (brand == QLatin1String("HIKVISION") && !marks.hikvision) {
        marks.hikvision = true;
        return NextAttempt::H264;
    }
    if (brand == QLatin1String("INDIGOVISION") && !marks.indigovision) {
        marks.indigovision = true;
        return NextAttempt::MjpegChannel0;
    }
    const bool codecHinted = (brand == QLatin1String("CISCO") && httpApiVersion > 2) || brand == QLatin1String("QIHAN")
        || brand == QLatin1String("DAHUA") || brand == QLatin1String("ONVIF");
    if (codecHinted && currentUrl.contains(QLatin1String("forcecodec"), Qt::CaseInsensitive)) {
        if (currentUrl.contains(QLatin1String("h264"), Qt::CaseInsensitive))
            return NextAttempt::MjpegChannel1;
        if (currentUrl.contains(QLatin1String("mjpeg"), Qt::CaseInsensitive))
            return NextAttempt::Mpeg4;
    }
    return NextAttempt::None;
}

std::optional<std::uint8_t> ProvedStreamType(const RetryMarks& marks, const mrv::hawkridge::CHawkridge& model)
{
    if (marks.mpeg4)
        return 3;
    if (marks.siqura)
        return 5;
    if (model.HasMJPEG())
        return 0;
    if (model.HasMPEG2())
        return 1;
    if (model.HasMxPEG())
        return 7;
    if (model.HasMPEG4())
        return 3;
    if (model.HasH264())
        return 5;
    return std::nullopt;
}

} // namespace newcam

FrmNewCam::FrmNewCam(mrv::brennix::C_DBConnection& connection, QWidget* parent,
                     std::unique_ptr<NewCamDetector> detector)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    , db_(connection)
    , detector_(std::move(detector))
{
    setWindowTitle(Text(101));
    if (!detector_)
        detector_ = std::make_unique<CamDetector>(nullptr);
    connect(detector_.get(), &NewCamDetector::DetectionCompleted, this, &FrmNewCam::DetectionCompleted);
    connect(detector_.get(), &NewCamDetector::DetectionError, this, &FrmNewCam::DetectionError);
    chooseModel = defaultModelChooser();

    auto* outer = new QVBoxLayout(this);
    auto* body = new QHBoxLayout;
    if (QLabel* side = wizard::sidePicture(this))
        body->addWidget(side);
    stack_ = new QStackedWidget(this);
    body->addWidget(stack_, 1);
    outer->addLayout(body, 1);

    // Page 1: address, ports, login, detection, test picture and model.
    Picture1 = new QWidget(stack_);
    auto* p1 = new QGridLayout(Picture1);
    p1->addLayout(wizard::titleRow(QStringLiteral("newcam"), wizard::title(Text(101), Picture1), "Image2", Picture1), 0,
                  0, 1, 4);
    auto* explanation = new QLabel(Text(107), Picture1);
    explanation->setWordWrap(true);
    // Room for the whole explanation: a wrapped label gets only one line's
    // height from the grid otherwise.
    explanation->setMinimumHeight(explanation->fontMetrics().lineSpacing() * 3 + 4);
    p1->addWidget(explanation, 1, 0, 1, 4);
    txt_ip = box(Picture1);
    txt_port = box(Picture1, 0, true);
    txt_port->setText(QStringLiteral("80"));
    // Digits and blanks only, as typed.
    txt_port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9 ]*")), txt_port));
    txtRTSP = box(Picture1, 7, true);
    txtRTSP->setText(QStringLiteral("554"));
    txt_usr = box(Picture1, 20);
    txt_pwd = box(Picture1, 20);
    txt_pwd->setEchoMode(QLineEdit::Password);
    const std::pair<std::int32_t, QLineEdit*> fields[] = {
        {102, txt_ip}, {103, txt_port}, {940, txtRTSP}, {104, txt_usr}, {105, txt_pwd}};
    int row = 2;
    for (const auto& [text, edit] : fields) {
        p1->addWidget(new QLabel(Caption(text), Picture1), row, 0);
        p1->addWidget(edit, row, 1);
        edit->installEventFilter(this);
        ++row;
    }
    Cmd_detect = new QPushButton(Text(307), Picture1);
    p1->addWidget(Cmd_detect, row, 1);
    Command1 = new QPushButton(Text(331), Picture1);
    p1->addWidget(Command1, row + 1, 1);
    p1->addWidget(new QLabel(Text(106), Picture1), 2, 2, 1, 2);
    Pic = new QWidget(Picture1);
    Pic->setAutoFillBackground(true);
    QPalette white = Pic->palette();
    white.setColor(QPalette::Window, Qt::white);
    Pic->setPalette(white);
    Pic->setMinimumSize(176, 144);
    auto* picLayout = new QVBoxLayout(Pic);
    picLayout->setContentsMargins(0, 0, 0, 0);
    CImg = new CMorvaneCamCtrl(Pic);
    CImg->setAutoStart(1);
    CImg->setReconnect(0);
    CImg->setNetworkTimeout(30000);
    CImg->setDispatcher(QString());
    CImg->setVisible(false);
    picLayout->addWidget(CImg);
    p1->addWidget(Pic, 3, 2, 4, 2);
    imgModel = new QLabel(Picture1);
    imgModel->setFixedSize(34, 34);
    imgModel->setFrameShape(QFrame::Box);
    imgModel->setVisible(false);
    Lbl_mdl = new QLabel(Picture1);
    Lbl_mdl->setWordWrap(true);
    p1->addWidget(imgModel, 7, 2);
    p1->addWidget(Lbl_mdl, 7, 3);
    stack_->addWidget(Picture1);

    // Page 2: which channels of a device with several.
    Picture2 = new QWidget(stack_);
    auto* p2 = new QGridLayout(Picture2);
    auto* channelText = new QLabel(Text(140), Picture2);
    channelText->setWordWrap(true);
    p2->addWidget(channelText, 0, 0, 1, 2);
    Option1 = new QRadioButton(Text(141), Picture2);
    Option2 = new QRadioButton(Text(142), Picture2);
    Option2->setChecked(true);
    p2->addWidget(Option1, 1, 0, 1, 2);
    p2->addWidget(Option2, 2, 0, 1, 2);
    auto* channelLabel = new QLabel(Caption(143), Picture2);
    udcam = new QSpinBox(Picture2);
    udcam->setRange(1, 1);
    p2->addWidget(channelLabel, 3, 0);
    p2->addWidget(udcam, 3, 1);
    p2->setRowStretch(4, 1);
    stack_->addWidget(Picture2);
    auto choice = [this, channelLabel] {
        const bool one = Option1->isChecked();
        channelLabel->setEnabled(one);
        udcam->setEnabled(one);
        if (!one)
            udcam->setValue(1);
    };
    connect(Option1, &QRadioButton::toggled, this, choice);
    choice();

    const wizard::Buttons buttons = wizard::addButtons(this, outer);
    CmdBack = buttons.back;
    Cmd_next = buttons.next;
    Cmd_end = buttons.end;
    Cmd_cancel = buttons.cancel;

    connect(Cmd_detect, &QPushButton::clicked, this, &FrmNewCam::Cmd_detect_Click);
    connect(Cmd_next, &QPushButton::clicked, this, &FrmNewCam::Cmd_next_Click);
    connect(CmdBack, &QPushButton::clicked, this, &FrmNewCam::CmdBack_Click);
    connect(Cmd_end, &QPushButton::clicked, this, &FrmNewCam::Cmd_end_Click);
    connect(Command1, &QPushButton::clicked, this, [this] { frmIpInstall::ShowDialog(this); });
    connect(CImg, &CMorvaneCamCtrl::OnNewImage, this, &FrmNewCam::CImg_OnNewImage);
    connect(CImg, &CMorvaneCamCtrl::OnConnectionFailed, this, &FrmNewCam::CImg_OnConnectionFailed);
    connect(CImg, &CMorvaneCamCtrl::OnConnectionBroken, this, &FrmNewCam::CImg_OnConnectionFailed);

    record_.setDBConn(&db_);
}

CameraPropertiesWindow* FrmNewCam::properties() const { return props_; }

FrmNewCam::~FrmNewCam()
{
    if (detector_)
        detector_->Cancel();
    delete props_;
}

void FrmNewCam::warn(std::int32_t text, std::int32_t title)
{
    mrv::login::messageBoxes().show(this, QMessageBox::Warning, Text(title), Text(text), QMessageBox::Ok);
}

bool FrmNewCam::ask(std::int32_t text, const QString& title)
{
    return mrv::login::messageBoxes().show(this, QMessageBox::Question, title, Text(text),
                                           QMessageBox::Yes | QMessageBox::No)
        == QMessageBox::Yes;
}

void FrmNewCam::SetDetecting(bool on)
{
    busy_ = on;
    Cmd_detect->setText(Text(on ? 306 : 307));
    if (on)
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void FrmNewCam::Cmd_detect_Click()
{
    marks_ = {};
    if (busy_) {
        detector_->Cancel();
        SetDetecting(false);
        return;
    }
    // The address reaches requests and URLs: only an IP address or a host
    // name is taken.
    if (!newcam::IsCameraHost(txt_ip->text())) {
        warn(21401);
        txt_ip->setFocus();
        return;
    }
    SetDetecting(true);
    detector_->Detect(txt_ip->text(), newcam::PortOr(txt_port->text(), 80), txt_usr->text(), txt_pwd->text());
}

void FrmNewCam::takePageFields()
{
    record_.ip = txt_ip->text();
    record_.Port = newcam::PortOr(txt_port->text(), 80);
    record_.RTSPPort = newcam::PortOr(txtRTSP->text(), 554);
    record_.usr = txt_usr->text();
    record_.Pwd = txt_pwd->text();
    record_.PtzCtrl = false;
}

std::int16_t FrmNewCam::settleModel(const QString& brand, const QString& model)
{
    record_.Brand = brand;
    record_.setModel(model);
    record_.setIdBytes(mac_);
    record_.Nm = Text(356) + QLatin1Char(' ') + record_.Model();
    takePageFields();
    auto& properties = record_.Hawkridge();
    properties.setBrand(brand.toStdString());
    properties.setModel(model.toStdString());
    properties.LoadProperties();
    record_.stream = properties.HasMJPEG() ? 0 : 1;
    driver_ = modICCTools::NewCam(brand);
    driver_->setModel(model);
    modICCTools::SetCamFromDBCam(record_, *driver_);
    return driver_->LoadCfgFromDb();
}

void FrmNewCam::DetectionCompleted()
{
    try {
        const auto mac = newcam::MacValue(detector_->MAC());
        if (!mac)
            throw std::invalid_argument("MAC address");
        mac_ = *mac;
        settleModel(detector_->Brand(), detector_->Model());
        showModelAndTestPicture();
    } catch (const std::exception&) {
        SetDetecting(false);
        if (ask(2021, detector_->Model()))
            QTimer::singleShot(1, this, &FrmNewCam::ChooseModel);
    }
}

void FrmNewCam::DetectionError(short reason)
{
    if (reason == 2) {
        if (ask(1015, Text(902))) {
            // After the detector's handler has returned.
            QTimer::singleShot(1, this, &FrmNewCam::ChooseModel);
            return;
        }
    } else {
        warn(1017);
    }
    SetDetecting(false);
}

void FrmNewCam::showModelAndTestPicture()
{
    record_.Qu = static_cast<std::uint8_t>(driver_->GetResDef() - 1);
    record_.LoadUserPrivs();
    Lbl_mdl->setText(driver_->Model());
    const int icon = record_.Hawkridge().IconNumber();
    imgModel->setPixmap(wizard::modelPicture(icon));
    imgModel->setVisible(true);
    CImg->setBrand(modICCTools::GetCamCtrlBrand(driver_->Brand()));
    // The login goes to the control on its own, never inside the address.
    CImg->setMediaUserName(driver_->Usr());
    CImg->setMediaPassword(driver_->Pwd());
    CImg->setMediaURL(QStringLiteral("snap") + driver_->SnapShotString(0, 255, 50, 0));
}

FrmNewCam::ModelChooser& FrmNewCam::defaultModelChooser()
{
    static ModelChooser chooser = [](QWidget* owner) -> std::optional<std::pair<QString, QString>> {
        frmModelSel dialog(owner);
        dialog.exec();
        if (dialog.Model().isEmpty())
            return std::nullopt;
        return std::make_pair(dialog.Brand(), dialog.Model());
    };
    return chooser;
}

void FrmNewCam::ChooseModel()
{
    if (!chooseModel) {
        SetDetecting(false);
        return;
    }
    const auto chosen = chooseModel(this);
    if (!chosen) {
        close();
        return;
    }
    try {
        mac_ = {};
        QString brand = chosen->first;
        // A model whose brand has no driver that knows it is taken as an
        // ONVIF camera.
        while (settleModel(brand, chosen->second) != 0 && record_.Brand != QLatin1String("ONVIF"))
            brand = QStringLiteral("ONVIF");
        SetDetecting(true);
        showModelAndTestPicture();
    } catch (const std::exception&) {
        SetDetecting(false);
    }
}

void FrmNewCam::CImg_OnNewImage()
{
    CImg->setVisible(true);
    const QString model = driver_ ? driver_->Model() : QString();
    bool listed = false;
    for (const std::string& m : record_.Hawkridge().GetAvailableCameras())
        if (QString::fromStdString(m).compare(model, Qt::CaseInsensitive) == 0) {
            listed = true;
            break;
        }
    if (!listed) {
        if (!ask(2021, Text(902))) {
            SetDetecting(false);
            return;
        }
        ChooseModel();
        if (closing_)
            return;
    } else if (const auto code = newcam::ProvedStreamType(marks_, record_.Hawkridge())) {
        record_.stream = *code;
        if (auto k0 = record_.CxProfilesCll().find(QStringLiteral("k0")))
            k0->StreamType = *code;
    }
    Cmd_next->setEnabled(true);
    SetDetecting(false);
}

void FrmNewCam::CImg_OnConnectionFailed()
{
    if (!driver_)
        return;
    const int version = record_.Hawkridge().HTTPAPIVersion();
    QString next;
    switch (newcam::NextAfterFailure(driver_->Brand(), version, CImg->MediaURL(), marks_)) {
    case newcam::NextAttempt::Mpeg4:
        next = driver_->MPEG4ConnectionString(1, true, 255, 25, 50, 0);
        break;
    case newcam::NextAttempt::H264:
        next = driver_->H264ConnectionString(1, true, 255, 25, 50, 0, 0, 0);
        break;
    case newcam::NextAttempt::MjpegChannel0:
        next = driver_->MJPEGConnectionString(0, 255, 25, 50, 0);
        break;
    case newcam::NextAttempt::MjpegChannel1:
        next = driver_->MJPEGConnectionString(1, 255, 25, 50, 0);
        break;
    case newcam::NextAttempt::None:
        warn(1017);
        SetDetecting(false);
        return;
    }
    CImg->setMediaURL(QStringLiteral("snap") + next);
}

void FrmNewCam::Cmd_next_Click()
{
    wizard::nameDefaultProfiles(record_);
    if (stack_->currentWidget() == Picture1) {
        const int channels = driver_ ? driver_->num() : 1;
        if (channels > 1) {
            stack_->setCurrentWidget(Picture2);
            CmdBack->setEnabled(true);
            udcam->setRange(1, channels);
            udcam->setValue(1);
            return;
        }
        ShowCameraProperties();
        return;
    }
    if (Option1->isChecked()) {
        record_.num = static_cast<std::uint8_t>(udcam->value());
        ShowCameraProperties();
        return;
    }
    AddEveryChannel();
}

void FrmNewCam::AddEveryChannel()
{
    // One camera per channel, all from the same record, in one transaction:
    // either every channel is stored or none is, and the operator learns
    // which.
    const int channels = driver_->num();
    // The installation's recording folder, as the splash and the recording
    // page have it (not the programs' folder).
    const QString folder = QString::fromStdString((mrv::platform::InstallationFolder::root() / "Records").string());
    mrv::brennix::WriteTransaction tx(db_);
    bool ok = tx.begin();
    for (int i = 1; ok && i <= channels; ++i) {
        record_.DbCamId = -1;
        record_.num = static_cast<std::uint8_t>(i);
        record_.Nm = driver_->Model() + QLatin1Char(' ') + Text(144) + QLatin1Char(' ') + QString::number(i);
        record_.Qu = static_cast<std::uint8_t>(driver_->GetResDef() - 1);
        record_.Path = folder;
        record_.stream = record_.Hawkridge().HasMJPEG() ? 0 : 1;
        record_.comp = 50;
        ok = record_.AddCamToDb(tx, false) == 0;
    }
    ok = ok && tx.commit();
    if (!ok) {
        tx.rollback();
        record_.DbCamId = -1;
        storeFailed(tx.error().isEmpty() ? record_.lastError() : tx.error());
        return;
    }
    if (saved)
        saved();
    close();
}

void FrmNewCam::storeFailed(const QString& why)
{
    mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(),
                                    mrv::lang::mdl_ml::GetTextOrEnglish(21402).arg(why), QMessageBox::Ok);
}

void FrmNewCam::CmdBack_Click()
{
    stack_->setCurrentWidget(Picture1);
    CmdBack->setEnabled(false);
}

void FrmNewCam::ShowCameraProperties()
{
    CmdBack->hide();
    Cmd_next->hide();
    Cmd_cancel->setEnabled(false);
    Command1->hide();
    setCursor(Qt::WaitCursor);
    if (!props_) {
        props_ = new CameraPropertiesWindow(stack_);
        stack_->addWidget(props_);
    }
    props_->setCam(driver_.get());
    stack_->setCurrentWidget(props_);
    props_->setDBCam(&record_);
    unsetCursor();
    Cmd_end->setEnabled(true);
    Cmd_cancel->setEnabled(true);
}

bool FrmNewCam::ShowCamera(std::int16_t camId)
{
    existing_ = true;
    // A camera deleted meanwhile has nothing to show: editing its empty
    // record would store a camera nobody asked for.
    if (record_.LoadCamera(camId) != 0)
        return false;
    setWindowTitle(record_.Nm);
    driver_ = modICCTools::NewCam(record_.Brand.toUpper());
    driver_->setModel(record_.Model());
    driver_->LoadCfgFromDb();
    modICCTools::SetCamFromDBCam(record_, *driver_);
    Cmd_end->setText(Text(301));
    ShowCameraProperties();
    return true;
}

void FrmNewCam::Cmd_end_Click()
{
    if (!props_)
        return;
    const bool stored = record_.DbCamId >= 0;
    if (!stored && !props_->ConnectionSet() && !ask(2038, windowTitle()))
        return;
    if (props_->RefreshData() == -1)
        return;
    if (!stored) {
        // The address went into the record when the camera was detected or
        // its model chosen; what is stored must still be a host.
        if (!newcam::IsCameraHost(record_.ip)) {
            warn(21401);
            return;
        }
        if (record_.AddCamToDb(false) != 0) {
            // Nothing was written: the operator keeps the edits and may
            // mend what the database refused.
            record_.DbCamId = -1;
            storeFailed(record_.lastError());
            return;
        }
        wizard::writeUserLog(5108, {Text(144), record_.Nm});
    } else {
        if (record_.UpdateCam() != 0) {
            storeFailed(record_.lastError());
            return;
        }
        wizard::writeUserLog(5109, {Text(144), record_.Nm});
        if (g_MovDetChanged)
            SendMovDetRefresh(record_.DbCamId);
    }
    if (saved)
        saved();
    close();
}

void FrmNewCam::SendMovDetRefresh(std::int32_t camera)
{
    // Without the recording service there is nothing to refresh; a failed
    // request is not the operator's to mend, and the stored settings are
    // read at the service's next start.
    mrv::almpipe::requestMotionRefresh(camera);
}

bool FrmNewCam::eventFilter(QObject* watched, QEvent* event)
{
    // A box that gets the focus has its whole text selected, to be typed over.
    if (event->type() == QEvent::FocusIn)
        if (auto* edit = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, edit, &QLineEdit::selectAll);
    return QWidget::eventFilter(watched, event);
}

void FrmNewCam::closeEvent(QCloseEvent* event)
{
    closing_ = true;
    detector_->Cancel();
    delete props_;
    if (existing_)
        wizard::writeUserLog(5081, {Text(272), Text(144), record_.Nm});
    else
        wizard::writeUserLog(5069, {Text(101)});
    QWidget::closeEvent(event);
}

} // namespace mrv::client
