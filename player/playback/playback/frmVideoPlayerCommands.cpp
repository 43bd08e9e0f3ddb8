// The playback window's commands: what the keys of its three toolbars do,
// the speed menu on the fast keys, the jog dial's events and the companion
// windows (volume slider, image processing, zoom) the keys open and close.
#include "playback/frmVideoPlayer.h"

#include "playback/FastPlaySpeed.h"
#include "playback/PlaybackAudio.h"
#include "playback/PlaybackDewarp.h"
#include "playback/PlaybackFrameOut.h"
#include "playback/PlaybackSync.h"
#include "playback/PlaybackTimeLine.h"
#include "playback/PlaybackWindows.h"
#include "playback/frmSlider.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "imageproc/DewarpSettings.h"
#include "imageproc/frmImageProcCV.h"
#include "liveviewer/frmZoom.h"
#include "mrvclient/PopupMenu.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvuserlog/UserLogWriter.h"

#include "camera/C_DBCam.h"
#include "database/C_DBConnection.h"
#include "recording/CRecording.h"

#include "CHawkridge.h"

#include <QAction>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <cmath>
#include <cstring>

namespace mrv::player {
namespace {

using mrv::client::PopupMenu;

// AddFilter, SetFilterProps and RemoveFilter must all name this same id, or the settings and the
// removal would miss the filter that was added.
constexpr short kDewarpFilter = 3;

void writeUserLog(std::int32_t id, const QString& text)
{
    mrv::userlog::gbl_funcs::WriteUserLog(id, text);
}

// Right-button presses over the player keys (a key passes the press on to
// its toolbar).
class MouseDownFilter : public QObject {
public:
    // The parent must be the toolbar: eventFilter casts it to QWidget and reports positions in its
    // pixels. As the parent it also owns the filter.
    MouseDownFilter(QObject* parent, std::function<void(Qt::MouseButton, QPoint)> onDown)
        : QObject(parent), onDown_(std::move(onDown))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (e->button() == Qt::RightButton) {
                QPoint at = e->position().toPoint();
                // A press on a key carries the key's own coordinates, while the handler looks the
                // key up in toolbar coordinates. A press at (5, 4) on a key whose corner is at
                // (60, 2) is reported as (65, 6). A press on the toolbar itself needs no mapping.
                if (auto* w = qobject_cast<QWidget*>(watched); w && w->parentWidget() && w != parent())
                    at = w->mapTo(static_cast<QWidget*>(parent()), at);
                onDown_(e->button(), at);
                // Swallowed here, so the key does not pass the press on to the toolbar, where this
                // same filter would report it a second time.
                return true;
            }
        }
        // Other events, left presses among them, go on to their widget, so the keys still click.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(Qt::MouseButton, QPoint)> onDown_;
};

} // namespace

// Runs once, after the toolbars, their keys and tmrRefresh exist. A second run would connect each
// key again and carry out its command twice per click.
void frmVideoPlayer::connectCommands()
{
    // Every key by its name; a key's click, by the mouse or by code.
    const struct {
        QToolBar* bar;
        void (frmVideoPlayer::*click)(const QString&);
    } bars[] = {{tlbPlayerButtons, &frmVideoPlayer::PlayerKeyClick},
                {tlbFrameView, &frmVideoPlayer::FrameViewKeyClick},
                {tlbPlayMode, &frmVideoPlayer::PlayModeKeyClick}};
    // Actions without an object name get no command. QAction sends triggered only after a
    // checkable key has changed state, so the handlers read the new state from isChecked().
    // setChecked sends no triggered, so code can move a key without running its command.
    for (const auto& b : bars)
        for (QAction* a : b.bar->actions())
            if (!a->objectName().isEmpty())
                connect(a, &QAction::triggered, this, [this, a, click = b.click] { (this->*click)(a->objectName()); });
    auto* filter = new MouseDownFilter(tlbPlayerButtons, [this](Qt::MouseButton b, QPoint at) {
        PlayerButtonsMouseDown(b, at);
    });
    tlbPlayerButtons->installEventFilter(filter);
    // The press reaches the key's own button before the toolbar, so the filter has to sit on the
    // buttons too.
    for (QAction* a : tlbPlayerButtons->actions())
        if (QWidget* w = tlbPlayerButtons->widgetForAction(a))
            w->installEventFilter(filter);
    // A picture click or wheel turn while dewarping shows the frame again.
    connect(tmrRefresh, &QTimer::timeout, this, [this] {
        // Stopped first, so one start of the timer gives one redraw even when it is a repeating
        // timer.
        tmrRefresh->stop();
        ShowFrame(false);
    });
    BuildMenus();
    SetToolbarStyles();
}

