/*
 * Runs one live viewer window around the camera control CIMG: builds its controls, shows a camera,
 * lays the window out and takes it down. ShowCamera loads the record, works out rights and
 * capabilities, and hands over the stream near its end; pictures and events return through the
 * signals connected in the constructor. The flags it sets, shown_, liveAllowed_ and restricted_,
 * steer painting, sizing and the toolbar keys. Form_Resize places the controls by their current
 * visibility, so it has to run after a line is shown or hidden. closeEvent asks QueryUnload and
 * then runs Unloaded, which the destructor calls as well.
 */
#include "liveviewer/frmCamViewerb.h"

#include "liveviewer/ViewerEventTextStore.h"
#include "liveviewer/ViewerOverlays.h"
#include "liveviewer/ViewerPtz.h"
#include "liveviewer/ViewerRecorder.h"
#include "liveviewer/ViewerRights.h"
#include "liveviewer/ViewerStream.h"
#include "liveviewer/frmZoom.h"

#include "mrvlang/TranslateForm.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/UserState.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/ToolbarStrip.h"
#include "mrvwindows/modAnimWindow.h"

#include "mrvclient/CameraTables.h"
#include "mrvclient/gbl_funcs.h"
#include "mrvclient/modDragDrop.h"

#include "CHawkridge.h"
#include "Falloway/CCamQuery.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"
#include "database/C_DBConnection.h"
#include "database/CGlobal.h"
#include "records/UserPrivileges.h"

#include "MRVJoystickControl/MRVJoystickControl.h"

#include "mrv/platform/ComError.h"
#include "mrv/platform/Redact.h"

#include <QAction>
#include <QApplication>
#include <QAudioDevice>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegion>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>


Q_LOGGING_CATEGORY(lcViewer, "mrv.liveviewer")

