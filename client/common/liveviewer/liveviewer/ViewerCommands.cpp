// What the viewer's toolbar commands do, put in the command table
// (ViewerCommandTable) that the keys, the "T" key, the joystick's buttons
// and the viewer itself go through; whether the user may run a command on
// the camera now; and what the commands' windows report back.
#include "liveviewer/frmCamViewerb.h"

#include "liveviewer/ViewerRights.h"
#include "liveviewer/ViewerStream.h"
#include "camerapages/frmActivations.h"
#include "liveviewer/ResolutionPopup.h"
#include "liveviewer/frmZoom.h"

#include "imageproc/frmImageProcCV.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/LoginHandOff.h"
#include "mrvlogin/UserState.h"
#include "mrvwindows/StartKit.h"
#include "mrvwindows/frmToolbar.h"

#include "CHawkridge.h"
#include "Falloway/CCamQuery.h"
#include "Falloway/CamQueryTypes.h"
#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "Quillon/C_Cam.h"
#include "database/CGlobal.h"
#include "recording/TimeHelpers.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QProcess>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

Q_DECLARE_LOGGING_CATEGORY(lcViewer)

namespace mrv::client {

namespace {

QString text(std::int32_t number) { return mrv::lang::mdl_ml::GetTextOrEnglish(number); }

// User-log events of the commands.
constexpr std::int32_t kUlOn = 5077;
constexpr std::int32_t kUlOff = 5078;
constexpr std::int32_t kUlWindowOpened = 5062;
constexpr std::int32_t kUlWindowClosed = 5081;
constexpr std::int32_t kUlRollback = 5083;
constexpr std::int32_t kUlChoice = 5058;

const bool kActivationsRegistered = [] {
    frmCamViewerb::setPopupOpener(QStringLiteral("activations"), [](frmCamViewerb& v) { return v.OpenActivations(); });
    return true;
}();

} // namespace

void frmCamViewerb::setPopupOpener(const QString& key, PopupOpener opener)
{
    ViewerCommandTable::setPopupOpener(key, std::move(opener));
}

bool frmCamViewerb::commandAllowed(const QString& key) const
{
    // Where the window stands is the operator's, whatever the camera.
    if (key == QLatin1String("tools") || key == QLatin1String("fix"))
        return true;
    // Without the events table there is nowhere to keep an event text.
    if (key == QLatin1String("eventtext") && mrv::brennix::CGlobal::version() < 40)
        return false;
    const std::int32_t right = ViewerRights::OfKey(key);
    if (right && !HasRight(right))
        return false;
    if (ViewerRights::NeedsPicture(key) && restricted_)
        return false;
    return liveAllowed_ || key == QLatin1String("joystick");
}

bool frmCamViewerb::runCommand(const QString& key) { return commands_->run(key); }

void frmCamViewerb::setUpCommands()
{
    const auto add = [this](const char* key, ViewerCommandTable::Command command) {
        commands_->add(QString::fromLatin1(key), std::move(command));
    };
    add("tools", [this](bool down) { ToolsKey(down); });
    add("fix", [this](bool down) { FixKey(down); });
    add("controlb", [this](bool) { KeepPtzControl(); });
    add("joystick", [this](bool down) { JoystickKey(down); });
    add("zoom", [this](bool down) { ZoomKey(down); });
    add("stretch", [this](bool) {
        CropWnd();
        logCamera(kUlOn, QStringLiteral("StretchWindow"));
    });
    add("fullscreen", [this](bool) {
        SetFullScreen(true);
        logCamera(kUlOn, text(texts_.fullScreen));
    });
    add("rollback", [this](bool) { Rollback(); });
    add("eventtext", [this](bool) { EventTextKey(); });
    add("dewarp", [this](bool down) { DewarpKey(down); });
    add("audio", [this](bool) { SwitchAudio(); });
    add("imageproc", [this](bool) { ImageProcKey(); });
    for (const ViewerCommandTable::FeatureSwitch& s : ViewerCommandTable::FeatureSwitches())
        add(s.key, [this, &s](bool) {
            if (m_Cam) {
                // Sent without waiting: a camera that refuses leaves no
                // trace here.
                const QString url = ((*m_Cam).*s.request)();
                if (!url.isEmpty())
                    m_CamQuery->Execute(url);
            }
            logCamera(s.event, text(s.text));
        });
    // The pop-up lists and pads ("prepos", "activations", "resolution",
    // "control") and the local recording keys ("rec", "pause", "stop",
    // "snapshot") are the openers of the libraries that have them.
}

// ---------------------------------------------------------------------------
// The small toolbar: the tool window and docking.

void frmCamViewerb::ToolsKey(bool down)
{
    if (!down) {
        if (m_ToolWnd)
            m_ToolWnd->close();
        return;
    }
    if (m_ToolWnd)
        return;
    auto* tools = new mrv::windows::frmToolbar(this);
    tools->setAttribute(Qt::WA_DeleteOnClose);
    tools->setWindowFlag(Qt::WindowStaysOnTopHint);
    tools->setWindowTitle(windowTitle());
    // Closed by its own frame too: the toolbar comes home first.
    connect(tools, &mrv::windows::frmToolbar::QueryUnload, this, [this] { ToolWndQueryUnload(); });
    m_ToolWnd = tools;
    Tlb->setProperty("floating", true);
    tools->resize(Tlb->sizeHint());
    tools->setToolbar(Tlb);
    tools->show();
    Form_Resize();
}

void frmCamViewerb::ToolWndQueryUnload()
{
    if (Tlb->parentWidget() != picToolbar) {
        Tlb->setParent(picToolbar);
        Tlb->show();
    }
    if (QAction* tools = button(QStringLiteral("tools")))
        tools->setChecked(false);
    Tlb->setProperty("floating", false);
    m_ToolWnd = nullptr;
    Form_Resize();
}

void frmCamViewerb::FixKey(bool down)
{
    setChkTopSt(down);
    // A floating viewer keeps its pad and image-processing window above it.
    if (!down)
        for (QWidget* w : {m_MotionPad.data(), m_ImageProc.data()})
            if (w && !(w->windowFlags() & Qt::WindowStaysOnTopHint)) {
                w->setWindowFlag(Qt::WindowStaysOnTopHint);
                w->show();
            }
    logCamera(down ? kUlOn : kUlOff, text(506));
}

// ---------------------------------------------------------------------------
// PTZ keep-up, joystick, zoom window, dewarping.

void frmCamViewerb::KeepPtzControl()
{
    // The keep-up's entries are the other way round from the other
    // switches (5077 when it stops, 5078 when it starts): the user-log
    // viewers and reports read them that way.
    if (tmptzctrl->isActive()) {
        tmptzctrl->stop();
        logCamera(5077, text(5086));
    } else {
        PtzControlTick();
        tmptzctrl->start();
        logCamera(5078, text(5086));
    }
    if (QAction* a = button(QStringLiteral("controlb")))
        a->setChecked(tmptzctrl->isActive());
}

void frmCamViewerb::PtzControlTick()
{
    if (!m_Cam)
        return;
    const QString url = m_Cam->MoveToHomeDLock();
    if (!url.isEmpty())
        m_CamQuery->Execute(url);
}

void frmCamViewerb::JoystickKey(bool down)
{
    if (down) {
        // One viewer steers at a time: the program takes it from the others.
        if (releaseMainJoystick)
            releaseMainJoystick();
        CaptureJoystick(false);
        logCamera(kUlOn, text(435));
    } else {
        ReleaseJoystick(false);
        logCamera(kUlOff, text(435));
    }
}

void frmCamViewerb::ZoomKey(bool down)
{
    if (!down) {
        CIMG->RemoveFilter(0);
        m_ZoomDecoding = false;
        if (m_Zoom)
            m_Zoom->close();
        return;
    }
    if (m_Zoom)
        return;
    m_SavedRenderMode = CIMG->RenderMode();
    // The zoom window needs pictures even while the viewer's is hidden.
    CIMG->AddFilter(0);
    m_ZoomDecoding = true;
    auto* zoom = new frmZoom(this);
    zoom->setAttribute(Qt::WA_DeleteOnClose);
    zoom->setWindowFlag(Qt::WindowStaysOnTopHint);
    zoom->setWindowTitle(windowTitle());
    connect(zoom, &frmZoom::Closed, this, [this] { ZoomQueryUnload(); });
    m_Zoom = zoom;
    zoom->show();
    RefreshZoomWindow();
    logCamera(kUlWindowOpened, QStringLiteral("Zoom"));
}

void frmCamViewerb::ZoomQueryUnload()
{
    // Closed by its own frame the decoding filter stays; releasing the key
    // removes it.
    if (QAction* zoom = button(QStringLiteral("zoom")))
        zoom->setChecked(false);
    m_Zoom = nullptr;
    logCamera(kUlWindowClosed, QStringLiteral("Zoom"));
}

void frmCamViewerb::DewarpKey(bool down)
{
    if (!down) {
        CIMG->RemoveFilter(3);
        return;
    }
    CIMG->AddFilter(3);
    if (m_Dewarp.enabled != 0)
        return;
    m_Dewarp = mrv::player::DewarpSettings::firstView(m_DewarpFactor);
    CIMG->SetFilterProps(3, m_Dewarp.block());
}

void frmCamViewerb::ImageProcKey()
{
    if (m_ImageProc) {
        QWidget* w = m_ImageProc;
        m_ImageProc = nullptr;
        w->close();
        return;
    }
    auto* window = new mrv::player::frmImageProcCV(this);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->DBCam(m_DBCam);
    window->setWindowTitle(windowTitle());
    // Beside the viewer, at its top-right corner, above the other windows.
    window->setWindowFlag(Qt::WindowStaysOnTopHint);
    connect(window, &mrv::player::frmImageProcCV::Equalize, this, &frmCamViewerb::ImageProcEqualize);
    connect(window, &mrv::player::frmImageProcCV::AdjustLevels, this, &frmCamViewerb::ImageProcAdjustLevels);
    connect(window, &mrv::player::frmImageProcCV::Unload, this, &frmCamViewerb::ImageProcUnload);
    connect(window, &mrv::player::frmImageProcCV::ProcessingSwitched, this,
            [this](bool on) { logCamera(on ? 5077 : 5078, text(2039)); });
    m_ImageProc = window;
    window->move(frameWindow()->frameGeometry().topRight());
    window->show();
    logCamera(kUlWindowOpened, text(2039));
}

// ---------------------------------------------------------------------------
// Instant replay and the event text.

void frmCamViewerb::Rollback()
{
    const QString program = mrv::windows::StartKit::ProgramFile(QStringLiteral("tessaro"));
    if (QFileInfo(program).isExecutable()) {
        // The player replays the recording in progress from just before now;
        // it gets the login on its standard input, never on its command line.
        auto* player = new QProcess;
        player->setProcessChannelMode(QProcess::ForwardedChannels);
        const QString items = mrv::login::LoginHandOff::LoginItem(userName()) + QStringLiteral("$ROLLBACK#") +
                              QString::number(m_DBCam.DbCamId);
        if (mrv::login::LoginHandOff::Start(*player, program, {items}, {mrv::login::g_UserPassword},
                                            mrv::windows::StartKit::ProgramFolder())) {
            // The player outlives the viewer; its object goes when it ends.
            connect(player, &QProcess::finished, player, &QObject::deleteLater);
            m_Rollback = player;
        } else {
            delete player;
        }
    }
    // Action, object kind and name, as every entry of its number, so that
    // the user log shows it.
    logCamera(kUlRollback, QStringLiteral("Rollback"));
}

void frmCamViewerb::EventTextKey()
{
    if (!txtText->isHidden())
        return;
    ++textEventCommands;
    m_EventTime = mrv::brennix::modTimeZones::NowTZ();
    txtText->clear();
    // The entry line takes the bottom line's place, or adds its height.
    const int grow = txtText->height() - (LblSen->isHidden() ? 0 : LblSen->height());
    txtText->show();
    imgTextOK->show();
    imgTextCancel->show();
    QWidget* frame = frameWindow();
    frame->resize(frame->width(), frame->height() + grow);
    Form_Resize();
    txtText->setFocus();
}

// ---------------------------------------------------------------------------
// Audio.

QString frmCamViewerb::audioReceiveUrl() const
{
    // Only an Axis camera sending MJPEG straight to the viewer needs the
    // audio fetched apart; otherwise it comes with the stream.
    if (m_Cam && CIMG->Dispatcher().isEmpty() && brandKey_ == QLatin1String("AXIS") && stream_.kind() == 0)
        return m_Cam->AudioReceiveString();
    return {};
}

void frmCamViewerb::showAudioBar()
{
    CIMG->setAudioReceiveURL(audioReceiveUrl());
    AudioControl->setReceiveVolume(m_DBCam.RXVol);
    AudioControl->setReceiveMute(m_DBCam.RXMute);
    AudioControl->show();
    CIMG->setAudioTransmitURL(m_Cam ? m_Cam->AudioTransmitString() : QString());
    AudioControl->setTransmitVolume(m_DBCam.TXVol);
    AudioControl->setTransmitMute(m_DBCam.TXMute);
}

void frmCamViewerb::SwitchAudio()
{
    if (!AudioControl->isHidden()) {
        // The record keeps the operator's last settings (written at closing).
        m_DBCam.Audio = false;
        m_DBCam.TXMute = AudioControl->TransmitMute();
        m_DBCam.RXMute = AudioControl->ReceiveMute();
        m_DBCam.TXVol = static_cast<std::uint8_t>(AudioControl->TransmitVolume());
        m_DBCam.RXVol = static_cast<std::uint8_t>(AudioControl->ReceiveVolume());
        CIMG->setAudioTransmitURL(QString());
        CIMG->setAudio(0);
        AudioControl->hide();
        CIMG->Play();
        Form_Resize();
        logCamera(kUlOff, text(537));
        SetAudioVideoDelay();
        return;
    }
    logCamera(kUlOn, text(537));
    if (m_DBCam.Hawkridge().HasBuiltInAudio()) {
        showAudioBar();
        CIMG->setAudio(-1);
        CIMG->Play();
        Form_Resize();
        SetAudioVideoDelay();
        return;
    }
    // Other models are asked; the window waits for the answer.
    QWidget::setEnabled(false);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        QVariant answer;
        if (m_Cam) {
            m_CamQuery->Cancel();
            m_CamQuery->OpenURL(m_Cam->AudioEnabled(), mrv::falloway::RTPE_STRING, &answer);
        }
        const QString reply = answer.toString();
        if (reply.contains(QLatin1String("audio"), Qt::CaseInsensitive) ||
            (!reply.contains(QLatin1String("none"), Qt::CaseInsensitive) && m_AudioAvailable)) {
            showAudioBar();
            // A camera that says it has audio gets it played, as a model
            // known to have it does.
            CIMG->setAudio(-1);
            CIMG->Play();
        }
    } catch (const std::exception& e) {
        qCWarning(lcViewer, "camera %d: audio question failed: %s", int(Cod), e.what());
    }
    QGuiApplication::restoreOverrideCursor();
    Form_Resize();
    SetAudioVideoDelay();
    QWidget::setEnabled(true);
}

