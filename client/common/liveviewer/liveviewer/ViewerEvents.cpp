// The viewer's joystick, the camera control's events (pictures, information,
// the broken or failed connection, drops, the camera query's state) and the
// calls of its activations and image-processing windows.
#include "liveviewer/frmCamViewerb.h"

#include "liveviewer/ViewerRights.h"
#include "liveviewer/ViewerStream.h"
#include "liveviewer/frmZoom.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"
#include "mrvwindows/frmSkinAux.h"

#include "mrvclient/CameraTables.h"
#include "mrvclient/gbl_funcs.h"
#include "mrvclient/modDragDrop.h"

#include "CHawkridge.h"
#include "Falloway/CCamQuery.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"
#include "database/CGlobal.h"
#include "records/UserPrivileges.h"

#include "MRVJoystickControl/MRVJoystickControl.h"

#include "mrv/platform/ComError.h"

#include <QAction>
#include <QCoreApplication>
#include <QCursor>
#include <QLabel>
#include <QLoggingCategory>
#include <QMimeData>
#include <QTimer>

Q_DECLARE_LOGGING_CATEGORY(lcViewer)

namespace mrv::client {

namespace {

using mrv::lang::mdl_ml::GetTextOrEnglish;

// Stops the joystick, forgets the camera it steered and starts it again.
void restartWithoutTarget(mrv::controls::MRVJoystickControl* joystick)
{
    joystick->DeActivate();
    joystick->Username.clear();
    joystick->Password.clear();
    joystick->PTZControlURL.clear();
    joystick->Activate();
}

} // namespace

// ---------------------------------------------------------------------------
// Joystick.

bool frmCamViewerb::picJoyVisible() const { return !picJoy_->isHidden(); }

bool frmCamViewerb::joystickButtonPressed() const
{
    QAction* a = button(QStringLiteral("joystick"));
    return a && a->isChecked();
}

void frmCamViewerb::CaptureJoystick(bool dontChangeButton)
{
    // Steering needs the PTZ right on the camera shown.
    if (shown_ && !HasRight(kRightPtz))
        return;
    if (joystick_) {
        disconnect(joystick_, nullptr, this, nullptr);
        connectJoystickToPtz();
        joystick_->DeActivate();
        if (m_Cam && m_Cam->PTZ()) {
            for (int axis = 0; axis < 3; ++axis)
                joystick_->MapAxis(axis, axis);
        } else {
            joystick_->Username.clear();
            joystick_->Password.clear();
            joystick_->PTZControlURL.clear();
        }
        joystick_->Activate();
        holdsJoystick_ = true;
    }
    if (!dontChangeButton) {
        if (QAction* a = button(QStringLiteral("joystick")))
            a->setChecked(true);
        picJoy_->show();
        picJoy_->raise();
    }
}

void frmCamViewerb::ReleaseJoystick(bool dontChangeButton)
{
    if (joystick_ && disconnect(joystick_, nullptr, this, nullptr))
        restartWithoutTarget(joystick_);
    holdsJoystick_ = false;
    if (!dontChangeButton) {
        if (QAction* a = button(QStringLiteral("joystick")))
            a->setChecked(false);
        picJoy_->hide();
    }
}

void frmCamViewerb::ToggleJoystick()
{
    if (joystickButtonPressed())
        ReleaseJoystick(false);
    else
        CaptureJoystick(false);
}

// ---------------------------------------------------------------------------
// Events of the camera control.

void frmCamViewerb::OnNewImage()
{
    ++imagesShown_;
    if (m_Zoom)
        RefreshZoomWindow();
    if (m_StreamKind != 0 && m_StreamKind != 7 && m_StreamKind != 8 && !m_HeaderDone) {
        if ((m_StreamKind == 3 || m_StreamKind == 4) && brandKey_ == QLatin1String("BOSCH"))
            m_HeaderDone = true;
        else
            CaptureCodecHeader();
        if (m_HeaderDone)
            setEnabled(QStringLiteral("rec"), HasRight(kRightRecord) && !m_Recording);
    }
    if (!m_ImageLogged) {
        logCamera(5075);
        m_ImageLogged = true;
    }
    m_WaitImage = false;
}

void frmCamViewerb::CaptureCodecHeader()
{
    QVariant frame;
    long size = 0;
    if (CIMG->GetCurrentImage(0, &frame, &size) != mrv::camctrl::S_OK_ || size <= 0)
        return;
    try {
        if (modICCTools::ExtractConfigHeader(frame.toByteArray(), codecHeader_,
                                             modICCTools::GetFrameCodec(m_StreamKind, brandKey_)) == -1)
            m_HeaderDone = true;
    } catch (const std::exception&) {
        // A frame too short to hold a header: the next one is tried.
    }
}

void frmCamViewerb::RefreshZoomWindow()
{
    if (refreshZoomWindow) {
        refreshZoomWindow(*this);
        return;
    }
    auto* zoom = qobject_cast<frmZoom*>(m_Zoom.data());
    if (zoom == nullptr || CIMG == nullptr)
        return;
    // The region around the picture pixel under the mouse.
    const QSize picture = m_ImageSizeParts.size() == 2
        ? QSize(m_ImageSizeParts[0].trimmed().toInt(), m_ImageSizeParts[1].trimmed().toInt())
        : QSize();
    zoom->RefreshFrom(*CIMG, frmZoom::PicturePoint(CIMG->mapFromGlobal(QCursor::pos()), CIMG->size(), picture));
}

void frmCamViewerb::OnInfo(short infoType, const QVariant& info)
{
    if (infoType != 0)
        return;
    // The control may name the codec before the size ("h264 640x360").
    const QString sizeText = info.toString().trimmed().section(QLatin1Char(' '), -1);
    const QStringList parts = sizeText.split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    if (parts.size() != 2)
        return;
    bool okW = false, okH = false;
    int w = parts[0].trimmed().toInt(&okW);
    int h = parts[1].trimmed().toInt(&okH);
    if (!okW || !okH)
        return;
    m_ImageSizeParts = parts;
    // Half-frame pictures are shown at full-frame proportions.
    if (2 * h < w)
        h *= 2;
    else if (2 * w < h)
        w *= 2;
    m_ImageSize = QStringLiteral("%1x%2").arg(w).arg(h);
    if (!m_Cam)
        return;
    for (int i = 0; i <= m_Cam->ResNum(); ++i) {
        if (m_Cam->GetRes(static_cast<std::uint8_t>(i), tvStandard()).compare(m_ImageSize, Qt::CaseInsensitive) == 0) {
            m_ImageSize = m_Cam->GetResWnd(static_cast<std::uint8_t>(i), tvStandard());
            break;
        }
    }
    // A cell keeps its size; the picture its proportions inside it.
    if (AlarmCamViewer) {
        Form_Resize();
        return;
    }
    // Only a window still at the size of the configured resolution is fitted:
    // a size the operator chose stays.
    const QStringList configured = m_Cam->GetResWnd(Resolution, tvStandard()).split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    if ((configured.size() == 2 && configured[0].toInt() == CIMG->width() && configured[1].toInt() == CIMG->height()) ||
        atClientSizeGiven())
        CropWnd();
}

void frmCamViewerb::OnConnectionBroken()
{
    logCamera(5076);
    m_ImageLogged = false;
    mrv::client::gbl_funcs::SetCamBackground(*CIMG, 1);
}

void frmCamViewerb::OnConnectionFailed() { mrv::client::gbl_funcs::SetCamBackground(*CIMG, 2); }

void frmCamViewerb::OnNewAudio()
{
    // The local recording takes every block through the control's audio
    // tap: this event stands for the latest block only.
}

void frmCamViewerb::OnMouseMove(int, int, int, int)
{
    if (QAction* zoom = button(QStringLiteral("zoom")); zoom && zoom->isChecked())
        RefreshZoomWindow();
}

void frmCamViewerb::OLEDragOver(mrv::camctrl::CDataObj* data, int* effect)
{
    const QMimeData* mime = data ? data->wrapped() : nullptr;
    const QString format = modDragDrop::CameraFormat();
    if (mime && effect && !format.isEmpty() && mime->hasFormat(format))
        *effect = 2;
}

void frmCamViewerb::OLEDragDrop(mrv::camctrl::CDataObj* data, int* /*effect*/)
{
    const QMimeData* mime = data ? data->wrapped() : nullptr;
    const QString format = modDragDrop::CameraFormat();
    if (!mime || format.isEmpty() || !mime->hasFormat(format) || !m_Cam || !m_DBConn)
        return;
    const QByteArray record = mime->data(format);
    if (record.size() < 6)
        return;
    // The record starts with the sender's process id (32 bits) and the
    // camera code (16 bits), little-endian.
    const auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(record.at(i))); };
    const auto pid = static_cast<std::int32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
    const auto code = static_cast<std::int16_t>(byte(4) | byte(5) << 8);
    if (pid != static_cast<std::int32_t>(QCoreApplication::applicationPid()))
        return;
    // The dropped camera is shown to whoever watches this viewer: only a
    // camera the user may watch live is passed on.
    if (userName() != QLatin1String(mrv::brennix::modPrivileges::kRootUser)) {
        mrv::brennix::C_DBCam dropped;
        dropped.setDBConn(m_DBConn);
        if (dropped.LoadCamera(code) != 0)
            return;
        if (!ViewerRights::Holds(dropped, userName(), kRightLive))
            return;
    }
    const QString url = m_Cam->MJPEGConnectionString(0, 255, 25, 50, 0);
    const int q = url.indexOf(QLatin1Char('?'));
    if (q < 0)
        return;
    const QStringList params = url.mid(q + 1).split(QLatin1Char('&'));
    if (params.size() < 2)
        return;
    QString base = url.left(q);
    base.replace(QLatin1String("transcoded.cgi"), QLatin1String("setcamera.cgi"));
    auto* query = new mrv::falloway::CCamQuery(this);
    query->setBrand(0);
    query->setDispatcher(CIMG->Dispatcher());
    connect(query, &mrv::falloway::CCamQuery::OnStateChange, query, [query](short state) {
        if (state == 0)
            query->deleteLater();
    });
    query->Execute(base + QStringLiteral("?camera=%1&").arg(code) + params[1]);
}

