#include "cameraprops/frmImageProc.h"

#include "cameraprops/WizardParts.h"

#include "imageproc/frmImageProcCV.h"
#include "liveviewer/ViewerStream.h"
#include "mrvclient/CameraTables.h"
#include "mrvclient/gbl_funcs.h"
#include "mrvlang/TranslateForm.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"
#include "camera/C_DBCam.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cstdlib>
#include <cstring>
#include <exception>

namespace mrv::client {

namespace {
constexpr std::int32_t kNetworkTimeoutMs = 10000;

// The size of the camera's pictures as decoded (the control shows them
// drawn to its own size): the bitmap read-out's header carries it.
QSize decodedSize(mrv::camctrl::CMorvaneCamCtrl& control)
{
    QVariant bitmap;
    long size = 0;
    if (control.GetCurrentImage(1, &bitmap, &size) != mrv::camctrl::S_OK_ || size < 12)
        return {};
    const QByteArray bytes = bitmap.toByteArray();
    if (bytes.size() < 12)
        return {};
    std::int32_t wh[2];
    std::memcpy(wh, bytes.constData() + 4, sizeof wh);
    return wh[0] > 0 && wh[1] != 0 ? QSize(wh[0], std::abs(wh[1])) : QSize();
}
} // namespace

frmImageProc::frmImageProc(QWidget* parent) : PropertyPage(parent)
{
    setObjectName(QStringLiteral("frmImageProc"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);

    Label1 = new QLabel(QStringLiteral("2039"), this);
    Pic = new QWidget(this);
    Pic->setMinimumSize(240, 180);
    // Around a picture of other proportions than the box the box is black.
    Pic->setAutoFillBackground(true);
    QPalette black = Pic->palette();
    black.setColor(QPalette::Window, Qt::black);
    Pic->setPalette(black);
    Pic->installEventFilter(this);
    CamImg = new mrv::camctrl::CMorvaneCamCtrl(Pic);
    Frame1 = new QFrame(this);
    Frame1->setMinimumSize(200, 180);
    auto* row = new QHBoxLayout;
    row->addWidget(Pic, 1);
    row->addWidget(Frame1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(wizard::titleRow(QStringLiteral("imageproc"), Label1, "Image1", this));
    layout->addLayout(row, 1);
    // 6705 x 4410 twips.
    resize(447, 294);

    try {
        gbl_funcs::SetCamBackground(*CamImg, 0);
        CamImg->setAutoStart(1);
        CamImg->setReconnect(1);
        CamImg->setNetworkTimeout(kNetworkTimeoutMs);
        mrv::lang::mdl_ml::TranslateForm(this);

        m_frmImageProcCV = new mrv::player::frmImageProcCV(this);
        m_frmImageProcCV->setWindowFlags(Qt::Widget);
        placeDialog();
        m_frmImageProcCV->show();
    } catch (const std::exception&) {
    }

    connect(CamImg, &mrv::camctrl::CMorvaneCamCtrl::OnNewImage, this, &frmImageProc::newImage);
    auto idle = [this] {
        gbl_funcs::SetCamBackground(*CamImg, 0);
        // The next connection may bring pictures of another size.
        pictureSize_ = QSize();
        fitPicture();
    };
    connect(CamImg, &mrv::camctrl::CMorvaneCamCtrl::OnConnectionBroken, this, idle);
    connect(CamImg, &mrv::camctrl::CMorvaneCamCtrl::OnConnectionFailed, this, idle);
    if (m_frmImageProcCV) {
        // Before the first picture the stored settings are still to come:
        // the dialog's changes wait for it.
        connect(m_frmImageProcCV, &mrv::player::frmImageProcCV::Equalize, this, [this](double level) {
            if (firstPicture_)
                CamImg->Equalize(level);
        });
        connect(m_frmImageProcCV, &mrv::player::frmImageProcCV::AdjustLevels, this,
                [this](std::int16_t black, std::int16_t white, double gamma) {
                    if (firstPicture_)
                        CamImg->AdjustLevels(black, white, gamma);
                });
        connect(m_frmImageProcCV, &mrv::player::frmImageProcCV::Unload, this, [this] {
            if (m_frmImageProcCV)
                m_frmImageProcCV->deleteLater();
            m_frmImageProcCV = nullptr;
        });
    }
}

frmImageProc::~frmImageProc() { CamImg->Stop(); }

void frmImageProc::placeDialog()
{
    if (m_frmImageProcCV)
        m_frmImageProcCV->setGeometry(Frame1->geometry().adjusted(-3, -1, 1, 1));
}

bool frmImageProc::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Pic && event->type() == QEvent::Resize)
        fitPicture();
    return PropertyPage::eventFilter(watched, event);
}

void frmImageProc::fitPicture()
{
    // The camera's picture keeps its proportions, as large as the box lets
    // it and in its middle; the idle picture fills the box.
    const QRect box = Pic->rect();
    if (!pictureSize_.isValid()) {
        CamImg->setGeometry(box);
        return;
    }
    const QSize fitted = pictureSize_.scaled(box.size(), Qt::KeepAspectRatio);
    CamImg->setGeometry(QRect(QPoint((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted));
}

void frmImageProc::resizeEvent(QResizeEvent* event)
{
    PropertyPage::resizeEvent(event);
    placeDialog();
}

void frmImageProc::bindCam(mrv::brennix::C_DBCam& record)
{
    firstPicture_ = false;
    pictureSize_ = QSize();
    fitPicture();
    quillon::C_Cam* cam = Cam();
    if (!cam) {
        // A host without a driver object: the page makes its own from the
        // record, as the viewer does.
        ownCam_ = ViewerStream::DriverFor(record);
        cam = ownCam_.get();
    }
    CamImg->setDispatcher(ViewerStream::RelayFor(record.Dispatch));
    CamImg->setMediaUserName(cam->Usr());
    CamImg->setMediaPassword(cam->Pwd());
    CamImg->setBrand(modICCTools::GetCamCtrlBrand(cam->Brand()));
    mediaType_.clear();
    mediaUrl_.clear();
    // Kinds beyond MxPEG have no preview: the dialog stays usable.
    if ((record.stream & 0x0F) <= 8) {
        const ViewerStream::Choice stream = ViewerStream::For(*cam, record, record.stream, record.Qu, false);
        mediaType_ = stream.mediaType;
        mediaUrl_ = stream.url;
    }
    if (isVisible())
        startStream();
    if (m_frmImageProcCV)
        m_frmImageProcCV->DBCam(record);
}

void frmImageProc::startStream()
{
    if (mediaUrl_.isEmpty())
        return;
    CamImg->setMediaType(mediaType_);
    CamImg->setMediaURL(mediaUrl_);
    mediaUrl_.clear();
}

void frmImageProc::showEvent(QShowEvent* event)
{
    PropertyPage::showEvent(event);
    startStream();
}

void frmImageProc::newImage()
{
    // The first picture of each connection the control shows gives the size
    // to fit.
    if (!pictureSize_.isValid()) {
        pictureSize_ = decodedSize(*CamImg);
        fitPicture();
    }
    if (firstPicture_)
        return;
    firstPicture_ = true;
    const auto* record = DBCam();
    if (!record || !record->ImageProc)
        return;
    if (record->EQUProc)
        CamImg->Equalize(record->equLevel);
    else if (record->NivelProc)
        CamImg->AdjustLevels(record->BlackPoint, record->WhitePoint, record->Gamma);
}

std::int16_t frmImageProc::collectCam(mrv::brennix::C_DBCam& record)
{
    // Closed dialog: there are no settings to take.
    if (!m_frmImageProcCV)
        return -1;
    try {
        record.ImageProc = m_frmImageProcCV->EnableProc();
        record.EQUProc = m_frmImageProcCV->EQUProc();
        record.equLevel = m_frmImageProcCV->equLevel();
        record.NivelProc = m_frmImageProcCV->NivelProc();
        record.BlackPoint = m_frmImageProcCV->BlackPoint();
        record.WhitePoint = m_frmImageProcCV->WhitePoint();
        record.Gamma = m_frmImageProcCV->Gamma();
    } catch (const std::exception&) {
        return -1;
    }
    return 0;
}

} // namespace mrv::client