void frmCamViewerb::SetAudioVideoDelay()
{
    // The sound comes a second late: the picture waits for it.
    if (CIMG->Audio()) {
        m_VideoDelay = 1000;
        CIMG->AddFilter(2);
        CIMG->SetFilterProps(2, QVariant::fromValue<std::int32_t>(m_VideoDelay));
    } else {
        CIMG->RemoveFilter(2);
    }
}

// ---------------------------------------------------------------------------
// The output activations and the resolution list.

QWidget* frmCamViewerb::OpenActivations()
{
    if (m_Activations) {
        QWidget* w = m_Activations;
        m_Activations = nullptr;
        w->close();
        return nullptr;
    }
    auto* popup = new frmActivations(this);
    popup->DBCam(&m_DBCam);
    connect(popup, &frmActivations::ActClick, this, &frmCamViewerb::ActClick);
    connect(popup, &frmActivations::FrmUnload, this, [this] { ActivationsUnload(); });
    m_Activations = popup;
    popup->popUpAt(commands_->below(QStringLiteral("activations")));
    return popup;
}



QWidget* frmCamViewerb::OpenResolutionList()
{
    // Cameras with connection profiles choose among those.
    if (mrv::brennix::CGlobal::version() >= 40 && m_DBCam.CxProfilesCll().Count() >= 1)
        return OpenCxProfiles();
    if (m_Resolutions) {
        QWidget* w = m_Resolutions;
        m_Resolutions = nullptr;
        w->close();
        return nullptr;
    }
    if (!m_Cam)
        return nullptr;
    auto* picker = new ResolutionPopup(this, texts_.resolutionTextOffset);
    picker->TVStd(tvStandard());
    picker->Cam(m_Cam.get());
    connect(picker, &ResolutionPopup::ResClick, this,
            [this, picker](std::int16_t index) { m_Resolutions_ResClick(index, picker->chosenText()); });
    connect(picker, &ResolutionPopup::FrmUnload, this, [this] { m_Resolutions = nullptr; });
    m_Resolutions = picker;
    picker->popUpAt(commands_->below(QStringLiteral("resolution")));
    return picker;
}