namespace mrv::client {

namespace {

using mrv::lang::mdl_ml::GetTextOrEnglish;

// The two event text buttons are squares of this size, which is where the 38 and 19 pixels in
// Form_Resize come from; they have to change together.
constexpr int kTextHeight = 19;
constexpr int kToolbarExWidth = mrv::windows::ToolbarStrip::kToolbarExWidth;
constexpr int kToolbarSlideMs = 200;
constexpr const char* kTranscodedModel = "MORVANE Transcoded Camera";
// The window's own size, before (or without) a picture to fit.
constexpr QSize kBodySize(352, 288);

} // namespace

// ---------------------------------------------------------------------------
// Loading the window.

frmCamViewerb::frmCamViewerb(mrv::controls::MRVJoystickControl* joystick, QWidget* parent, const ViewerTexts& texts)
    : ShellWindow(QStringLiteral("20001"), parent), texts_(texts), joystick_(joystick)
{
    // A default that can be replaced; logCamera skips the entry when the function is empty.
    writeUserLog = [](std::int32_t id, const QString& text) { mrv::userlog::gbl_funcs::WriteUserLog(id, text); };
    // Both query objects are set up alike, and ShowCamera gives them the same relay and brand, so
    // a command takes the same route whichever of them carries it.
    m_CamQuery = std::make_unique<mrv::falloway::CCamQuery>();
    m_JoyCamQuery = std::make_unique<mrv::falloway::CCamQuery>();
    m_CamQuery->setKeepAliveMode(true);
    m_JoyCamQuery->setKeepAliveMode(true);
    setUpPtz();

    // Qt erases nothing before paintEvent with this attribute, so a part paintEvent left out would
    // keep old pixels.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);

    // The window owns the control as its parent. The control's on/off settings are integers, -1
    // for on and 0 for off, as the mute connections below show.
    CIMG = new mrv::camctrl::CMorvaneCamCtrl(this);
    CIMG->setAutoStart(-1);
    CIMG->setReconnect(-1);
    CIMG->setNetworkTimeout(30000);
    CIMG->setVolume(100);
    CIMG->setMute(0);
    CIMG->setOverlay(-1);
    CIMG->setAudioPlayback(-1);
    CIMG->setRenderMode(1);
    mrv::client::gbl_funcs::SetCamBackground(*CIMG, 0);
    connect(CIMG, &mrv::camctrl::CMorvaneCamCtrl::OnNewImage, this, [this] { OnNewImage(); });
    connect(CIMG, &mrv::camctrl::CMorvaneCamCtrl::OnInfo, this,
            [this](short type, const QVariant& info) { OnInfo(type, info); });
    connect(CIMG, &mrv::camctrl::CMorvaneCamCtrl::OnConnectionBroken, this, [this] { OnConnectionBroken(); });
    connect(CIMG, &mrv::camctrl::CMorvaneCamCtrl::OnConnectionFailed, this, [this] { OnConnectionFailed(); });
    connect(CIMG, &mrv::camctrl::CMorvaneCamCtrl::OnNewAudio, this, [this] { OnNewAudio(); });
    connect(CIMG, &mrv::camctrl::CMorvaneCamCtrl::OnMouseMove, this,
            [this](int b, int s, int x, int y) { OnMouseMove(b, s, x, y); });
    connect(CIMG, &mrv::camctrl::CMorvaneCamCtrl::OLEDragOver, this,
            [this](mrv::camctrl::CDataObj* data, int* effect, short, short, float, float, short) {
                OLEDragOver(data, effect);
            });
    connect(CIMG, &mrv::camctrl::CMorvaneCamCtrl::OLEDragDrop, this,
            [this](mrv::camctrl::CDataObj* data, int* effect, short, short, float, float) { OLEDragDrop(data, effect); });

    // The strip object ends with the constructor; the widgets it made stay in use through the
    // pointers copied here.
    const mrv::windows::ToolbarStrip strip(this);
    Cmd = strip.Cmd;
    picToolbar = strip.picToolbar;
    Tlb = strip.Tlb;
    tlbex = strip.tlbex;
    connect(Cmd, &QPushButton::clicked, this, [this] { Cmd_Click(); });

    // A grey box over the picture: the window's own black would hide the
    // dark keys (pause, stop) of the toolbars.
    QPalette grey = picToolbar->palette();
    grey.setColor(QPalette::Window, QApplication::palette().color(QPalette::Button));
    picToolbar->setPalette(grey);

    AudioControl = new ViewerAudioBar(this);
    // Hidden means that audio is off: AudioSettings, QueryUnload and ShowCamera read that state
    // from the bar. They ask isHidden and not isVisible, because isVisible is also false while the
    // window itself is not on screen.
    AudioControl->hide();
    connect(AudioControl, &ViewerAudioBar::TransmitVolChanged, this, [this](std::int32_t v) { CIMG->setTransmitVolume(v); });
    connect(AudioControl, &ViewerAudioBar::ReceiveVolChanged, this, [this](std::int32_t v) { CIMG->setVolume(v); });
    connect(AudioControl, &ViewerAudioBar::TransmitMuteChanged, this,
            [this](bool on) { CIMG->setAudioTransmitMute(on ? -1 : 0); });
    connect(AudioControl, &ViewerAudioBar::ReceiveMuteChanged, this, [this](bool on) { CIMG->setMute(on ? -1 : 0); });

    // The joystick mark is a round badge over the picture's lower left corner.
    picJoy_ = new QLabel(this);
    picJoy_->setFixedSize(16, 16);
    picJoy_->setPixmap(mrv::windows::IconTable::icon(QStringLiteral("joystick"), QStringLiteral("viewer")).pixmap(16, 16));
    picJoy_->setMask(QRegion(0, 0, 16, 16, QRegion::Ellipse));
    picJoy_->hide();

    status_ = new ViewerStatusMessage(
        *this,
        [this] {
            // Evaluated at each draw, not here: LblSen and txtText are made further down, so the
            // message must not be drawn before they exist. In a window 480 high with the text line
            // shown and no audio bar, the message sits above 480 - 19 = 461.
            const bool line = !LblSen->isHidden() || !txtText->isHidden();
            return ViewerStatusMessage::Place{CIMG->height(),
                                              height() - (AudioControl->isHidden() ? 0 : AudioControl->height()) -
                                                  (line ? LblSen->height() : 0)};
        },
        [this] { return m_Recording; });
    LblSen = new mrv::windows::ElidedLabel(this);
    LblSen->setFixedHeight(kTextHeight);
    LblSen->setAutoFillBackground(true);
    LblSen->hide();
    txtText = new QLineEdit(this);
    txtText->setFixedHeight(kTextHeight);
    txtText->hide();
    imgTextOK = new QToolButton(this);
    imgTextOK->setIcon(mrv::windows::IconTable::icon(QStringLiteral("viewer/textok")));
    imgTextOK->setFixedSize(kTextHeight, kTextHeight);
    imgTextOK->hide();
    imgTextCancel = new QToolButton(this);
    imgTextCancel->setIcon(mrv::windows::IconTable::icon(QStringLiteral("viewer/textcancel")));
    imgTextCancel->setFixedSize(kTextHeight, kTextHeight);
    imgTextCancel->hide();
    connect(imgTextCancel, &QToolButton::clicked, this, [this] { HideEventText(); });
    connect(imgTextOK, &QToolButton::clicked, this, [this] { SaveEventText(); });
    imgCloseFS = new QToolButton(this);
    imgCloseFS->setIcon(mrv::windows::IconTable::icon(QStringLiteral("closeall")));
    imgCloseFS->setFixedSize(16, 16);
    imgCloseFS->hide();
    connect(imgCloseFS, &QToolButton::clicked, this, [this] { imgCloseFS_Click(); });
    imgCloseAlarm = mrv::windows::CloseAlarmPicture(this, 16, [this] {
        if (AlarmCamViewer && closeAlarmViewer)
            closeAlarmViewer(hwnd());
    });
    // A double click matters in an alarm viewer alone, and the function behind it may be unset.
    connect(CIMG, &mrv::camctrl::CMorvaneCamCtrl::OnDoubleClick, this, [this](int, int, int, int) {
        if (AlarmCamViewer && openAlarmViewer)
            openAlarmViewer(AlarmIndex);
    });

    // Made but not started here. Whether it runs is what ptzControlKept reports, so stopping it,
    // as ClosePopups does, also ends that state.
    tmptzctrl = new QTimer(this);
    tmptzctrl->setInterval(5000);
    connect(tmptzctrl, &QTimer::timeout, this, [this] { PtzControlTick(); });
    // The name is read when the overlay needs it, so the overlays follow a change of camera
    // without being told.
    overlays_ = new ViewerOverlays(*CIMG, [this] { return m_DBCam.Nm; }, this);

    m_PresetsLoaded = false;
    // Needs the toolbars and joystick_ in place, because it ends in resetButtons, which reads
    // both.
    BuildToolbars();
    mrv::lang::mdl_ml::TranslateForm(this);
    setUpRecording();
    // Comes last because the layout that follows a new size touches the controls made above.
    resize(kBodySize);
}

frmCamViewerb::~frmCamViewerb()
{
    // A window deleted without a close event still lets go of what it holds.
    if (m_Recording)
        StopRecording();
    // After a normal close this returns at once, as closeEvent has already run it and set
    // unloaded_.
    Unloaded();
}

void frmCamViewerb::BuildToolbars()
{
    // The table calls back into the window for the decision and the logging, so a right is judged
    // when a command is run and not just when its key was last enabled.
    ViewerCommandTable::Hooks hooks;
    hooks.allowed = [this](const QString& key) { return commandAllowed(key); };
    hooks.refused = [this](const QString& key) {
        qCInfo(lcViewer, "camera %d: \"%s\" refused to user %s", int(Cod), qPrintable(key), qPrintable(userName()));
    };
    hooks.failed = [this](const QString& key, const char* what) {
        qCWarning(lcViewer, "camera %d: \"%s\" failed: %s", int(Cod), qPrintable(key), what);
    };
    // commands_ must exist before the next calls, since button and setEnabled go through it.
    commands_ = std::make_unique<ViewerCommandTable>(*this, *Tlb, *tlbex, std::move(hooks));
    commands_->build();
    setUpCommands();
    resetButtons();
}

// Gives ShowCamera a known starting state; without it a key disabled for the last camera would
// stay disabled for the next. Three keys depend on more: dewarp waits for a model with a factor,
// audio needs an output device, and joystick needs the control given to the constructor.
void frmCamViewerb::resetButtons()
{
    for (QAction* a : Tlb->actions())
        a->setEnabled(true);
    setEnabled(QStringLiteral("dewarp"), false);
    button(QStringLiteral("dewarp"))->setChecked(false);
    setEnabled(QStringLiteral("audio"), !QMediaDevices::audioOutputs().isEmpty());
    setEnabled(QStringLiteral("joystick"), joystick_ != nullptr);
}

QAction* frmCamViewerb::button(const QString& key) const { return commands_->button(key); }

void frmCamViewerb::setEnabled(const QString& key, bool on) { commands_->setEnabled(key, on); }

QString frmCamViewerb::userName() const
{
    if (!userName_.isEmpty())
        return userName_;
    return mrv::login::g_UserName.isEmpty() ? QString::fromLatin1(mrv::brennix::modPrivileges::kRootUser)
                                            : mrv::login::g_UserName;
}

// Several bits in one call must all be held. The cast is there because Holds takes a record it may
// change, while this method is const.
bool frmCamViewerb::HasRight(std::int32_t bits) const
{
    return ViewerRights::Holds(const_cast<mrv::brennix::C_DBCam&>(m_DBCam), userName(), bits);
}

// ViewerStream::For makes the same test on bit 2 of Flags; both have to agree, or the sizes looked
// up here would not fit the stream asked for.
std::uint8_t frmCamViewerb::tvStandard() const { return (m_DBCam.Flags & 2) ? 1 : 0; }

// The entry's parts are separated by tabs: the action when there is one, then the word for camera,
// then the camera's name.
void frmCamViewerb::logCamera(std::int32_t id, const QString& action)
{
    QString text;
    if (!action.isEmpty())
        text = action + QLatin1Char('\t');
    text += GetTextOrEnglish(texts_.camera) + QLatin1Char('\t') + m_DBCam.Nm;
    if (writeUserLog)
        writeUserLog(id, text);
}

// ---------------------------------------------------------------------------
// Showing a camera.

std::int16_t frmCamViewerb::ShowCamera(std::int16_t p_Id, std::uint8_t p_Mode, std::uint8_t p_Res,
                                       std::int16_t p_ForceAudio)
{
    // Returns 0 when the camera is set up and -1 when it is not. A user with an entry but no live
    // right still gets 0 and a window with a message. The old stream stops before any check, so an
    // early return does not leave the last camera's picture running.
    CIMG->Stop();
    if (!m_DBConn)
        return -1;
    try {
        // Another camera in the same window starts from a clean window: what
        // the last one enabled, opened or held is not this one's.
        if (shown_) {
            ClosePopups();
            stream_.clear();
            m_PresetsLoaded = false;
        }
        resetButtons();
        m_DBCam.setDBConn(m_DBConn);
        // A camera that is not there is not shown under its number.
        if (m_DBCam.LoadCamera(p_Id) != 0 || m_DBCam.DbCamId != p_Id)
            return -1;
        // Cod is taken over after the load succeeded, so a missing camera leaves the old number.
        // From here on shown_ lets paintEvent, CropWnd and changeEvent work with this record.
        Cod = p_Id;
        shown_ = true;
        restricted_ = false;
        CIMG->setOLEDropMode(m_DBCam.Model() == QLatin1String(kTranscodedModel) ? 1 : 0);

        const QString user = userName();
        const bool root = user == QLatin1String(mrv::brennix::modPrivileges::kRootUser);
        // A user other than root without an entry on the camera has no
        // rights to it at all.
        if (!ViewerRights::Listed(m_DBCam, user))
            return -1;
        liveAllowed_ = HasRight(kRightLive);
        if (!liveAllowed_) {
            // The body says why there is no picture (paintEvent); the
            // caption still names the camera, as every viewer's does.
            CIMG->hide();
            restricted_ = true;
        } else {
            CIMG->show();
        }
        // A full screen window of fixed layout counts as restricted although the user may watch.
        // That is why restricted_ and liveAllowed_ are kept apart.
        if (NoResize && FullScreen())
            restricted_ = true;
        // A joystick the user may not steer this camera with goes back.
        if ((holdsJoystick_ || joystickButtonPressed()) && !HasRight(kRightPtz))
            ReleaseJoystick(false);

        const bool remote = ViewerStream::RemoteMode();
        // A profile replaces just the values its flags name, in the remote or the local set
        // according to the mode. This has to happen before the driver is made and before
        // Resolution and StreamType are chosen, since those read the record.
        if (CxProfile >= 1) {
            const auto profile = m_DBCam.CxProfilesCll().Item(CxProfile);
            using namespace mrv::brennix;
            if (profile->Flags & CPFStreamType)
                (remote ? m_DBCam.Rmtstream : m_DBCam.stream) = profile->StreamType;
            if (profile->Flags & CPFResolution) {
                (remote ? m_DBCam.RmtQu : m_DBCam.Qu) = profile->Resolution;
                Resolution = profile->Resolution;
            }
            if (profile->Flags & CPFFrameRate)
                (remote ? m_DBCam.Rmtfs : m_DBCam.fs) = profile->FrameRate;
            if (profile->Flags & CPFCompression)
                (remote ? m_DBCam.Rmtcomp : m_DBCam.comp) = profile->Compression;
            // Taken without a flag: a chosen profile decides about the relay in either direction.
            m_DBCam.Dispatch = profile->Dispatch;
        }

        brandKey_ = m_DBCam.Brand.toUpper();
        // The assignment deletes the last camera's driver. ptz_ keeps a plain pointer, so it must
        // be given the new one straight away.
        m_Cam = ViewerStream::DriverFor(m_DBCam);
        ptz_->setCam(m_Cam.get());
        ptz_->setCameraName(m_DBCam.Nm);
        CIMG->setBrand(modICCTools::GetCamCtrlBrand(brandKey_));
        // One decision for the picture and both query objects. An empty relay is set as well,
        // which takes away the one the last camera may have used.
        const QString relay = ViewerStream::RelayFor(m_DBCam.Dispatch);
        CIMG->setDispatcher(relay);
        m_CamQuery->setDispatcher(relay);
        m_JoyCamQuery->setDispatcher(relay);
        m_CamQuery->setBrand(modICQTools::GetCamQueryBrand(brandKey_));
        m_JoyCamQuery->setBrand(modICQTools::GetCamQueryBrand(brandKey_));

        auto& model = m_DBCam.Hawkridge();
        ptzMode_ = modICCTools::GetPTZMode(brandKey_, model.HTTPAPIVersion());
        // Either source is enough: the keys stay when the driver reports PTZ or the record has its
        // own PTZ control.
        if (!m_Cam->PTZ() && !m_DBCam.PtzCtrl) {
            for (const char* k : {"prepos", "control", "controlb"})
                setEnabled(QString::fromLatin1(k), false);
        }
        // These tests of the driver and model can only take keys away, so their order among
        // themselves does not matter.
        if (!m_Cam->BackLight()) {
            setEnabled(QStringLiteral("backlighton"), false);
            setEnabled(QStringLiteral("backlightoff"), false);
        }
        if (!m_Cam->IrCutFilter()) {
            setEnabled(QStringLiteral("ircutfilteron"), false);
            setEnabled(QStringLiteral("ircutfilteroff"), false);
        }
        if (!m_Cam->IrLight()) {
            setEnabled(QStringLiteral("irlighton"), false);
            setEnabled(QStringLiteral("irlightoff"), false);
        }
        if (!model.HasBuiltInAudio())
            setEnabled(QStringLiteral("audio"), false);
        if (!model.HasIO())
            setEnabled(QStringLiteral("activations"), false);
        m_DewarpFactor = 0;
        // Three outcomes: not named leaves the key disabled and the factor 0, named with a factor
        // enables the key, and named without one makes the whole call fail.
        const auto dewarp = mrv::player::DewarpSettings::factorOf(QString::fromStdString(model.InittabProgs()));
        if (dewarp.named) {
            if (!dewarp.factor)
                return -1;
            setEnabled(QStringLiteral("dewarp"), true);
            m_DewarpFactor = *dewarp.factor;
        }
        setEnabled(QStringLiteral("rec"), model.HasMJPEG());
        setEnabled(QStringLiteral("imageproc"), m_DBCam.ImageProc);

        // Has to follow the lines that enable keys by capability. For a user without the record
        // right, HasMJPEG() may have just enabled "rec", and this loop disables it again. Keys for
        // which OfKey gives 0 are passed over.
        if (!root)
            for (QAction* a : Tlb->actions())
                if (const std::int32_t right = ViewerRights::OfKey(a->objectName()); right && !HasRight(right))
                    a->setEnabled(false);
        m_WatermarkKey = m_DBCam.WMSC;
        // The title stays as it was in one case: the fixed full screen window of a user who may
        // watch.
        if (!restricted_ || !liveAllowed_)
            setWindowTitle(m_DBCam.Nm);

        // 255 stands for "not given", because 0 is a usable resolution and a usable stream type. A
        // given value wins over the profile and the record.
        Resolution = p_Res != 255 ? p_Res : (remote ? m_DBCam.RmtQu : m_DBCam.Qu);
        CIMG->setMediaUserName(m_Cam->Usr());
        CIMG->setMediaPassword(m_Cam->Pwd());
        // Without the right the address is emptied, not left alone, so that the last camera's does
        // not stay in the control.
        if (!root && !HasRight(kRightPtz))
            CIMG->setPTZControlURL(QString());
        else
            CIMG->setPTZControlURL(model.HasPTZ() ? m_Cam->PTZMoveTo().toString() : QString());

        StreamType = p_Mode != 255 ? p_Mode : (remote ? m_DBCam.Rmtstream : m_DBCam.stream);
        // Stream type 0x23 gives encoder 2 and kind 3. The kind set here decides below whether the
        // key-frame question is asked and whether "rec" must wait.
        stream_.setStream(StreamType >> 4, StreamType & 0x0F);

        // The address first: a stream kind this camera cannot give is an
        // error before anything starts.
        const ViewerStream::Choice stream =
            ViewerStream::For(*m_Cam, m_DBCam, StreamType, Resolution, remote);
        // Without the live right a missing address is no error, as no stream is started and the
        // window shows its message.
        if (liveAllowed_ && stream.url.isEmpty())
            return -1;

        // Must come before startKeyFrameCheck, because restart clears that pending check.
        stream_.restart();
        // Only a stream that is shown needs its I-frame distance.
        // The question goes on a query object of its own: the viewer's shared
        // one also carries activations and PTZ commands, whose answers are
        // no distance.
        iFrameGet_.reset();
        if (liveAllowed_ && brandKey_ == QLatin1String("BOSCH") && stream_.kind() != 0) {
            stream_.startKeyFrameCheck();
            iFrameGet_ = std::make_unique<mrv::falloway::CCamQuery>();
            // Copied from the shared query object, which was given this camera's brand and relay
            // above.
            iFrameGet_->setBrand(m_CamQuery->Brand());
            iFrameGet_->setDispatcher(m_CamQuery->Dispatcher());
            // Connected before Execute, so that no change of state is missed.
            connect(iFrameGet_.get(), &mrv::falloway::CCamQuery::OnStateChange, this,
                    [this](short state) { CamQueryStateChange(state); });
            // The model query's address is reused with another path. The camera counts encoders
            // from 1, so encoder 0 is asked for as coder=1.
            iFrameGet_->Execute(m_Cam->ModelConectionString().replace(
                QLatin1String("/getmodel"), QStringLiteral("/getidistance?coder=%1").arg(stream_.coder() + 1)));
        }
        // Equalizing and level adjustment exclude each other; when the record has both, equalizing
        // wins.
        if (m_DBCam.ImageProc) {
            if (m_DBCam.EQUProc)
                CIMG->Equalize(m_DBCam.equLevel);
            else if (m_DBCam.NivelProc)
                CIMG->AdjustLevels(m_DBCam.BlackPoint, m_DBCam.WhitePoint, m_DBCam.Gamma);
        }
        CIMG->setRenderMode(1);
        // Runs after the model's checks, since "dewarp" and "imageproc" may have been enabled
        // there.
        if (restricted_)
            for (const QString& k : ViewerRights::PictureKeys())
                setEnabled(k, false);
        // The stream is handed over once rights, credentials and toolbar are settled. Without the
        // live right neither type nor address is given to the control.
        if (liveAllowed_) {
            CIMG->setMediaType(stream.mediaType);
            CIMG->setMediaURL(stream.url);
            qCInfo(lcViewer, "camera %d: %s %s", int(p_Id), qPrintable(modStreamTypes::StreamTypeName(stream_.kind())),
                   mrv::platform::redact(stream.url.toStdString()).c_str());
            // Audio asked for by the record or the caller goes through the
            // command, also while its key is disabled.
            if ((m_DBCam.Audio || p_ForceAudio) && AudioControl->isHidden())
                runCommand(QStringLiteral("audio"));
        }
        // Such a recording begins with the codec header, which lookForHeader has yet to find in
        // the pictures, so the key starts disabled whatever the model can do.
        if (!stream_.selfContained())
            setEnabled(QStringLiteral("rec"), false);
        setWindowIcon(mrv::windows::IconTable::icon(QStringLiteral("camera-dome")));
        return 0;
    } catch (const std::exception&) {
        // A failing driver or profile lookup looks to the caller like a missing camera; the
        // exception does not leave the window.
        return -1;
    }
}

// ---------------------------------------------------------------------------
// Layout, full screen and keys.

void frmCamViewerb::resizeEvent(QResizeEvent* event)
{
    ShellWindow::resizeEvent(event);
    Form_Resize();
}

// Works everything out anew from the window's size and from what is hidden, so it can be called at
// any time and as often as needed. With NoResize nothing is moved or shown.
void frmCamViewerb::Form_Resize()
{
    if (NoResize)
        return;
    const int w = width();
    const int h = height();
    // The label and the text entry share one strip at the bottom, so its height is taken off once
    // even if both show. A window 480 high with a 20 pixel command strip and this line leaves 480
    // - 20 - 19 = 441 for the picture.
    const bool bottomLine = !LblSen->isHidden() || !txtText->isHidden();
    const int videoTop = FullScreen() ? 0 : Cmd->height();
    // The strip makes room for the close-alarm picture at its right end.
    Cmd->setGeometry(0, 0, std::max(0, w - (AlarmCamViewer ? imgCloseAlarm->width() : 0)), Cmd->height());
    Cmd->setVisible(!FullScreen());
    int videoHeight = h - videoTop - (bottomLine ? LblSen->height() : 0);
    CIMG->setGeometry(0, videoTop, w, std::max(0, videoHeight));
    // While the separate tool window exists, Tlb is left alone and the box shrinks to tlbex at the
    // right edge.
    if (!m_ToolWnd) {
        picToolbar->setGeometry(0, Cmd->height(), w, picToolbar->height());
        Tlb->setGeometry(0, 0, std::max(0, w - kToolbarExWidth), picToolbar->height());
        tlbex->setGeometry(std::max(0, w - kToolbarExWidth), 0, kToolbarExWidth, picToolbar->height());
        Tlb->show();
    } else {
        picToolbar->setGeometry(w - tlbex->width(), Cmd->height(), tlbex->width(), picToolbar->height());
        tlbex->setGeometry(0, 0, tlbex->width(), picToolbar->height());
    }
    // The bar is placed by the picture's full geometry set above, on its lowest pixels; only then
    // does the picture give up that height. The other way round the bar would land on the picture.
    if (!AudioControl->isHidden()) {
        AudioControl->setGeometry(0, CIMG->y() + CIMG->height() - ViewerAudioBar::kHeight, w, ViewerAudioBar::kHeight);
        videoHeight -= ViewerAudioBar::kHeight;
        CIMG->setGeometry(0, videoTop, w, std::max(0, videoHeight));
        AudioControl->raise();
    }
    // In a cell the picture keeps its proportions; the body around it is
    // black.
    if (AlarmCamViewer && !FullScreen()) {
        // Follows the audio bar so that it fits the space really left. A 640x480 picture in an
        // area of 400x400 becomes 400x300, with 50 black pixels above and below.
        if (const QSize picture = PictureSize(); picture.isValid() && !CIMG->size().isEmpty()) {
            const QRect area = CIMG->geometry();
            const QSize fitted = picture.scaled(area.size(), Qt::KeepAspectRatio);
            CIMG->setGeometry(QRect(area.topLeft() + QPoint((area.width() - fitted.width()) / 2,
                                                            (area.height() - fitted.height()) / 2),
                                    fitted));
        }
    }
    picJoy_->move(0, h - picJoy_->height() - 2);
    QLabel* message = status_->label();
    message->adjustSize();
    message->move(2, (bottomLine ? LblSen->y() : h) - message->height());
    LblSen->setGeometry(0, h - LblSen->height(), w, LblSen->height());
    // The last 38 pixels are left for the OK and cancel buttons.
    txtText->setGeometry(0, h - kTextHeight, std::max(0, w - 38), kTextHeight);
    imgTextOK->move(w - 38, txtText->y());
    imgTextCancel->move(w - 19, txtText->y());
    imgCloseFS->move(w - imgCloseFS->width(), 0);
    imgCloseFS->setVisible(FullScreen());
    // The close-alarm picture sits left of the full screen one when both show.
    imgCloseAlarm->move(w - imgCloseAlarm->width() - (FullScreen() ? imgCloseFS->width() : 0), 0);
    imgCloseAlarm->setVisible(AlarmCamViewer);
    // The last one raised lies on top, so the close pictures stay reachable over the toolbar and
    // the message.
    for (QWidget* on : {static_cast<QWidget*>(picToolbar), static_cast<QWidget*>(picJoy_),
                        static_cast<QWidget*>(message), static_cast<QWidget*>(imgCloseFS),
                        static_cast<QWidget*>(imgCloseAlarm)})
        on->raise();
    // Moved only when the pad is a child of this window; a pad with another parent keeps its own
    // place.
    if (m_CPTZMode == QLatin1String("1") && m_MotionPadB && m_MotionPadB->parentWidget() == this)
        m_MotionPadB->move(w - m_MotionPadB->width(), h - m_MotionPadB->height());
}

void frmCamViewerb::paintEvent(QPaintEvent* event)
{
    // The window paints its whole body itself (it is opaque to the window
    // system): black where no control covers it, and, for a camera the user
    // may not watch, the reason in place of the picture.
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    if (!shown_ || liveAllowed_)
        return;
    painter.setPen(Qt::white);
    painter.drawText(CIMG->geometry().adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap,
                     GetTextOrEnglish(texts_.noLiveRight));
}

// The size the control reported comes first; until there is one, the driver's window size for the
// chosen resolution stands in. Bit 1 of Flags swaps the sides, so 352x288 counts as 288x352. With
// neither source the result is invalid, which callers must check.
QSize frmCamViewerb::PictureSize() const
{
    QString text = stream_.size();
    if (text.isEmpty() && m_Cam)
        text = m_Cam->GetResWnd(Resolution, tvStandard());
    return ViewerStreamState::SizeOf(text, m_DBCam.Flags & 1);
}

QSize frmCamViewerb::PictureArea() const { return CIMG->size(); }

void frmCamViewerb::CropWnd()
{
    // Without the live right there is no picture to fit: the window keeps a
    // size that holds its message, not the camera's resolution.
    if (shown_ && !liveAllowed_) {
        if (WindowState() == 2)
            setWindowState(0);
        resizeClient(kBodySize);
        Form_Resize();
        return;
    }
    const QSize picture = PictureSize();
    if (!picture.isValid())
        return;
    // The window grows by what Form_Resize takes off again: a 640x480 picture with the text line
    // and a 20 pixel strip needs 640x519. With the audio bar hidden the picture then gets its
    // exact size.
    const int w = picture.width();
    int h = picture.height();
    if (WindowState() == 2)
        setWindowState(0);
    if (!LblSen->isHidden() || !txtText->isHidden())
        h += LblSen->height();
    // The window's client area is the widget: the frame (the sub-window's or
    // the window system's) is added around it.
    resizeClient(QSize(w, h + Cmd->height()));
    // Called directly because Qt sends no resize event when the size stays the same.
    Form_Resize();
}

void frmCamViewerb::Cmd_Click()
{
    // The toolbar slides down from under the strip, and back up; a click
    // while it slides turns it round.
    const bool show = !mrv::windows::modAnimWindow::Showing(picToolbar);
    if (show)
        picToolbar->raise();
    mrv::windows::modAnimWindow::Slide(picToolbar, show, kToolbarSlideMs);
    if (show) {
        Tlb->update();
        tlbex->update();
    }
}

void frmCamViewerb::SetFullScreen(bool on)
{
    ShellWindow::SetFullScreen(on);
    // Full screen changes which controls show, so the layout is redone whether or not the size
    // changed.
    Form_Resize();
}

void frmCamViewerb::imgCloseFS_Click()
{
    SetFullScreen(false);
    logCamera(5078, GetTextOrEnglish(texts_.fullScreen));
}

void frmCamViewerb::Form_KeyDown(int keyCode, Qt::KeyboardModifiers /*shift*/)
{
    if (keyCode == Qt::Key_Escape) {
        if (FullScreen()) {
            SetFullScreen(false);
            logCamera(5078, GetTextOrEnglish(texts_.fullScreen));
        }
        // Escape also closes the text entry and sends its signal when the window was not in full
        // screen.
        CloseTextEntry();
        emit escapePressed();
    } else if (keyCode == Qt::Key_T) {
        runCommand(QStringLiteral("eventtext"));
    }
}

// While the text entry has the focus it consumes a typed T itself, so the shortcut does not
// disturb writing. Escape is not used by the line edit and comes up to the window.
void frmCamViewerb::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_T) {
        Form_KeyDown(event->key(), event->modifiers());
        return;
    }
    ShellWindow::keyPressEvent(event);
}