// The menu is built once; a further call returns at once, so the Click connection is not doubled.
// Each item carries its choice's key, which DoMenuCommand reads back and SetSpeedFromMenu turns
// into a speed.
void frmVideoPlayer::BuildMenus()
{
    if (m_PUM)
        return;
    m_PUM = new PopupMenu(this);
    m_PUM->setObjectName(QStringLiteral("m_PUM"));
    m_PUM->setOwner(this);
    m_PUM->Clear();
    for (const FastPlaySpeed::Choice& c : FastPlaySpeed::menu())
        m_PUM->AddItem(c.caption, QString(), 0, 0, -1, false, true, c.key);
    m_PUM->StoreMenu(QStringLiteral("PLAYSPEED"));
    connect(m_PUM, &PopupMenu::Click, this, &frmVideoPlayer::DoMenuCommand);
}

void frmVideoPlayer::SetToolbarStyles()
{
    // Flat keys that light up under the pointer.
    for (QToolBar* bar : {tlbPlayMode, tlbFrameView, tlbPlayerButtons}) {
        bar->setMovable(false);
        bar->setFloatable(false);
        // Actions whose widget is not a QToolButton, such as separators, fail the cast and are
        // passed over.
        for (QAction* a : bar->actions())
            if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(a)))
                b->setAutoRaise(true);
    }
}

// ---- player keys ---------------------------------------------------------------

void frmVideoPlayer::PlayerKeyClick(const QString& name)
{
    // Even the same frame is drawn again after a key.
    lastShownFrame_ = -1;
    if (name == QLatin1String("play")) {
        DoPlay(true);
    } else if (name == QLatin1String("fback") || name == QLatin1String("fford")) {
        fastKeyClick(name);
    } else if (name == QLatin1String("pause")) {
        DoPause();
    } else if (name == QLatin1String("stop")) {
        // This stop rewinds; releasing a fast key calls DoStop(false) instead and does not.
        DoStop(true);
    } else if (name == QLatin1String("eq")) {
        // The click has already put the key down. Without configured image processing no dialog
        // opens, so the key is raised again.
        if (imageProcConfigured_)
            imageProcKey();
        else
            key(QStringLiteral("eq"))->setChecked(false);
    } else if (name == QLatin1String("vol")) {
        volumeKey(key(QStringLiteral("vol"))->isChecked());
    } else if (name == QLatin1String("prevtxt") || name == QLatin1String("nexttxt")) {
        // From the shown frame's second, as the texts are stored.
        const std::int64_t second = PlaybackTimeLine::secondOf(shownTime_);
        if (name == QLatin1String("prevtxt"))
            GoToPreviousText(second);
        else
            GoToNextText(second);
    }
}

// The keys' checked state decides what happens, not the click itself, so callers from code must
// set that state before they come here through PlayerKeyClick. A named key that is down plays; one
// that is up stops.
void frmVideoPlayer::fastKeyClick(const QString& name)
{
    QAction* back = key(QStringLiteral("fback"));
    QAction* forward = key(QStringLiteral("fford"));
    const bool isBack = name == QLatin1String("fback");
    // The two fast keys exclude each other.
    if (isBack && back->isChecked())
        forward->setChecked(false);
    // With "fback" playing, a click on "fford" puts that key down, raises "fback" here, and
    // DoPlay(false) below goes on with only the forward key down.
    if (!isBack && forward->isChecked())
        back->setChecked(false);
    if (!(isBack ? back : forward)->isChecked()) {
        // The key was released, so play ends without rewinding.
        DoStop(false);
        return;
    }
    DoPlay(false);
}

