// What the playback window shows: the frame on the screen, and the layout of
// the picture, the keys and the time line around it.
#include "playback/frmVideoPlayer.h"
#include "playback/VideoPlayerParts.h"

#include "playback/HiResTimerHub.h"
#include "playback/PlaybackGeometry.h"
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
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QScreen>
#include <QShortcut>
#include <QSlider>
#include <QPalette>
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

// ---- frame display -------------------------------------------------------

void frmVideoPlayer::SetFrame(std::int32_t n, bool updateSlider, bool updatePlayTime, bool sequential)
{
    if (!rec_ || n < 1 || n > rec_->TotalFrames())
        return;
    currentFrame_ = n;
    if (updatePlayTime) {
        PlayTime.DateTime = frameTime(*rec_, n);
        if (audio_) {
            audio_->StopPlay();
            audio_->SetPosition(PlayTime.DateTime);
            if (audioPlaying_)
                audio_->Play();
        }
    }
    ShowFrame(sequential);
    if (updateSlider) {
        sliderByCode_ = true;
        sldPos->setValue(timeLine_.valueAt(fetchedTime_));
        sliderByCode_ = false;
    }
    if (SyncMaster())
        driveFollowers();
}

void frmVideoPlayer::paintBlack()
{
    frameHasData_ = false;
    CImg->SetImage(QVariant(), 0);
    update();
}

void frmVideoPlayer::ShowFrame(bool sequential)
{
    Q_UNUSED(sequential);
    if (!rec_)
        return;
    // Decoding a frame's chain takes up to a group of frames: the decoder
    // thread does it for every move, the play step's and the others, and
    // the window's thread stays free meanwhile.
    if (!play_->decodeHere && showFromDecoder())
        return;
    showFrameHere();
}

void frmVideoPlayer::showFrameHere()
{
    // This picture replaces any still on its way from the decoder thread.
    play_->pending = 0;
    play_->presented = 0;
    play_->plan.leaveChain();
    hiddenDecodes_ = 0;
    QByteArray data;
    std::int32_t size = 0;
    std::int64_t date = 0;
    std::uint8_t type = 0;
    bool fetched = true;
    if (rec_->VideoFormat() == 0) {
        rec_->GetImageUTC(currentFrame_, data, size, date, &type, kAsRecorded, QVariant(kAsRecorded), 0);
    } else if (!FetchFrame(currentFrame_, data, size, date, type)) {
        fetched = false;
        if (currentFrame_ != 1) {
            lastShownFrame_ = currentFrame_;
            DoStop(true);
            return;
        }
    }
    if (!fetched || size <= 0) {
        showNoPicture(date);
        return;
    }
    fetchedTime_ = date;
    data.truncate(size);
    CImg->Decode(QVariant(data), type);
    frameHasData_ = true;
    const std::int64_t t = frameTime(*rec_, currentFrame_);
    showTimeLabel(t);
    shownTime_ = t;
    if (currentFrame_ == 1)
        frame1ShownTime_ = t;
    update();
    if (ZoomWindow)
        UpdateZoomWindow();
    showEventText(shownTime_);
    lastShownFrame_ = currentFrame_;
    emit FrameShown(currentFrame_);
}

void frmVideoPlayer::showNoPicture(std::int64_t date)
{
    play_->pending = 0;
    play_->presented = 0;
    fetchedTime_ = date;
    paintBlack();
    // The frame time keeps its text.
    showEventText(shownTime_);
    lastShownFrame_ = currentFrame_;
    emit FrameShown(currentFrame_);
}

bool frmVideoPlayer::FetchFrame(std::int32_t n, QByteArray& data, std::int32_t& size, std::int64_t& date,
                                std::uint8_t& type)
{
    const std::int32_t total = rec_->TotalFrames();
    const std::int32_t target = ((n - 1) % total) + 1;
    auto request = [&](std::int32_t f) {
        size = 0;
        rec_->GetImageUTC(f, data, size, date, &type, kAsRecorded, QVariant(kAsRecorded), 0);
        return size > 0;
    };
    if (n == lastDecodedFrame_ + 1) {
        const bool ok = request(target);
        // A request without data breaks the chain: the next frame starts
        // again from its key frame rather than decode against a gap.
        lastDecodedFrame_ = ok ? target : -1;
    } else {
        std::int32_t start = rec_->GetPrevIFrameNum(n);
        if (lastDecodedFrame_ > 0 && lastDecodedFrame_ < target && start < lastDecodedFrame_)
            start = lastDecodedFrame_ + 1;
        for (std::int32_t f = start; f != target; f = f % total + 1) {
            if (!request(f)) {
                lastDecodedFrame_ = -1;
                return false;
            }
            data.truncate(size);
            CImg->Decode(QVariant(data), static_cast<long>(type) + 65536);
            ++hiddenDecodes_;
        }
        if (!request(target)) {
            lastDecodedFrame_ = -1;
            return false;
        }
        lastDecodedFrame_ = target;
    }
    std::int32_t ignored = 0;
    rec_->GetImageDataUTC(n, ignored, date, &type);
    return true;
}

// ---- layout --------------------------------------------------------------------

int frmVideoPlayer::MinWndHeight() const
{
    return sldPos->height() + tlbPlayerButtons->height() + tlbFrameView->height() + tlbPlayMode->height() +
           picMarkers->height() + picEvent->height();
}

