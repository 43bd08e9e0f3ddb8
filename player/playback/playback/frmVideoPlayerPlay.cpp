// The playback window playing: the frames decoded while it plays, the play
// clock and its modes, and the synchronisation of the windows played together.
#include "playback/frmVideoPlayer.h"
#include "playback/VideoPlayerParts.h"

#include "playback/HiResTimerHub.h"
#include "playback/PlayDecoding.h"
#include "playback/PlaybackAudio.h"
#include "playback/PlaybackWindows.h"

#include "MorvaneCamControl/CMorvaneCamCtrl.h"
#include "imageproc/frmImageProcCV.h"
#include "liveviewer/frmZoom.h"
#include "mrv/pesgrove/Pesgrove.h"
#include "mrv/qtpost/CrossThread.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/WindowLoop.h"

#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "database/PrmSettings.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mrv::player {

using namespace video_parts;

// ---- decoding on the decoder thread ----------------------------------------------

namespace {
// A JPEG recording played forward has this many frames on the decoder
// thread at most: one decoded while the window shows the one before.
constexpr std::size_t kJpegFramesOnTheWay = 2;
// A stopped window lets its decoder thread go this long after its last
// move's picture came.
constexpr int kIdleReleaseMs = 3000;
} // namespace

bool frmVideoPlayer::ensureDecoder()
{
    PlayDecoding& d = *play_;
    if (d.unusable || d.config.isEmpty())
        return false;
    if (d.worker)
        return true;
    int colour = 0, width = 0, height = 0;
    if (!CImg->PictureInput(colour, width, height))
        return false;
    d.plan.setPictureBytes(std::max<std::size_t>(
        1, mrv::pesgrove::ImageSize(colour, mrv::pesgrove::DefaultPitch(colour, width), height)));
    // The thread's answers come to this window's thread as queued calls; the
    // window waits for the thread to end before it goes.
    d.worker = std::make_unique<PlaybackDecoder>(
        d.format, d.config, colour,
        [this](std::uint64_t tag, std::shared_ptr<const PlaybackDecoder::Picture> picture) {
            mrv::qtpost::invokeAcrossThreads(this, [this, tag, picture = std::move(picture)] {
                onDecodedPicture(tag, picture);
            });
        },
        [this](std::uint64_t tag, std::vector<std::int32_t> frames, bool lasting) {
            mrv::qtpost::invokeAcrossThreads(this, [this, tag, frames = std::move(frames), lasting] {
                onDecoderFailure(tag, frames, lasting);
            });
        });
    return true;
}

PlaybackDecodePlan::Motion frmVideoPlayer::motion() const
{
    if (!playing_)
        return PlaybackDecodePlan::Motion::Still;
    return speed_ >= 0 ? PlaybackDecodePlan::Motion::Forward : PlaybackDecodePlan::Motion::Backward;
}

PlaybackDecodePlan::Sent frmVideoPlayer::sendJob(std::int32_t n)
{
    PlaybackDecoder::Job job;
    const PlaybackDecodePlan::Sent sent = play_->plan.jobFor(*rec_, n, motion(), job);
    if (sent == PlaybackDecodePlan::Sent::Sent)
        play_->worker->submit(std::move(job));
    return sent;
}

void frmVideoPlayer::readAheadBehind(std::int32_t n)
{
    PlaybackDecoder::Job job;
    if (play_->plan.readAheadFor(*rec_, n, job))
        play_->worker->submit(std::move(job));
}