void frmCamViewerb::CamQueryStateChange(short state)
{
    if (m_DBCam.Brand != QLatin1String("BOSCH") || !m_IFrameCheck || state != 0 || !m_Cam || !iFrameGet_)
        return;
    QVariant answer;
    if (iFrameGet_->GetResponse(1, &answer) != 0)
        return;
    const QByteArray bytes = answer.toByteArray();
    if (bytes.size() != 4)
        return;
    m_IFrameCheck = false;
    if (bytes == QByteArray("\x00\x00\x00\x0A", 4))
        return;
    // Changing the camera's encoder is a change of its settings.
    if (!HasRight(kRightProperties)) {
        qCInfo(lcViewer, "camera %d: I-frame distance left as it is (user %s lacks the properties right)", int(Cod),
               qPrintable(userName()));
        return;
    }
    const QString url = m_Cam->ModelConectionString().replace(
        QLatin1String("/getmodel"), QStringLiteral("/setidistance?coder=%1&value=10").arg(m_Coder + 1));
    qCInfo(lcViewer, "camera %d: I-frame distance of encoder %d set to 10 for user %s", int(Cod), m_Coder + 1,
           qPrintable(userName()));
    iFrameSet_ = std::make_unique<mrv::falloway::CCamQuery>();
    iFrameSet_->setBrand(m_CamQuery->Brand());
    iFrameSet_->setDispatcher(m_CamQuery->Dispatcher());
    iFrameSet_->Execute(url);
}

// ---------------------------------------------------------------------------
// Activations and image processing.

void frmCamViewerb::ActClick(const QString& activation, const QString& selectedText)
{
    if (!m_Cam || !HasRight(kRightActivations) || !liveAllowed_)
        return;
    m_CamQuery->Execute(m_Cam->ActivationConnectionString(activation));
    logCamera(5073, GetTextOrEnglish(texts_.activation) + QLatin1Char('\t') + selectedText);
}

void frmCamViewerb::ActivationsUnload() { m_Activations = nullptr; }

void frmCamViewerb::ImageProcEqualize(double level)
{
    if (!m_WaitImage && !restricted_)
        CIMG->Equalize(level);
}

void frmCamViewerb::ImageProcAdjustLevels(std::int16_t black, std::int16_t white, double gamma)
{
    if (!m_WaitImage && !restricted_)
        CIMG->AdjustLevels(black, white, gamma);
}

void frmCamViewerb::ImageProcUnload()
{
    m_ImageProc = nullptr;
    logCamera(5081, GetTextOrEnglish(2039));
}

} // namespace mrv::client