void frmCamViewerb::changeEvent(QEvent* event)
{
    ShellWindow::changeEvent(event);
    if (event->type() != QEvent::ActivationChange || !shown_)
        return;
    // The joystick follows the active viewer; its key stays down.
    QWidget* frame = frameWindow();
    // A docked viewer is judged by its frame. The pressed key is the wish and holdsJoystick_ the
    // possession: going inactive gives up the second and keeps the first, so the next activation
    // can capture the joystick again.
    const bool active = frame->isActiveWindow() || (frame != this && isActiveWindow());
    if (active && joystickButtonPressed())
        CaptureJoystick(false);
    else if (!active && holdsJoystick_)
        ReleaseJoystick(true);
}

// Saves nothing; the typed text is stored through the OK button's SaveEventText. The layout at the
// end gives the line's height back to the picture.
void frmCamViewerb::CloseTextEntry()
{
    if (txtText->isHidden())
        return;
    txtText->hide();
    imgTextOK->hide();
    imgTextCancel->hide();
    Form_Resize();
}

void frmCamViewerb::ShowSens(const QString& text, std::uint8_t p_Ex)
{
    // A nonzero p_Ex puts the text over the picture as an overlay and leaves the label as it is; 0
    // uses the line below the picture, which then has to give up height for it.
    if (p_Ex != 0) {
        overlays_->add(100, 300, 800, 400, QStringLiteral("Microsoft Sans Serif"), 0, true, false, 0xFFFFFF, -1, text);
    } else {
        QFont font(QStringLiteral("Microsoft Sans Serif"));
        font.setPointSizeF(9.75);
        font.setBold(true);
        LblSen->setFont(font);
        LblSen->setAlignment(Qt::AlignCenter);
        LblSen->setFrameShape(QFrame::Box);
        LblSen->setStyleSheet(QStringLiteral("background-color: black; color: palette(window);"));
        LblSen->setWholeText(text);
        LblSen->show();
    }
    Form_Resize();
}