void frmCamViewerb::m_Resolutions_ResClick(std::int16_t index, const QString& itemText)
{
    if (!m_Cam || !HasRight(kRightResolution) || restricted_)
        return;
    // The recording's header and frames belong to the stream it started on.
    if (isRecording()) {
        qCInfo(lcViewer, "camera %d: resolution kept while recording", int(Cod));
        return;
    }
    Resolution = static_cast<std::uint8_t>(index);
    // Every stream kind gets the address of the new resolution, so that the
    // choice takes effect whatever the camera sends.
    const ViewerStream::Choice stream =
        ViewerStream::For(*m_Cam, m_DBCam, StreamType, Resolution, ViewerStream::RemoteMode());
    if (!stream.url.isEmpty()) {
        CIMG->setMediaType(stream.mediaType);
        CIMG->setMediaURL(stream.url);
    }
    if (!stream_.selfContained())
        setEnabled(QStringLiteral("rec"), false);
    stream_.restartPictures();
    CropWnd();
    // The entry's four parts as every command entry of the camera has them,
    // so that the user-log viewer shows it whole.
    if (writeUserLog)
        writeUserLog(kUlChoice, text(288) + QLatin1Char('\t') + itemText + QLatin1Char('\t') + text(texts_.camera) +
                                    QLatin1Char('\t') + m_DBCam.Nm);
}

} // namespace mrv::client
