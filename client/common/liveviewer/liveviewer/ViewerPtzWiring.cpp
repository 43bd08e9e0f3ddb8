// The viewer's PTZ side: its joystick and pads feed the PTZ inputs, and its
// "control", "resolution" and "prepos" keys open the pads and pick lists.
#include "liveviewer/frmCamViewerb.h"

#include "mrvwindows/WorkArea.h"

#include "liveviewer/ConnectionProfilePopup.h"
#include "liveviewer/ConnectionProfileSwitch.h"
#include "liveviewer/PresetPopup.h"
#include "liveviewer/PtzPadWindow.h"
#include "liveviewer/ShapedPtzPad.h"
#include "liveviewer/ViewerPtz.h"
#include "liveviewer/ViewerStream.h"

#include "mrvclient/modCamPresets.h"
#include "mrvclient/modJoystick.h"
#include "mrvlang/mdl_ml.h"

#include "Falloway/CCamQuery.h"
#include "MRVJoystickControl/MRVJoystickControl.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"
#include "database/CGlobal.h"
#include "database/PrmSettings.h"

#include <QAction>
#include <QToolBar>

namespace mrv::client {

namespace {

QString text(std::int32_t number) { return mrv::lang::mdl_ml::GetTextOrEnglish(number); }

// Closes a window of the viewer's and forgets it.
bool closeIfOpen(QPointer<QWidget>& window)
{
    if (!window)
        return false;
    QWidget* w = window;
    window = nullptr;
    w->close();
    return true;
}

// The keys' windows are known from the library's load on, so that a program
// (or a test) may put its own in their place before any viewer opens.
const bool kOpenersRegistered = [] {
    frmCamViewerb::setPopupOpener(QStringLiteral("control"), [](frmCamViewerb& v) { return v.TogglePtzPad(); });
    frmCamViewerb::setPopupOpener(QStringLiteral("resolution"), [](frmCamViewerb& v) { return v.OpenResolutionList(); });
    frmCamViewerb::setPopupOpener(QStringLiteral("prepos"), [](frmCamViewerb& v) { return v.OpenPrepositions(); });
    return true;
}();

} // namespace

void frmCamViewerb::setUpPtz()
{
    ViewerPtz::Hooks hooks;
    hooks.writeUserLog = [this](std::int32_t id, const QString& entry) {
        if (writeUserLog)
            writeUserLog(id, entry);
    };
    hooks.buttonAction = [this](std::int32_t b) {
        return m_DBConn ? modJoystick::GetButtonAction(*m_DBConn, b) : 0;
    };
    hooks.pressButton = [this](const QString& key) { runCommand(key); };
    hooks.buttonEnabled = [this](const QString& key) {
        QAction* a = button(key);
        return a && a->isEnabled();
    };
    ptz_ = new ViewerPtz(nullptr, *m_CamQuery, *m_JoyCamQuery, std::move(hooks), this);
    ptz_->setCameraKindText(texts_.camera);

}

void frmCamViewerb::connectJoystickToPtz()
{
    using mrv::controls::MRVJoystickControl;
    ptz_->flow().reset();
    connect(joystick_, &MRVJoystickControl::AxisMove, this,
            [this](std::int32_t id, std::int32_t x, std::int32_t y, std::int32_t z) { ptz_->AxisMove(id, x, y, z); });
    connect(joystick_, &MRVJoystickControl::HatMove, this,
            [this](std::int32_t id, std::int32_t pov) { ptz_->HatMove(id, pov); });
    connect(joystick_, &MRVJoystickControl::ButtonDown, this,
            [this](std::int32_t, std::int32_t b) { ptz_->ButtonDown(*joystick_, b); });
    connect(joystick_, &MRVJoystickControl::ButtonUp, this,
            [this](std::int32_t, std::int32_t b) { ptz_->ButtonUp(*joystick_, b); });
}

QWidget* frmCamViewerb::TogglePtzPad()
{
    // A second press closes the pad that is open.
    const bool padClosed = closeIfOpen(m_MotionPad);
    if (closeIfOpen(m_MotionPadB) || padClosed)
        return nullptr;
    if (!m_Cam || ptzMode_ == 0)
        return nullptr;
    m_CPTZMode = m_DBConn ? mrv::brennix::GetPrmDef(*m_DBConn, QStringLiteral("CPTZ"), QStringLiteral("0"))
                          : QStringLiteral("0");
    if (m_CPTZMode == QLatin1String("1")) {
        // Docked in the viewer's corner (the layout places it).
        auto* pad = new ShapedPtzPad(this);
        connect(pad, &ShapedPtzPad::PadMove, ptz_, &ViewerPtz::ShapedPadMove);
        connect(pad, &ShapedPtzPad::ZoomClickRel, ptz_, &ViewerPtz::ZoomClickRel);
        connect(pad, &ShapedPtzPad::Unload, ptz_, &ViewerPtz::ShapedPadClosed);
        m_MotionPadB = pad;
        pad->show();
        Form_Resize();
        if (writeUserLog)
            writeUserLog(kUlPadOpened, text(528) + QLatin1Char('\t') + text(texts_.camera) + QLatin1Char('\t') + m_DBCam.Nm);
        return pad;
    }
    // A floating tool window over the viewer's top-left corner.
    auto* pad = new PtzPadWindow(this);
    pad->writeUserLog = [this](std::int32_t id, const QString& entry) {
        if (writeUserLog)
            writeUserLog(id, entry);
    };
    pad->cameraKindText = texts_.camera;
    pad->setWindowTitle(m_DBCam.Nm);
    pad->CamNm(m_DBCam.Nm);
    pad->PTZMode(ptzMode_);
    connect(pad, &PtzPadWindow::ArrowsClick, ptz_, &ViewerPtz::ArrowsClick);
    connect(pad, &PtzPadWindow::PadMove, ptz_, &ViewerPtz::PadMove);
    connect(pad, &PtzPadWindow::ZoomClickRel, ptz_, &ViewerPtz::ZoomClickRel);
    connect(pad, &PtzPadWindow::Unload, ptz_, &ViewerPtz::PadClosed);
    m_MotionPad = pad;
    // Beside the viewer, at its top-right corner on the screen (a docked
    // viewer's frame stands in the area's coordinates), above the other
    // windows.
    pad->setWindowFlag(Qt::WindowStaysOnTopHint);
    pad->move(outerRect().topRight());
    // A viewer at the screen's right edge has its pad beside it inside the
    // screen, its frame too.
    mrv::windows::FitIntoWorkAreaOnceFramed(pad);
    pad->show();
    if (writeUserLog)
        writeUserLog(kUlPadOpened, text(5080) + QLatin1Char('\t') + text(texts_.camera) + QLatin1Char('\t') + m_DBCam.Nm);
    return pad;
}

QWidget* frmCamViewerb::OpenCxProfiles()
{
    if (closeIfOpen(m_CxProfiles))
        return nullptr;
    // The resolution list of cameras without profiles is not this window.
    if (mrv::brennix::CGlobal::version() < 40 || m_DBCam.CxProfilesCll().Count() == 0)
        return nullptr;
    auto* popup = new ConnectionProfilePopup(this);
    popup->DBCam(&m_DBCam, texts_.ownSettings);
    connect(popup, &ConnectionProfilePopup::CxProfileClick, this,
            [this, popup](std::int16_t index) { m_CxProfiles_CxProfileClick(index, popup->chosenText()); });
    m_CxProfiles = popup;
    popup->popUpAt(commands_->below(QStringLiteral("resolution")));
    return popup;
}

QWidget* frmCamViewerb::OpenPrepositions()
{
    if (closeIfOpen(m_Prepos))
        return nullptr;
    if (m_DBCam.PresetMode && !m_PresetsLoaded && m_Cam) {
        // The camera's own presets, asked once per camera shown; the window
        // waits for the camera's answer.
        QWidget::setEnabled(false);
        const struct Enable {
            QWidget* w;
            ~Enable() { w->setEnabled(true); }
        } enableAgain{this};
        modCamPresets::PresetQuery query;
        query.remoteMode = ViewerStream::RemoteMode();
        query.relayAddress = ViewerStream::RelayFor(m_DBCam.Dispatch);
        FillPositionsFromPresets(m_DBCam, modCamPresets::LoadPresets(m_DBCam, *m_Cam, query));
        m_PresetsLoaded = true;
    }
    auto* popup = new PresetPopup(this);
    popup->DBCam(&m_DBCam);
    connect(popup, &PresetPopup::PosClick, this, [this](std::int16_t index) { m_Prepos_PosClick(index); });
    m_Prepos = popup;
    popup->popUpAt(commands_->below(QStringLiteral("prepos")));
    return popup;
}

void frmCamViewerb::m_Prepos_PosClick(std::int16_t index)
{
    if (!HasRight(kRightPresets))
        return;
    ptz_->GotoPosition(m_DBCam, index, brandKey_);
}

void frmCamViewerb::m_CxProfiles_CxProfileClick(std::int16_t index, const QString& entryText)
{
    if (!m_Cam || !HasRight(kRightResolution))
        return;
    // The recording's header and frames belong to the stream it started on.
    if (isRecording())
        return;
    CxProfile = index;
    CIMG->setNetworkTimeout(10000);
    CIMG->setMediaUserName(m_Cam->Usr());
    CIMG->setMediaPassword(m_Cam->Pwd());
    CxProfileStream current;
    current.coder = stream_.coder();
    current.kind = stream_.kind();
    current.resolution = Resolution;
    const CxProfileStream stream = SwitchCxProfile(m_DBCam, *m_Cam, index, ViewerStream::RemoteMode(), current);
    Resolution = stream.resolution;
    stream_.setStream(stream.coder, stream.kind);
    StreamType = stream_.type();
    CIMG->setRenderMode(1);
    if (stream.restart) {
        // The type first: setting the address restarts the stream.
        CIMG->setMediaType(stream.mediaType);
        CIMG->setMediaURL(stream.mediaUrl);
    }
    // Local recording waits for the codec header of the new stream.
    if (!stream_.selfContained())
        setEnabled(QStringLiteral("rec"), false);
    stream_.restartPictures();
    CropWnd();
    if (writeUserLog)
        writeUserLog(kUlPtzMove,
                     text(859) + QLatin1Char('\t') + entryText + QLatin1Char('\t') + text(texts_.camera) + QLatin1Char('\t') + m_DBCam.Nm);
}

} // namespace mrv::client