void frmVideoPlayer::volumeKey(bool down)
{
    if (!down) {
        if (VolumeSlider) {
            frmSlider* slider = VolumeSlider;
            // Forgotten before close(), because the slider deletes itself on closing and its
            // Unload handler must find nothing left to clear.
            VolumeSlider = nullptr;
            slider->close();
        }
        writeUserLog(5021, logLabel_);
        return;
    }
    if (!VolumeSlider) {
        auto* slider = new frmSlider(this);
        slider->setAttribute(Qt::WA_DeleteOnClose);
        // audio_ is tested at each change, not once here, because a recording may have no sound
        // and handOver drops the sound player.
        connect(slider, &frmSlider::SliderChanged, this, [this](std::int16_t v) {
            if (audio_)
                audio_->setVolume(static_cast<std::uint8_t>(v));
        });
        // The comparison keeps a late Unload of an old slider from clearing the pointer to a newer
        // one.
        connect(slider, &frmSlider::Unload, this, [this, slider] {
            if (VolumeSlider == slider)
                VolumeSlider = nullptr;
        });
        VolumeSlider = slider;
    }
    // Above the volume key; kept inside the window when that is too narrow.
    QWidget* volKey = tlbPlayerButtons->widgetForAction(key(QStringLiteral("vol")));
    int left = volKey ? volKey->mapTo(this, QPoint(0, 0)).x() : 0;
    // In a window 300 wide, a slider 80 wide over a key at 250 would end at 330, so it moves left
    // to 220.
    if (left + frmSlider::kWidth > width())
        left = width() - frmSlider::kWidth;
    VolumeSlider->move(left, tlbPlayerButtons->y() - frmSlider::kHeight);
    // Without a sound player the slider stands at 100, and moving it changes nothing.
    VolumeSlider->setValue(audio_ ? audio_->Volume() : 100);
    VolumeSlider->show();
    VolumeSlider->raise();
    writeUserLog(5019, logLabel_);
}