bool frmVideoPlayer::showFromDecoder()
{
    PlayDecoding& d = *play_;
    if (!ensureDecoder())
        return false;
    const std::int32_t n = currentFrame_;
    d.labelTime = 0;
    ++d.idleTurn;
    // A move while it plays (the slider, the jog dial): the pictures still
    // on their way from before it are not shown.
    if (playing_ && !d.fromPlayStep) {
        d.plan.leaveChain();
        d.movedTo = n;
    }
    std::int32_t ignored = 0;
    std::int64_t date = 0;
    rec_->GetImageDataUTC(n, ignored, date);
    const PlaybackDecodePlan::Picture cached = d.plan.kept(n);
    if (!playing_ && d.pending == 0 && d.presented == n && d.shown && d.shown->frame == n) {
        // The frame the window shows, again (a refresh, new filters).
        fetchedTime_ = date;
        lastShownFrame_ = n;
        presentPicture(d.shown, 0);
    } else if (cached) {
        fetchedTime_ = date;
        lastShownFrame_ = n;
        d.pending = 0;
        presentPicture(cached, 0);
    } else {
        // Playing a JPEG recording forward, the frame waits while the ones
        // before it are decoded: the decoder then takes the frame the clock
        // has reached by then.
        const bool waits =
            playing_ && speed_ >= 0 && rec_->VideoFormat() == 0 && d.plan.framesAsked() >= kJpegFramesOnTheWay;
        if (!waits && !d.plan.asked(n)) {
            const PlaybackDecodePlan::Sent sent = sendJob(n);
            if (sent == PlaybackDecodePlan::Sent::Failed)
                return false;
            if (sent == PlaybackDecodePlan::Sent::TargetMissing) {
                showNoPicture(date);
                releaseWhenIdle();
                return true;
            }
        }
        // The play step asks no more for this frame; its picture is shown
        // when it comes.
        fetchedTime_ = date;
        lastShownFrame_ = n;
        d.pending = n;
    }
    if (speed_ < 0 && playing_)
        readAheadBehind(n);
    return true;
}

void frmVideoPlayer::sendWaitingFrame()
{
    PlayDecoding& d = *play_;
    if (!rec_ || rec_->VideoFormat() != 0 || !playing_ || speed_ < 0 || d.pending == 0 ||
        d.plan.framesAsked() >= kJpegFramesOnTheWay || d.plan.asked(d.pending))
        return;
    if (sendJob(d.pending) != PlaybackDecodePlan::Sent::Sent) {
        showFrameHere();
        if (d.stopWhenShown)
            DoStop(false);
    }
}

void frmVideoPlayer::WaitForPicture()
{
    // A group's decode at most; the decoder's answers and the timers run
    // meanwhile, the keys wait; a close (the player's end) ends the wait.
    mrv::windows::WindowLoop loop(this);
    while (play_->pending != 0 && !playing_ &&
           loop.pump(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents)) {
    }
}

void frmVideoPlayer::releaseWhenIdle()
{
    PlayDecoding& d = *play_;
    if (playing_ || d.pending != 0 || d.plan.framesAsked() != 0)
        return;
    // Several windows may be open: one that has not moved for a while
    // keeps no decoder threads; its next move sets a decoder up again.
    QTimer::singleShot(kIdleReleaseMs, this, [this, turn = d.idleTurn] {
        PlayDecoding& p = *play_;
        if (turn != p.idleTurn || playing_ || p.pending != 0 || p.plan.framesAsked() != 0)
            return;
        p.worker.reset();
        p.plan.decoderGone();
    });
}

bool frmVideoPlayer::setUpControlAgain(std::int32_t n)
{
    // A filter change (image processing, dewarp) or a new window size makes
    // the control set itself up again from the next frame it decodes: the
    // key frame of n, decoded hidden, does that without the chain.
    const std::int32_t key = std::max(1, rec_->GetPrevIFrameNum(n));
    QByteArray data;
    std::int32_t size = 0;
    std::int64_t date = 0;
    std::uint8_t type = 0;
    rec_->GetImageUTC(key, data, size, date, &type, kAsRecorded, QVariant(kAsRecorded), 0);
    if (size <= 0)
        return false;
    data.truncate(size);
    CImg->Decode(QVariant(data), static_cast<long>(type) + 65536);
    lastDecodedFrame_ = key;
    return true;
}

void frmVideoPlayer::presentPicture(const std::shared_ptr<const PlaybackDecoder::Picture>& picture, int hidden)
{
    const auto show = [&] {
        return CImg->ShowPicture(picture->bytes.data(), picture->pitch, picture->colour, picture->width,
                                 picture->height) == 0;
    };
    if (!show() && !(setUpControlAgain(picture->frame) && show())) {
        // The control now wants pictures of another form: a new thread for
        // the next ones, and this one shown the window's own way.
        endPlayDecoding();
        play_->worker.reset();
        showFrameHere();
        emit FrameShown(currentFrame_);
        return;
    }
    play_->presented = picture->frame;
    play_->shown = picture;
    if (picture->frame >= play_->movedTo)
        play_->movedTo = 0;
    hiddenDecodes_ = hidden;
    frameHasData_ = true;
    const std::int64_t t = frameTime(*rec_, picture->frame);
    showTimeLabel(t);
    shownTime_ = t;
    if (picture->frame == 1)
        frame1ShownTime_ = t;
    update();
    if (ZoomWindow)
        UpdateZoomWindow();
    if (play_->labelTime != 0 && picture->frame == currentFrame_) {
        showTimeLabel(play_->labelTime);
        showEventText(play_->labelTime);
        play_->labelTime = 0;
    } else {
        showEventText(shownTime_);
    }
    emit FrameShown(picture->frame);
}