void frmVideoPlayer::layoutControls()
{
    const int W = width(), H = height();
    const int pictureHeight = H - MinWndHeight();
    tlbPlayMode->setGeometry(0, 0, W, tlbPlayMode->height());
    // The frame-view keys leave the time its room: in a window too narrow
    // for both, the keys that do not fit go into the bar's overflow menu.
    const int timeRoom = lblframe->width() + 10;
    const int keys = tlbFrameView->sizeHint().width();
    const int barWidth = keys + 5 + timeRoom <= W ? W : std::max(0, W - timeRoom - 5);
    tlbFrameView->setGeometry(0, tlbPlayMode->height(), barWidth, tlbFrameView->height());
    const int pictureTop = tlbFrameView->y() + tlbFrameView->height();
    picEvent->setGeometry(0, pictureTop + pictureHeight, W, picEvent->height());
    const int S = picEvent->width();
    lblEvent->setGeometry(lblEvent->x(), lblEvent->y(), S - 2 * lblEvent->x(), lblEvent->height());
    txtText->setGeometry(0, lblEvent->y() - 1, S - imgTextOK->width() - imgTextCancel->width(),
                         lblEvent->height() + 3);
    imgTextOK->move(txtText->x() + txtText->width(), txtText->y());
    imgTextCancel->move(imgTextOK->x() + imgTextOK->width(), txtText->y());
    picMarkers->setGeometry(7, picEvent->y() + picEvent->height(), W - 14, picMarkers->height());
    sldPos->setGeometry(0, picMarkers->y() + picMarkers->height(), W, sldPos->height());
    tlbPlayerButtons->setGeometry(0, sldPos->y() + sldPos->height(), W, tlbPlayerButtons->height());
    layoutTimeBox();
    pictureRect_ = QRect(QPoint(0, pictureTop), QPoint(W, picEvent->y()));
    const QSize drawnFor = CImg->size();
    if (embedded_ && imageWidth_ > 0 && imageHeight_ > 0) {
        // Docked in a host's column, the area takes the host's shape: the
        // picture keeps the camera's, with black bars around it.
        const QRect area(0, pictureTop, W, std::max(0, picEvent->y() - pictureTop));
        const QRect shown = PlaybackGeometry::letterbox(QSize(imageWidth_, imageHeight_), area);
        if (!pictureBack_) {
            pictureBack_ = new QWidget(this);
            pictureBack_->setObjectName(QStringLiteral("pictureBack"));
            pictureBack_->setAutoFillBackground(true);
            QPalette black = pictureBack_->palette();
            black.setColor(QPalette::Window, Qt::black);
            pictureBack_->setPalette(black);
            pictureBack_->show();
        }
        pictureBack_->setGeometry(area);
        pictureBack_->stackUnder(CImg);
        pictureRect_ = shown.adjusted(0, 0, -1, -1);
        CImg->setGeometry(shown);
    } else {
        CImg->setGeometry(pictureRect_.left(), pictureRect_.top(), pictureRect_.width() + 1, pictureRect_.height() + 1);
    }
    if (CImg->size() != drawnFor)
        redrawForNewSize();
    picEvent->raise();
    update();
    PaintEvents();
}

void frmVideoPlayer::redrawForNewSize()
{
    // The control draws a picture at its size of that moment and stretches
    // it when it grows after: the window's first picture, decoded before the
    // window took the picture's size, would stay blocky until the next
    // frame. While it plays the next frame comes anyway.
    if (redrawQueued_ || playing_ || !rec_ || !frameHasData_)
        return;
    redrawQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        redrawQueued_ = false;
        if (!playing_ && rec_ && frameHasData_ && !HandingOver)
            ShowFrame(false);
    });
}

void frmVideoPlayer::layoutTimeBox()
{
    // Right of the bar's last key shown, 5 pixels apart, to the window's
    // right edge; the time and the speed stand centred in it as a pair, the
    // speed's place kept while it is hidden.
    int left = 0;
    if (tlbFrameView->width() < width()) {
        left = tlbFrameView->width(); // keys in the overflow: after its button
    } else {
        for (QAction* a : tlbFrameView->actions())
            if (const QWidget* k = tlbFrameView->widgetForAction(a); k && k->isVisibleTo(tlbFrameView))
                left = std::max(left, k->geometry().right() + 1);
    }
    left += 5;
    Picture1->setGeometry(left, tlbFrameView->y(), std::max(0, width() - left), Picture1->height());
    // Where the pair is wider than the box, the time keeps its start in it.
    const int pair = lblframe->width() + lblSpeed->width() + 5;
    const int x = std::max(0, (Picture1->width() - pair) / 2);
    const int y = (Picture1->height() - lblframe->height()) / 2;
    lblframe->move(x, y);
    lblSpeed->move(x + lblframe->width() + 5, y);
    Picture1->raise();
}

void frmVideoPlayer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutControls();
}

void frmVideoPlayer::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    SnapWindows();
}

void frmVideoPlayer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    layoutControls();
}

void frmVideoPlayer::FitToPicture()
{
    if (!isWindow() || imageWidth_ <= 0 || imageHeight_ <= 0)
        return;
    const QSize outer = pictureWindowSize();
    resize(outer.width() - (frameGeometry().width() - width()), outer.height() - (frameGeometry().height() - height()));
    SnapWindows();
}

void frmVideoPlayer::SnapWindows()
{
    QWidget* list = ImageListWindow;
    if (!list)
        return;
    const QRect me = frameGeometry();
    QRect it = list->frameGeometry();
    // A strip the window manager has not framed yet will get the frame
    // this window has: placed without it, its foot would go under a panel.
    if (it == list->geometry()) {
        const QRect inner = geometry();
        it = it.marginsAdded(QMargins(inner.left() - me.left(), inner.top() - me.top(), me.right() - inner.right(),
                                      me.bottom() - inner.bottom()));
    }
    const QScreen* s = screen();
    list->move(PlaybackGeometry::stripPlace(me, it, s ? std::optional<QRect>(s->availableGeometry()) : std::nullopt));
}

} // namespace mrv::player