// Safe to repeat: a popup already deleted has turned its QPointer to null and is passed over.
void frmCamViewerb::ClosePopups()
{
    for (QPointer<QWidget>* w : {&m_Zoom, &m_ToolWnd, &m_CxProfiles, &m_MotionPad, &m_MotionPadB, &m_Activations,
                                 &m_Prepos, &m_ImageProc, &m_Resolutions}) {
        if (*w) {
            // The member is emptied before close(), so code that runs during the closing finds no
            // popup there. deleteLater leaves the object alive until control is back in the event
            // loop, in case the call came from the popup itself.
            QWidget* window = *w;
            *w = nullptr;
            window->close();
            window->deleteLater();
        }
    }
    // The keys come up with their windows, or they would show them as still open.
    if (QAction* zoom = button(QStringLiteral("zoom")))
        zoom->setChecked(false);
    if (QAction* pad = button(QStringLiteral("controlb")))
        pad->setChecked(false);
    tmptzctrl->stop();
}

bool frmCamViewerb::ptzControlKept() const { return tmptzctrl->isActive(); }

// ---------------------------------------------------------------------------
// Closing.

std::int32_t frmCamViewerb::AudioSettings() const
{
    if (!AudioControl->isHidden())
        return AudioControl->SettingsWord();
    // Without the bar the word is built from the record's stored volumes and mutes, so closing
    // with audio off does not lose them.
    return ViewerAudioBar::SettingsWord(false, m_DBCam.TXMute, m_DBCam.RXMute, m_DBCam.TXVol, m_DBCam.RXVol);
}