void frmVideoPlayer::onDecodedPicture(std::uint64_t tag, const std::shared_ptr<const PlaybackDecoder::Picture>& picture)
{
    PlayDecoding& d = *play_;
    if (d.plan.tooLate(tag) || !rec_)
        return;
    d.plan.answered(picture->frame, tag);
    // Going forward a picture on the way to the frame the window is at is
    // shown too: when the decoder is a little slower than the clock, the
    // frame asked for moves on before its picture comes.
    const bool onTheWay = (speed_ >= 0 || !playing_) && d.pending != 0 && tag >= d.plan.chainTag() &&
                          (picture->frame > d.presented || (d.movedTo != 0 && picture->frame >= d.movedTo)) &&
                          picture->frame < d.pending;
    if (picture->frame == d.pending || onTheWay) {
        const bool last = picture->frame == d.pending;
        if (last)
            d.pending = 0;
        presentPicture(picture, picture->hidden);
        if (last && d.stopWhenShown)
            DoStop(false);
    }
    if (speed_ < 0 && playing_)
        d.plan.keep(picture, currentFrame_);
    sendWaitingFrame();
    releaseWhenIdle();
}

void frmVideoPlayer::onDecoderFailure(std::uint64_t tag, const std::vector<std::int32_t>& frames, bool lasting)
{
    PlayDecoding& d = *play_;
    if (lasting)
        d.unusable = true;
    if (d.plan.tooLate(tag) || !rec_)
        return;
    bool pendingLost = false;
    for (std::int32_t f : frames)
        if (d.plan.answered(f, tag))
            pendingLost = pendingLost || f == d.pending;
    d.plan.jobFailed(tag);
    // The frame the window is at: shown the window's own way.
    if (pendingLost) {
        showFrameHere();
        emit FrameShown(currentFrame_);
        if (d.stopWhenShown)
            DoStop(false);
    }
    sendWaitingFrame();
    releaseWhenIdle();
}

void frmVideoPlayer::endPlayDecoding()
{
    PlayDecoding& d = *play_;
    if (d.worker)
        d.worker->cancel();
    d.plan.dropAll();
    if (d.pending != 0 && d.presented > 0 && rec_) {
        // The window stays at the frame it shows.
        currentFrame_ = lastShownFrame_ = d.presented;
        fetchedTime_ = frameTime(*rec_, currentFrame_);
        sliderByCode_ = true;
        sldPos->setValue(timeLine_.valueAt(fetchedTime_));
        sliderByCode_ = false;
    }
    d.pending = 0;
    d.movedTo = 0;
    d.stopWhenShown = false;
}

void frmVideoPlayer::showTimeLabel(std::int64_t utc)
{
    lblframe->setText(localText(utc));
    // The designed width fits the digital-readout face; a wider face or a
    // longer date form widens the label rather than cut the time off.
    lblframe->ensurePolished(); // the style sheet's bold face
    const int need = lblframe->fontMetrics().horizontalAdvance(lblframe->text()) + 6;
    if (need > lblframe->width()) {
        lblframe->setFixedWidth(need);
        layoutControls();
    }
}

void frmVideoPlayer::showEventText(std::int64_t utc)
{
    const QString text = GetTextAt(utc);
    lblEvent->setText(text);
    picEvent->setToolTip(text);
}

void frmVideoPlayer::onSlider(int value)
{
    if (sliderByCode_ || !rec_)
        return;
    const std::int64_t t = timeLine_.timeAt(value);
    std::int64_t probe = t;
    const std::int32_t n = rec_->GetFrameIndexByDateUTC(probe, false);
    SetFrame(n, false, true, false);
    showTimeLabel(t);
    showEventText(t);
    if (play_->pending == n)
        play_->labelTime = t;
}

