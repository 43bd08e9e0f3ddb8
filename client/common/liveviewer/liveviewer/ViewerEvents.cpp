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
    // The login and the address are cleared while the joystick is stopped, so it does not run with
    // half of its old target.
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

// Takes the joystick for this viewer. The right is tested once a camera is shown; before that the
// capture goes through. With dontChangeButton the button and picJoy_ stay as they are, and without
// a joystick control these two are all that changes.
void frmCamViewerb::CaptureJoystick(bool dontChangeButton)
{
    // Steering needs the PTZ right on the camera shown.
    if (shown_ && !HasRight(kRightPtz))
        return;
    if (joystick_) {
        // The old connections go first: capturing twice would otherwise connect the same signals
        // twice.
        disconnect(joystick_, nullptr, this, nullptr);
        connectJoystickToPtz();
        joystick_->DeActivate();
        if (m_Cam && m_Cam->PTZ()) {
            for (int axis = 0; axis < 3; ++axis)
                joystick_->MapAxis(axis, axis);
        } else {
            // A camera without PTZ clears the target, so that the joystick does not go on steering
            // the camera it had before.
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
    // disconnect() returns true if there was a connection to break. A viewer that has none
    // therefore leaves the joystick running for the viewer that has it.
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
    // The button decides, not holdsJoystick_, so the toggle follows what the operator sees.
    if (joystickButtonPressed())
        ReleaseJoystick(false);
    else
        CaptureJoystick(false);
}

// ---------------------------------------------------------------------------
// Events of the camera control.

void frmCamViewerb::OnNewImage()
{
    stream_.countPicture();
    if (m_Zoom)
        RefreshZoomWindow();
    // Handed over as a function, so that the frame is fetched and copied when lookForHeader() asks
    // for it and not for every picture.
    const auto currentFrame = [this]() -> std::optional<QByteArray> {
        QVariant frame;
        long size = 0;
        if (CIMG->GetCurrentImage(0, &frame, &size) != mrv::camctrl::S_OK_ || size <= 0)
            return std::nullopt;
        return frame.toByteArray();
    };
    // Finding the header makes the stream recordable, but the key still needs the record right and
    // stays off while a recording runs.
    if (stream_.lookForHeader(brandKey_, currentFrame))
        setEnabled(QStringLiteral("rec"), HasRight(kRightRecord) && !m_Recording);
    if (stream_.pictureHandled())
        logCamera(5075);
}

void frmCamViewerb::RefreshZoomWindow()
{
    // When this hook is set it replaces the drawing below completely.
    if (refreshZoomWindow) {
        refreshZoomWindow(*this);
        return;
    }
    // m_Zoom can be empty here, since OnMouseMove goes by the button; the cast then gives null and
    // nothing is drawn.
    auto* zoom = qobject_cast<frmZoom*>(m_Zoom.data());
    if (zoom == nullptr || CIMG == nullptr)
        return;
    // The region around the picture pixel under the mouse.
    zoom->RefreshFrom(*CIMG, frmZoom::PicturePoint(CIMG->mapFromGlobal(QCursor::pos()), CIMG->size(),
                                                   stream_.receivedSize()));
}

// Type 0 carries the picture size as text. takeSize() comes before the test of m_Cam, so stream_
// receives the size even without a camera, with a null pointer in its place.
void frmCamViewerb::OnInfo(short infoType, const QVariant& info)
{
    if (infoType != 0 || !stream_.takeSize(info.toString(), m_Cam.get(), tvStandard()) || !m_Cam)
        return;
    // A cell keeps its size; the picture its proportions inside it.
    if (AlarmCamViewer) {
        Form_Resize();
        return;
    }
    // Only a window still at the size of the configured resolution is fitted:
    // a size the operator chose stays.
    const QStringList configured = m_Cam->GetResWnd(Resolution, tvStandard()).split(QLatin1Char('x'), Qt::KeepEmptyParts, Qt::CaseInsensitive);
    // With "640x480" configured, the window is fitted if CIMG is 640 wide and 480 high. A text
    // that does not split into two parts matches no size and leaves the decision to
    // atClientSizeGiven().
    if ((configured.size() == 2 && configured[0].toInt() == CIMG->width() && configured[1].toInt() == CIMG->height()) ||
        atClientSizeGiven())
        CropWnd();
}

void frmCamViewerb::OnConnectionBroken()
{
    logCamera(5076);
    stream_.connectionEnded();
    mrv::client::gbl_funcs::SetCamBackground(*CIMG, 1);
}

// Unlike a broken connection, a failed one writes no log entry and does not tell stream_ that a
// connection ended.
void frmCamViewerb::OnConnectionFailed() { mrv::client::gbl_funcs::SetCamBackground(*CIMG, 2); }

void frmCamViewerb::OnNewAudio()
{
    // The local recording takes every block through the control's audio
    // tap: this event stands for the latest block only.
}

// The coordinates are not used, because RefreshZoomWindow() reads the cursor position itself.
void frmCamViewerb::OnMouseMove(int, int, int, int)
{
    if (QAction* zoom = button(QStringLiteral("zoom")); zoom && zoom->isChecked())
        RefreshZoomWindow();
}

// The effect is written for a camera record alone; for other data the caller's value stays.
void frmCamViewerb::OLEDragOver(mrv::camctrl::CDataObj* data, int* effect)
{
    const QMimeData* mime = data ? data->wrapped() : nullptr;
    const QString format = modDragDrop::CameraFormat();
    if (mime && effect && !format.isEmpty() && mime->hasFormat(format))
        *effect = 2;
}

// Switches the stream to the dropped camera by a request to the server side of the present stream,
// built from its own MJPEG address. Each condition that fails ends the drop without a message.
void frmCamViewerb::OLEDragDrop(mrv::camctrl::CDataObj* data, int* /*effect*/)
{
    const QMimeData* mime = data ? data->wrapped() : nullptr;
    const QString format = modDragDrop::CameraFormat();
    if (!mime || format.isEmpty() || !mime->hasFormat(format) || !m_Cam || !m_DBConn)
        return;
    const QByteArray record = mime->data(format);
    // Six bytes are the four of the process id and the two of the code; the reads below rely on
    // them being there.
    if (record.size() < 6)
        return;
    // The record starts with the sender's process id (32 bits) and the
    // camera code (16 bits), little-endian.
    const auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(record.at(i))); };
    // Bytes 34 12 00 00 give 0x1234, which is 4660; the code bytes 2A 01 give 0x012A, camera 298.
    const auto pid = static_cast<std::int32_t>(byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24);
    const auto code = static_cast<std::int16_t>(byte(4) | byte(5) << 8);
    if (pid != static_cast<std::int32_t>(QCoreApplication::applicationPid()))
        return;
    // The dropped camera is shown to whoever watches this viewer: only a
    // camera the user may watch live is passed on.
    if (userName() != QLatin1String(mrv::brennix::modPrivileges::kRootUser)) {
        mrv::brennix::C_DBCam dropped;
        dropped.setDBConn(m_DBConn);
        // The right is looked up in the dropped camera's own record, since HasRight() answers for
        // the camera shown here. A record that cannot be loaded refuses the drop.
        if (dropped.LoadCamera(code) != 0)
            return;
        if (!ViewerRights::Holds(dropped, userName(), kRightLive))
            return;
    }
    const QString url = m_Cam->MJPEGConnectionString(0, 255, 25, 50, 0);
    const int q = url.indexOf(QLatin1Char('?'));
    if (q < 0)
        return;
    // The second parameter is taken over by position. From "transcoded.cgi?a=1&b=2" and camera 298
    // comes "setcamera.cgi?camera=298&b=2"; a change in the order of the parameters would pass on
    // the wrong one.
    const QStringList params = url.mid(q + 1).split(QLatin1Char('&'));
    if (params.size() < 2)
        return;
    QString base = url.left(q);
    base.replace(QLatin1String("transcoded.cgi"), QLatin1String("setcamera.cgi"));
    auto* query = new mrv::falloway::CCamQuery(this);
    query->setBrand(0);
    query->setDispatcher(CIMG->Dispatcher());
    // Connected before Execute() so that the final state is not missed. The query deletes itself
    // later, not at once, because it is still sending this signal; if the viewer goes first, it
    // takes the query along as its child.
    connect(query, &mrv::falloway::CCamQuery::OnStateChange, query, [query](short state) {
        if (state == 0)
            query->deleteLater();
    });
    query->Execute(base + QStringLiteral("?camera=%1&").arg(code) + params[1]);
}