// Whether the dialog is open decides between opening and closing, not the key's state. The key is
// then set to match: down after opening, up when the dialog reports Unload.
void frmVideoPlayer::imageProcKey()
{
    if (ImageProcDialog) {
        frmImageProcCV* dialog = ImageProcDialog;
        ImageProcDialog = nullptr;
        dialog->close();
        return;
    }
    auto* dialog = new frmImageProcCV(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    // A failing control call still shows the frame again.
    connect(dialog, &frmImageProcCV::Equalize, this, [this](double level) {
        CImg->Equalize(level);
        ShowFrame(false);
    });
    // The control's new levels show only when the frame is drawn again, so the redraw follows the
    // call; this makes a change visible in a stopped window too.
    connect(dialog, &frmImageProcCV::AdjustLevels, this, [this](std::int16_t black, std::int16_t white, double gamma) {
        CImg->AdjustLevels(black, white, gamma);
        ShowFrame(false);
    });
    connect(dialog, &frmImageProcCV::Unload, this, [this, dialog] {
        if (ImageProcDialog == dialog)
            ImageProcDialog = nullptr;
        key(QStringLiteral("eq"))->setChecked(false);
    });
    ImageProcDialog = dialog;
    dialog->GetImageProcValues(imageProcText_);
    const QRect me = frameGeometry();
    // QRect::right() is the last pixel inside, hence the 1: a frame at x 100 and 640 wide ends at
    // 739, and the dialog starts at 740, touching it without overlap.
    dialog->move(me.right() + 1, me.top());
    dialog->show();
    key(QStringLiteral("eq"))->setChecked(true);
    writeUserLog(5017, logLabel_);
}

// ---- speed menu ----------------------------------------------------------------

void frmVideoPlayer::PlayerButtonsMouseDown(Qt::MouseButton button, QPoint at)
{
    if (button != Qt::RightButton || !m_PUM)
        return;
    // actionAt expects toolbar pixels, which the press filter supplies, and gives null between the
    // keys. Only the two fast keys have a menu.
    QAction* over = tlbPlayerButtons->actionAt(at);
    if (!over || (over->objectName() != QLatin1String("fback") && over->objectName() != QLatin1String("fford")))
        return;
    m_PUM->LoadMenu(QStringLiteral("PLAYSPEED"));
    m_PUM->Show(PopupMenu::kAtPointer, PopupMenu::kAtPointer);
}

void frmVideoPlayer::DoMenuCommand(int item)
{
    if (item == 0 || !m_PUM)
        return;
    // The part before the first '#' names the kind of command. The whole key is passed on, since
    // the speed is read from it.
    const QString chosen = m_PUM->ItemKey(item);
    if (chosen.section(QLatin1Char('#'), 0, 0) == QLatin1String("PlaySpeed"))
        SetSpeedFromMenu(chosen);
}

void frmVideoPlayer::SetSpeedFromMenu(const QString& menuKey)
{
    const std::optional<float> speed = FastPlaySpeed::ofMenuKey(menuKey);
    // A key that names no speed leaves the speed, its label and the running play as they were.
    if (!speed)
        return;
    FastSpeed = *speed;
    ApplySpeed();
}

// Clicking the fast key by code does not toggle it. It is still down, so fastKeyClick takes its
// DoPlay(false) branch and play restarts at FastSpeed instead of stopping.
void frmVideoPlayer::ApplySpeed()
{
    lblSpeed->setText(FastPlaySpeed::label(FastSpeed));
    // A running fast play goes on at the new speed; a stopped window stays.
    if (key(QStringLiteral("fback"))->isChecked())
        PlayerKeyClick(QStringLiteral("fback"));
    else if (key(QStringLiteral("fford"))->isChecked())
        PlayerKeyClick(QStringLiteral("fford"));
}

// ---- jog dial ------------------------------------------------------------------

void frmVideoPlayer::JogShuttleMove(std::int32_t, std::int32_t dialState)
{
    QAction* back = key(QStringLiteral("fback"));
    QAction* forward = key(QStringLiteral("fford"));
    // The sign of dialState is the direction, negative for backward, and 0 is the rest position.
    if (dialState == 0) {
        // Back at rest: the fast play stops where it is.
        if (back->isChecked()) {
            // Raised before the click by code: fastKeyClick then finds the key up and stops. Were
            // it still down, the same call would start the play again.
            back->setChecked(false);
            PlayerKeyClick(QStringLiteral("fback"));
        } else if (forward->isChecked()) {
            forward->setChecked(false);
            PlayerKeyClick(QStringLiteral("fford"));
        }
        return;
    }
    FastSpeed = FastPlaySpeed::ofShuttle(dialState);
    if (dialState < 0) {
        // Frames count from 1, so there is nothing to play backward from frame 1; likewise nothing
        // forward from frame TotalFrames() below.
        if (currentFrame_ == 1)
            return;
        back->setChecked(true);
    } else {
        if (currentFrame_ == TotalFrames())
            return;
        forward->setChecked(true);
    }
    // setChecked alone starts nothing. ApplySpeed finds a fast key down and runs its command, and
    // that starts the play.
    ApplySpeed();
}

// ---- frame-view keys -----------------------------------------------------------

void frmVideoPlayer::FrameViewKeyClick(const QString& name)
{
    // "syncmaster", "zoom" and "dewarp" are on-off keys and hand on the state they have after the
    // click; the others act once per click.
    if (name == QLatin1String("print"))
        PrintFrame();
    else if (name == QLatin1String("save"))
        SaveFrame();
    else if (name == QLatin1String("stretch"))
        fitKey();
    else if (name == QLatin1String("syncmaster"))
        masterKey(key(name)->isChecked());
    else if (name == QLatin1String("zoom"))
        zoomKey(key(name)->isChecked());
    else if (name == QLatin1String("dewarp"))
        dewarpKey(key(name)->isChecked());
    // "synched" has no action of its own: the master reads it.
}

void frmVideoPlayer::SaveFrame()
{
    PlaybackFrameOut(*this).save();
}

void frmVideoPlayer::PrintFrame()
{
    PlaybackFrameOut(*this).print();
}

void frmVideoPlayer::fitKey()
{
    ShowFrame(false);
    FitToPicture();
    // Read after FitToPicture, so that it holds the place of the window as fitted.
    SavedPosition = pos();
    layoutControls();
    writeUserLog(5014, logLabel_);
}

// Taking the master role makes the other windows give it up; giving it up touches this window
// alone, and the list is then left without a master.
void frmVideoPlayer::masterKey(bool down)
{
    if (down) {
        // One master: every other window of the list lets go first.
        PlaybackSync(session::PlayerWindows()).releaseMastersBut(this);
        setSyncMaster(true);
        writeUserLog(5015, logLabel_);
    } else {
        setSyncMaster(false);
        writeUserLog(5045, logLabel_);
    }
}

void frmVideoPlayer::zoomKey(bool down)
{
    if (!down) {
        if (ZoomWindow) {
            mrv::client::frmZoom* zoom = ZoomWindow;
            // Cleared before close(), so that the Closed handler below finds no match and the
            // window that deletes itself is no longer referred to.
            ZoomWindow = nullptr;
            zoom->close();
        }
        return;
    }
    if (ZoomWindow)
        return;
    auto* zoom = new mrv::client::frmZoom(this);
    zoom->setAttribute(Qt::WA_DeleteOnClose);
    zoom->setWindowTitle(windowTitle());
    // Closed by its own frame: the key comes up.
    connect(zoom, &mrv::client::frmZoom::Closed, this, [this, zoom] {
        if (ZoomWindow == zoom)
            ZoomWindow = nullptr;
        key(QStringLiteral("zoom"))->setChecked(false);
    });
    ZoomWindow = zoom;
    zoom->show();
    // Fills the new window at once instead of at the next pointer move. ZoomWindow must be set by
    // now, as UpdateZoomWindow does nothing without it.
    UpdateZoomWindow();
}

// The filter goes on and off with the key, but its settings are sent only once per window: later
// presses find dewarp_ set and just add the filter. Each path ends in ShowFrame, so a stopped
// window also shows the change.
void frmVideoPlayer::dewarpKey(bool down)
{
    if (!down) {
        CImg->RemoveFilter(kDewarpFilter);
        ShowFrame(false);
        return;
    }
    CImg->AddFilter(kDewarpFilter);
    if (!dewarp_.isSet()) {
        QString items; // a camera that cannot be read names no factor
        mrv::brennix::C_DBCam camera;
        // The camera object needs its connection before LoadCamera, whose result 0 means it was
        // read. A negative camId_, the value before a recording is bound, skips the query.
        camera.setDBConn(&session::Db());
        if (camId_ >= 0 && camera.LoadCamera(camId_) == 0)
            items = QString::fromStdString(camera.Hawkridge().InittabProgs());
        const std::optional<float> factor = PlaybackDewarp::factorOf(items);
        // This return comes before setHandedOver, so isSet() stays false.
        if (!factor) {
            // The settings are tried again at the next press.
            mrv::login::messageBoxes().show(this, QMessageBox::Critical, windowTitle(),
                                            QStringLiteral("DEWARP: not a number"), QMessageBox::Ok);
            ShowFrame(false);
            return;
        }
        CImg->SetFilterProps(kDewarpFilter, QVariant(DewarpSettings::firstView(*factor).block()));
        // Noted only after the settings went to the control; from here on DewarpFactor() gives
        // this factor.
        dewarp_.setHandedOver(*factor);
    }
    ShowFrame(false);
}

// ---- play-mode keys ------------------------------------------------------------

void frmVideoPlayer::PlayModeKeyClick(const QString& name)
{
    if (name == QLatin1String("navigator"))
        handOver(static_cast<int>(frmPlayerWindow::Kind::Mosaic));
    else if (name == QLatin1String("smartsearch"))
        handOver(static_cast<int>(frmPlayerWindow::Kind::SmartSearch));
}

// Moves the recording to a new window of the given kind and closes this one. The order matters:
// everything here that reads the recording stops first, then ownership passes, then this window
// closes.
void frmVideoPlayer::handOver(int kind)
{
    if (!rec_)
        return;
    // The sound player reads the recording: it goes before the recording does.
    if (audio_) {
        audio_->StopPlay();
        audioPlaying_ = false;
    }
    // With the clock stopped, no further play step can reach for the recording after it has gone.
    // The sound player is kept until then, because haltClock stops the sound as well.
    haltClock();
    audio_.reset();
    // Has to stand before close(), which runs closeEvent at once: it marks the recording as one to
    // keep open and the program as one to keep running.
    HandingOver = true;
    PlaybackWindow* window = NewPlaybackWindow(static_cast<frmPlayerWindow::Kind>(kind));
    window->setRecID(recId_);
    // Taken before the recording is bound, because the new window may close and delete itself
    // while binding. After setRecDSC only this guarded pointer may be used, not window.
    QPointer<QWidget> alive(window->playbackWidget());
    // Ownership moves with the call. takeRecording() gives null when this window only shows a
    // recording that another one owns.
    window->setRecDSC(takeRecording());
    // A window that could not bind the recording has closed itself.
    if (alive)
        alive->show();
    closingFromCode_ = true;
    close();
}

} // namespace mrv::player