void frmVideoPlayer::GoToDate(std::int64_t localFileTime)
{
    if (!rec_)
        return;
    std::int64_t t = localFileTime;
    SetFrame(rec_->GetFrameIndexByDate(t, false), true, true, false);
}

void frmVideoPlayer::GoToDateUTC(std::int64_t utcFileTime)
{
    if (!rec_)
        return;
    std::int64_t t = utcFileTime;
    const std::int32_t n = rec_->GetFrameIndexByDateUTC(t, false);
    if (Synched() && n == currentFrame_)
        return;
    SetFrame(n, true, true, false);
}

// ---- play clock ------------------------------------------------------------

void frmVideoPlayer::setTmInterval(int ms)
{
    tmInterval_ = ms;
    if (!hub_) {
        hub_ = HiResTimerHub::Instance();
        hub_->Add(timerName_, 20, false);
    }
    hub_->SetInterval(timerName_, ms);
}

bool frmVideoPlayer::Playing() const
{
    return !key(QStringLiteral("play"))->isEnabled();
}

void frmVideoPlayer::onTimer(const QString& name)
{
    if (name != timerName_ || !hub_)
        return;
    timerRunning_ = true;
    const std::int64_t k = hub_->ElapsedIntervals(name);
    PlayTime.AddMilliseconds(static_cast<std::int32_t>(std::llround(static_cast<double>(k) * tmInterval_ * speed_)));
    PlayStep();
    timerRunning_ = false;
}

void frmVideoPlayer::PlayStep()
{
    // The last frame's picture is on its way; the play stops when it comes.
    if (!rec_ || play_->stopWhenShown)
        return;
    const auto t0 = std::chrono::steady_clock::now();
    if (skipTicks_ > 0) {
        --skipTicks_;
        return;
    }
    std::int64_t t = PlayTime.DateTime;
    const std::int32_t n = rec_->GetFrameIndexByDateUTC(t, true);
    // Over a hole the clock jumps to the frame the search gave.
    const std::int64_t clockSecond = PlayTime.DateTime / (1000 * kTicksPerMs);
    if (std::llabs(t / (1000 * kTicksPerMs) - clockSecond) >= 1)
        PlayTime.DateTime = t;
    const bool atEnd = (speed_ < 0 && n <= 1) || (speed_ > 0 && n >= rec_->TotalFrames());
    // At an end the last frame is decoded as the others were: stopped first,
    // the window would decode its whole chain itself.
    play_->stopWhenShown = atEnd && n != lastShownFrame_ && playing_;
    if (atEnd && !play_->stopWhenShown)
        DoStop(false);
    if (n != lastShownFrame_) {
        play_->fromPlayStep = true;
        SetFrame(n, true, false, true);
        play_->fromPlayStep = false;
    }
    if (play_->stopWhenShown && play_->pending == 0)
        DoStop(false);
    if (audio_) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        skipTicks_ = static_cast<int>(ms.count() / 40);
    }
}

void frmVideoPlayer::setPlayKeys(bool playing, bool fast)
{
    key(QStringLiteral("play"))->setEnabled(!playing || fast);
    key(QStringLiteral("pause"))->setEnabled(playing);
    key(QStringLiteral("stop"))->setEnabled(true);
    if (!playing || !fast) {
        key(QStringLiteral("fback"))->setChecked(false);
        key(QStringLiteral("fford"))->setChecked(false);
    }
    lblSpeed->setVisible(playing && fast);
    key(QStringLiteral("print"))->setEnabled(!playing);
    key(QStringLiteral("save"))->setEnabled(!playing);
    emit PlayStateChanged();
}