void frmCamViewerb::CamQueryStateChange(short state)
{
    // Goes on when a query has come to rest (state 0) and a key-frame answer is still awaited from
    // a BOSCH camera.
    if (m_DBCam.Brand != QLatin1String("BOSCH") || !stream_.keyFrameCheckPending() || state != 0 || !m_Cam ||
        !iFrameGet_)
        return;
    QVariant answer;
    // The answer is handed to stream_ if it could be read, and nothing but the verdict Wrong leads
    // to a change of the camera.
    if (iFrameGet_->GetResponse(1, &answer) != 0 ||
        stream_.takeKeyFrameAnswer(answer.toByteArray()) != ViewerStreamState::KeyFrameAnswer::Wrong)
        return;
    // Changing the camera's encoder is a change of its settings.
    if (!HasRight(kRightProperties)) {
        qCInfo(lcViewer, "camera %d: I-frame distance left as it is (user %s lacks the properties right)", int(Cod),
               qPrintable(userName()));
        return;
    }
    // The encoder is counted from 0 here and from 1 in the request: coder() 0 is sent as coder=1.
    const QString url = m_Cam->ModelConectionString().replace(
        QLatin1String("/getmodel"), QStringLiteral("/setidistance?coder=%1&value=10").arg(stream_.coder() + 1));
    qCInfo(lcViewer, "camera %d: I-frame distance of encoder %d set to 10 for user %s", int(Cod), stream_.coder() + 1,
           qPrintable(userName()));
    // Kept in a member because the request goes on after this function returns; a new one replaces
    // and destroys the last. Brand and dispatcher are copied so that it takes the same way as the
    // viewer's other queries.
    iFrameSet_ = std::make_unique<mrv::falloway::CCamQuery>();
    iFrameSet_->setBrand(m_CamQuery->Brand());
    iFrameSet_->setDispatcher(m_CamQuery->Dispatcher());
    iFrameSet_->Execute(url);
}