// False means the window must stay. For the user's close it refuses while work is running; for the
// program's close it ends that work instead. The audio settings are saved on both ways.
bool frmCamViewerb::QueryUnload(bool byUser)
{
    ReleaseJoystick(false);
    if (byUser) {
        // A running local recording or timed activation keeps the window.
        if (m_Recording)
            return false;
        // The popup is known here as a plain widget, so it tells its state through a property; one
        // that lacks it reads as false.
        if (m_Activations && m_Activations->property("timedActivationRunning").toBool())
            return false;
    } else {
        // The recording ends before the stream that feeds it.
        StopRecording();
        CIMG->Stop();
        if (!CIMG->AudioReceiveURL().isEmpty())
            CIMG->setAudioReceiveURL(QString());
        if (!CIMG->AudioTransmitURL().isEmpty())
            CIMG->setAudioTransmitURL(QString());
    }
    const std::int32_t audio = AudioSettings();
    if (!AudioControl->isHidden())
        CIMG->RemoveFilter(2);
    // Skipped when no camera was shown, as there is no record to store the settings in.
    if (m_DBConn && shown_ && m_DBCam.DbCamId >= 0)
        m_DBConn->Execute(mrv::brennix::Sql("update ref set audio=? where cod=?") << audio << m_DBCam.DbCamId);
    return true;
}