void frmVideoPlayer::DoPlay(bool normalSpeed)
{
    skipTicks_ = 0;
    if (hub_) {
        hub_->SetEnabled(timerName_, false);
        hub_->SetInterval(timerName_, tmInterval_);
    }
    if (normalSpeed) {
        speed_ = 1.0;
    } else if (key(QStringLiteral("fback"))->isChecked()) {
        speed_ = -FastSpeed;
        key(QStringLiteral("fford"))->setChecked(false);
    } else {
        speed_ = FastSpeed;
        key(QStringLiteral("fback"))->setChecked(false);
    }
    audioPlaying_ = false;
    bool timer = true;
    if (audio_ && normalSpeed) {
        if (audio_->SetPosition(shownTime_) != -1) {
            audioPlaying_ = true;
            timer = false;
            audio_->Play();
        }
    } else if (audio_) {
        audio_->StopPlay();
    }
    if (timer && hub_)
        hub_->SetEnabled(timerName_, true);
    // A new speed or direction: what the decoder thread does for the old
    // one is of no more use.
    endPlayDecoding();
    playing_ = true;
    setPlayKeys(true, !normalSpeed);
    writeUserLog(5029, logLabel_ + QLatin1Char('\t') + QString::number(speed_));
}

void frmVideoPlayer::haltClock()
{
    if (audio_) {
        audio_->StopPlay();
        audioPlaying_ = false;
    }
    if (hub_)
        hub_->SetEnabled(timerName_, false);
    playing_ = false;
    endPlayDecoding();
    // A stopped window keeps no decoder threads (several windows may be
    // open); the next play sets a decoder up again.
    play_->worker.reset();
    setPlayKeys(false, false);
}

void frmVideoPlayer::DoPause()
{
    haltClock();
    writeUserLog(5031, logLabel_ + QLatin1Char('\t') + QString::number(currentFrame_));
}

void frmVideoPlayer::DoStop(bool rewind)
{
    haltClock();
    if (rewind)
        SetFrame(1, true, true, false);
    writeUserLog(5027, logLabel_);
}

void frmVideoPlayer::onJogTimer()
{
    QWidget* front = QApplication::activeWindow();
    const bool inFront = front && (front == this || (parentWidget() && front == parentWidget()->parentWidget()));
    if (inFront) {
        if (!jog_) {
            PendingJogSteps = 0;
            AttachJog();
        } else if (PendingJogSteps != 0) {
            if ((currentFrame_ <= 1 && PendingJogSteps < 0) || (currentFrame_ >= TotalFrames() && PendingJogSteps > 0))
                return;
            const std::int32_t target = currentFrame_ + PendingJogSteps;
            PendingJogSteps = 0;
            SetFrame(target, true, true, false);
        }
    } else if (jog_) {
        DetachJog();
    }
}

void frmVideoPlayer::AttachJog()
{
    if (!textShortcut_) {
        textShortcut_ = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
        connect(textShortcut_, &QShortcut::activated, this, &frmVideoPlayer::StartText);
    }
    jog_ = session::JogDial();
    if (!jog_)
        jog_ = this; // the window is attached even where no dial exists
    else
        connectJogDial(jog_);
    emit JogAttached(jog_ == this ? nullptr : jog_.data());
}

void frmVideoPlayer::DetachJog()
{
    delete textShortcut_;
    textShortcut_ = nullptr;
    QObject* dial = jog_ == this ? nullptr : jog_.data();
    if (dial)
        disconnect(dial, nullptr, this, nullptr);
    jog_ = nullptr;
    emit JogDetached(dial);
}

// ---- synchronisation -------------------------------------------------------

bool frmVideoPlayer::SyncMaster() const
{
    return key(QStringLiteral("syncmaster"))->isChecked();
}

void frmVideoPlayer::setSyncMaster(bool on)
{
    key(QStringLiteral("syncmaster"))->setChecked(on);
    auto* synched = key(QStringLiteral("synched"));
    if (on)
        synched->setChecked(false);
    synched->setEnabled(!on && session::HasMainWindow());
}

bool frmVideoPlayer::Synched() const
{
    return !embedded_ && key(QStringLiteral("synched"))->isChecked();
}

void frmVideoPlayer::setSynched(bool on)
{
    if (!embedded_)
        key(QStringLiteral("synched"))->setChecked(on);
}

void frmVideoPlayer::driveFollowers()
{
    const std::int64_t t =
        mrv::brennix::modTimeFuncs::DateToFileTime(PlayTime.FullDate(), PlayTime.Millisecond());
    for (QWidget* w : playerWindows()) {
        auto* p = qobject_cast<frmVideoPlayer*>(w);
        if (p && p != this && p->Synched() && !p->SyncMaster())
            p->GoToDateUTC(t);
    }
}

} // namespace mrv::player