// ---------------------------------------------------------------------------
// Activations and image processing.

void frmCamViewerb::ActClick(const QString& activation, const QString& selectedText)
{
    // Tested again at the click, as the list may have been open while the camera or the rights
    // changed.
    if (!m_Cam || !HasRight(kRightActivations) || !liveAllowed_)
        return;
    // The result is not looked at: the log entry records the operator's click, not the camera's
    // consent.
    m_CamQuery->Execute(m_Cam->ActivationConnectionString(activation));
    logCamera(5073, GetTextOrEnglish(texts_.activation) + QLatin1Char('\t') + selectedText);
}

// Without this the next press of the key would try to close a window that is gone instead of
// opening a new one.
void frmCamViewerb::ActivationsUnload() { m_Activations = nullptr; }

// Ignored while no picture has arrived or the picture is restricted; the window's setting is not
// kept for later.
void frmCamViewerb::ImageProcEqualize(double level)
{
    if (!stream_.waitingForPicture() && !restricted_)
        CIMG->Equalize(level);
}

void frmCamViewerb::ImageProcAdjustLevels(std::int16_t black, std::int16_t white, double gamma)
{
    if (!stream_.waitingForPicture() && !restricted_)
        CIMG->AdjustLevels(black, white, gamma);
}

// The closing is logged here, not in ImageProcKey(), so the key and the window's own frame share
// one entry. The key has already cleared m_ImageProc by then, and clearing it again does no harm.
void frmCamViewerb::ImageProcUnload()
{
    m_ImageProc = nullptr;
    logCamera(5081, GetTextOrEnglish(2039));
}

} // namespace mrv::client