void frmCamViewerb::closeEvent(QCloseEvent* event)
{
    // Every close but the program's own is the user's: the docked viewer's
    // close box reaches here through its sub-window, not spontaneously.
    if (!QueryUnload(event->spontaneous() || !closingByProgram())) {
        // Ignoring the event keeps the window open, and nothing below has been taken down yet.
        event->ignore();
        return;
    }
    // Needed for the user's close, where QueryUnload has not stopped the stream.
    CIMG->Stop();
    Unloaded();
    // The flag keeps a repeated close from reporting twice. An alarm viewer does not report here.
    if (!AlarmCamViewer && closingViewer && !closingReported_) {
        closingReported_ = true;
        closingViewer(hwnd(), 4);
    }
    ShellWindow::closeEvent(event);
}

// Lets go of queries, popups and joystick once; the flag is set first, so a call coming in from
// the steps below returns at once.
void frmCamViewerb::Unloaded()
{
    if (unloaded_)
        return;
    unloaded_ = true;
    // Open requests are cancelled before the popups go, so that late answers do not reach a window
    // being taken down.
    if (m_CamQuery)
        m_CamQuery->Cancel();
    if (m_JoyCamQuery)
        m_JoyCamQuery->Cancel();
    if (iFrameGet_)
        iFrameGet_->Cancel();
    if (iFrameSet_)
        iFrameSet_->Cancel();
    ClosePopups();
    if (holdsJoystick_)
        ReleaseJoystick(true);
    // The closing entry is written only if a first picture was logged, and connectionEnded then
    // clears that mark, so the two entries stay paired.
    if (stream_.pictureLogged())
        logCamera(5076);
    stream_.connectionEnded();
}

} // namespace mrv::client
