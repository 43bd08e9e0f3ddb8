#include "playback/frmVideoPlayer.h"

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
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace mrv::player {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::CRecording;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetTextOrEnglish;

constexpr std::int64_t kTicksPerMs = 10000;
constexpr std::uint8_t kAsRecorded = 255; // scale and quality: the stored bytes

void writeUserLog(std::int32_t id, const QString& text)
{
    mrv::userlog::gbl_funcs::WriteUserLog(id, text);
}

// A UTC FILETIME as the local date and time a person reads.
QString localText(std::int64_t utc)
{
    const auto dm = mrv::brennix::modTimeFuncs::FileTimeToDate(utc);
    const double local = mrv::brennix::modTimeZones::UTCToLocal(dm.date);
    const QDateTime dt = mrv::brennix::fromDayNumber(local);
    const QLocale locale;
    return locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           dt.time().toString(QStringLiteral("HH:mm:ss"));
}

std::int64_t frameTime(CRecording& rec, std::int32_t n)
{
    std::int32_t size = 0;
    std::int64_t date = 0;
    rec.GetImageDataUTC(n, size, date);
    return date;
}

// Rounds halves to even, as the slider range and the window sizes do.
int roundEven(double v)
{
    return static_cast<int>(std::nearbyint(v));
}

QList<QWidget*> playerWindows()
{
    return session::PlayerWindows();
}

} // namespace

frmVideoPlayer::frmVideoPlayer(QWidget* parent) : QWidget(parent, Qt::Window)
{
    construct();
}

frmVideoPlayer::frmVideoPlayer(QWidget* parent, Embedded) : QWidget(parent), embedded_(true)
{
    construct();
}

void frmVideoPlayer::construct()
{
    setObjectName(QStringLiteral("frmVideoPlayer"));
    play_ = std::make_unique<PlayDecoding>();
    buildControls();
    setupTextEvents();
    // Loading: what the window needs before a recording is bound.
    if (session::State().DateTimeFormat.contains(QLatin1String("AM"), Qt::CaseInsensitive))
        lblframe->setFixedWidth(163);
    CImg->AddFilter(0);
    CImg->show();
    timerName_ = QStringLiteral("PlayTimer") + QString::number(reinterpret_cast<quintptr>(this));
    hub_ = HiResTimerHub::Instance();
    hub_->Add(timerName_, 20, false);
    connect(hub_, &HiResTimerHub::Timer, this, &frmVideoPlayer::onTimer);
    HandingOver = false;
    TranslateTexts();
    SetKeyPictures();
    key(QStringLiteral("player"))->setText(GetTextOrEnglish(426));
    key(QStringLiteral("navigator"))->setText(GetTextOrEnglish(427));
    key(QStringLiteral("smartsearch"))->setText(GetTextOrEnglish(428));
    if (!embedded_)
        session::PlayerWindowOpened(this);
    FastSpeed = 2.0F;
    if (!session::HasMainWindow()) {
        key(QStringLiteral("syncmaster"))->setEnabled(false);
        key(QStringLiteral("synched"))->setEnabled(false);
    }
    if (embedded_) {
        // Its host has the play modes; it never follows another window.
        tlbPlayMode->setFixedHeight(0);
        tlbPlayMode->hide();
        key(QStringLiteral("synched"))->setVisible(false);
    }
    connectCommands();
    resize(489, 358);
    if (!embedded_ && playerWindowSetup())
        playerWindowSetup()(*this);
}

frmVideoPlayer::~frmVideoPlayer()
{
    // Deleted without closing (its owner goes): release what it holds, but
    // the program's end belongs to the closing only.
    CleanUpOnClose(false);
    play_->worker.reset();
    audio_.reset();
    writeUserLog(5055, logLabel_);
}

void frmVideoPlayer::buildControls()
{
    auto addKey = [](QToolBar* bar, const char* name, bool check) {
        auto* a = bar->addAction(QString());
        a->setObjectName(QString::fromLatin1(name));
        a->setCheckable(check);
        return a;
    };
    tlbPlayMode = new QToolBar(this);
    tlbPlayMode->setObjectName(QStringLiteral("tlbPlayMode"));
    tlbPlayMode->setFixedHeight(42);
    tlbPlayMode->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* modes = new QActionGroup(this);
    for (const char* name : {"player", "navigator", "smartsearch"})
        modes->addAction(addKey(tlbPlayMode, name, true));
    key(QStringLiteral("player"))->setChecked(true);

    tlbFrameView = new QToolBar(this);
    tlbFrameView->setObjectName(QStringLiteral("tlbFrameView"));
    tlbFrameView->setFixedHeight(26);
    addKey(tlbFrameView, "print", false)->setText(QStringLiteral("Print"));
    addKey(tlbFrameView, "save", false)->setText(QStringLiteral("Save"));
    tlbFrameView->addSeparator();
    addKey(tlbFrameView, "stretch", false)->setText(QStringLiteral("Fit"));
    tlbFrameView->addSeparator();
    auto* sm = addKey(tlbFrameView, "syncmaster", true);
    sm->setText(QStringLiteral("SyncMaster"));
    sm->setToolTip(QStringLiteral("SyncMaster"));
    auto* sy = addKey(tlbFrameView, "synched", true);
    sy->setText(QStringLiteral("SyncSlave"));
    sy->setToolTip(QStringLiteral("SyncSlave"));
    tlbFrameView->addSeparator();
    addKey(tlbFrameView, "zoom", true)->setText(QStringLiteral("Zoom"));
    addKey(tlbFrameView, "dewarp", true)->setText(QStringLiteral("DeWarp"));

    // The box of the time and speed is no item of the bar: it takes the
    // width after the bar's last key (layoutTimeBox), so that the time never
    // goes into the bar's overflow however narrow the window is.
    Picture1 = new QWidget(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setAutoFillBackground(true);
    Picture1->setStyleSheet(QStringLiteral("background: black;"));
    Picture1->setFixedHeight(21);
    lblframe = new QLabel(QStringLiteral("99/99/9999 99:99:99"), Picture1);
    lblframe->setObjectName(QStringLiteral("lblframe"));
    lblframe->setAlignment(Qt::AlignCenter);
    lblframe->setStyleSheet(QStringLiteral("color: rgb(224,224,224); background: transparent; font-weight: bold;"));
    lblframe->setFixedSize(133, 24);
    lblSpeed = new QLabel(QStringLiteral("X2"), Picture1);
    lblSpeed->setObjectName(QStringLiteral("lblSpeed"));
    lblSpeed->setAlignment(Qt::AlignCenter);
    lblSpeed->setStyleSheet(QStringLiteral("color: white; background: transparent; font-weight: bold;"));
    lblSpeed->setFixedSize(36, 24);
    lblSpeed->hide();

    CImg = new mrv::camctrl::CMorvaneCamCtrl(this);
    CImg->setObjectName(QStringLiteral("CImg"));
    connect(CImg, &mrv::camctrl::CMorvaneCamCtrl::OnMouseDown, this,
            [this](int b, int, int, int) { OnCImgMouseDown(b); });
    connect(CImg, &mrv::camctrl::CMorvaneCamCtrl::OnMouseUp, this,
            [this](int b, int, int, int) { OnCImgMouseUp(b); });
    connect(CImg, &mrv::camctrl::CMorvaneCamCtrl::OnMouseMove, this,
            [this](int, int, int, int) { OnCImgMouseMove(); });
    connect(CImg, &mrv::camctrl::CMorvaneCamCtrl::OnMouseWheel, this,
            [this](int, int, int, int) { OnCImgMouseWheel(); });
    connect(CImg, &mrv::camctrl::CMorvaneCamCtrl::OnInfo, this, &frmVideoPlayer::OnCImgInfo);

    picEvent = new QWidget(this);
    picEvent->setObjectName(QStringLiteral("picEvent"));
    picEvent->setAutoFillBackground(true);
    // Black behind the text; the entry's keys keep their own look, so that
    // their dark pictures stay visible.
    picEvent->setStyleSheet(QStringLiteral("#picEvent { background: black; }"));
    picEvent->setFixedHeight(22);
    picEvent->setToolTip(QStringLiteral("test"));
    lblEvent = new QLabel(picEvent);
    lblEvent->setObjectName(QStringLiteral("lblEvent"));
    lblEvent->setAlignment(Qt::AlignCenter);
    lblEvent->setStyleSheet(QStringLiteral("color: white; background: transparent; font-weight: bold;"));
    lblEvent->setGeometry(7, 2, 100, 16);
    txtText = new QLineEdit(picEvent);
    txtText->setObjectName(QStringLiteral("txtText"));
    txtText->setFrame(false);
    txtText->setStyleSheet(QStringLiteral("background: black; color: white;"));
    txtText->hide();
    imgTextOK = new QToolButton(picEvent);
    imgTextOK->setObjectName(QStringLiteral("imgTextOK"));
    imgTextOK->setFixedSize(19, 19);
    imgTextOK->hide();
    imgTextCancel = new QToolButton(picEvent);
    imgTextCancel->setObjectName(QStringLiteral("imgTextCancel"));
    imgTextCancel->setFixedSize(19, 19);
    imgTextCancel->hide();

    picMarkers = new QWidget(this);
    picMarkers->setObjectName(QStringLiteral("picMarkers"));
    picMarkers->setFixedHeight(11);
    picMarkers->hide();

    sldPos = new QSlider(Qt::Horizontal, this);
    sldPos->setObjectName(QStringLiteral("sldPos"));
    sldPos->setFixedHeight(18);
    sldPos->setRange(0, 1);
    // Only the user's moves act; values set by code do nothing.
    connect(sldPos, &QSlider::actionTriggered, this, [this](int) {
        QTimer::singleShot(0, this, [this] { onSlider(sldPos->value()); });
    });
    connect(sldPos, &QSlider::sliderMoved, this, [this](int v) { onSlider(v); });

    tlbPlayerButtons = new QToolBar(this);
    tlbPlayerButtons->setObjectName(QStringLiteral("tlbPlayerButtons"));
    tlbPlayerButtons->setFixedHeight(32);
    addKey(tlbPlayerButtons, "play", false)->setText(QStringLiteral("Play"));
    addKey(tlbPlayerButtons, "fback", true)->setText(QStringLiteral("<<"));
    addKey(tlbPlayerButtons, "fford", true)->setText(QStringLiteral(">>"));
    addKey(tlbPlayerButtons, "pause", false)->setText(QStringLiteral("Pause"));
    addKey(tlbPlayerButtons, "stop", false)->setText(QStringLiteral("Stop"));
    addKey(tlbPlayerButtons, "eq", true)->setText(QStringLiteral("Eq"));
    addKey(tlbPlayerButtons, "vol", true)->setText(QStringLiteral("Vol"));
    addKey(tlbPlayerButtons, "prevtxt", false)->setText(QStringLiteral("|<"));
    addKey(tlbPlayerButtons, "nexttxt", false)->setText(QStringLiteral(">|"));
    key(QStringLiteral("pause"))->setEnabled(false);
    key(QStringLiteral("eq"))->setEnabled(false);
    key(QStringLiteral("vol"))->setEnabled(false);

    tmrPlay = new QTimer(this);
    tmrPlay->setObjectName(QStringLiteral("tmrPlay"));
    tmrPlay->setInterval(50);
    TmrQueryUnload = new QTimer(this);
    TmrQueryUnload->setObjectName(QStringLiteral("TmrQueryUnload"));
    TmrQueryUnload->setInterval(1000);
    connect(TmrQueryUnload, &QTimer::timeout, this, [this] {
        TmrQueryUnload->stop();
        closingFromCode_ = true;
        close();
    });
    tmrRefresh = new QTimer(this);
    tmrRefresh->setObjectName(QStringLiteral("tmrRefresh"));
    tmrRefresh->setInterval(1);
    tmrRefresh->setSingleShot(true);
    tmrJog = new QTimer(this);
    tmrJog->setObjectName(QStringLiteral("tmrJog"));
    tmrJog->setInterval(100);
    connect(tmrJog, &QTimer::timeout, this, &frmVideoPlayer::onJogTimer);
    tmrJog->start();
}

QAction* frmVideoPlayer::key(const QString& name) const
{
    for (QToolBar* bar : {tlbPlayMode, tlbFrameView, tlbPlayerButtons})
        if (bar)
            for (QAction* a : bar->actions())
                if (a->objectName() == name)
                    return a;
    return nullptr;
}

std::int32_t frmVideoPlayer::TotalFrames() const
{
    return rec_ ? rec_->TotalFrames() : 0;
}

QImage frmVideoPlayer::CurrentPicture() const
{
    // The control's read-out: a 44-byte header, then 24-bit pixels (blue,
    // green, red) top-down, the width a multiple of 8.
    QVariant v;
    long size = 0;
    if (CImg->GetCurrentImage(1, &v, &size) != 0 || size < 44)
        return {};
    const QByteArray b = v.toByteArray();
    std::int32_t wh[2] = {0, 0};
    std::memcpy(wh, b.constData() + 4, sizeof wh);
    const int w = wh[0], h = std::abs(wh[1]);
    const qsizetype stride = static_cast<qsizetype>(w) * 3;
    if (w <= 0 || h <= 0 || b.size() < 44 + stride * h)
        return {};
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        std::memcpy(image.scanLine(y), b.constData() + 44 + stride * y, static_cast<std::size_t>(stride));
    return image.rgbSwapped();
}

// ---- opening and binding -------------------------------------------------

bool frmVideoPlayer::LoadRecording(std::int32_t recId)
{
    recId_ = recId;
    auto failed = [this] {
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(), GetTextOrEnglish(1028),
                                        QMessageBox::Ok);
        closingFromCode_ = true;
        close();
        return false;
    };
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select file,camid,rectype from recs where id=?") << recId, session::Db()) != 0 ||
        rcd.RECEOF())
        return failed();
    const QString file = rcd.Values(0).toString();
    const auto camid = static_cast<std::int16_t>(rcd.Values(1).toInt());
    const auto rectype = static_cast<std::uint8_t>(rcd.Values(2).toInt());
    rcd.CloseRcd();
    auto rec = std::make_unique<CRecording>();
    const auto& st = session::State();
    rec->setRemote(st.RemoteMode);
    rec->setRemoteHost(st.RemoteHost.toStdString());
    rec->setRemotePort(st.RemotePort);
    rec->setRemotePassword(st.RemotePassword.toStdString());
    if (file.isEmpty() || rec->LoadRecording(file.toStdString()) != 0)
        return failed();
    camId_ = camid;
    recType_ = rectype;
    if (rec->TotalFrames() <= 0) {
        closingFromCode_ = true;
        close();
        return false;
    }
    setRecDSC(std::move(rec));
    return true;
}

void frmVideoPlayer::setRecDSC(std::unique_ptr<CRecording> rec)
{
    CRecording* shown = rec.get();
    bindRecording(std::move(rec), shown);
}

void frmVideoPlayer::bindRecording(std::unique_ptr<CRecording> owned, CRecording* rec)
{
    // The sound player reads the recording it was made for.
    audio_.reset();
    ownedRec_ = std::move(owned);
    rec_ = rec;
    if (!rec_)
        return;
    // Audio: only when a player can sound it.
    if (rec_->HasAudio() && playbackAudioFactory())
        audio_ = playbackAudioFactory()(*rec_, this);
    if (audio_) {
        connect(audio_.get(), &PlaybackAudio::NextFrame, this, [this] {
            PlayTime.DateTime = audio_->PlayTime();
            PlayStep();
        });
        connect(audio_.get(), &PlaybackAudio::StopPlayback, this, [this] { DoStop(false); });
    }
    key(QStringLiteral("vol"))->setEnabled(audio_ != nullptr);

    // Camera and row.
    C_Rcd rcd;
    if (rcd.OpenRcd(Sql("select ref.imageproc,rectype,cod,ref.nm,file from ref,recs where ref.cod=recs.camid "
                        "and recs.id=?")
                        << recId_,
                    session::Db()) == 0 &&
        !rcd.RECEOF()) {
        imageProcText_ = rcd.Values(0).toString();
        imageProcConfigured_ = !imageProcText_.isEmpty();
        recType_ = static_cast<std::uint8_t>(rcd.Values(1).toInt());
        camId_ = static_cast<std::int16_t>(rcd.Values(2).toInt());
        camName_ = rcd.Values(3).toString().trimmed();
        const QString file = rcd.Values(4).toString().trimmed();
        // Stored paths may use either separator.
        const qsizetype cut = std::max(file.lastIndexOf(QLatin1Char('\\')), file.lastIndexOf(QLatin1Char('/')));
        logLabel_ = file.mid(cut + 1);
    } else {
        camId_ = -1;
        camName_ = QStringLiteral("Desconocida");
        recType_ = 255;
        logLabel_.clear();
    }
    rcd.CloseRcd();
    key(QStringLiteral("eq"))->setEnabled(imageProcConfigured_);

    // Slider range: whole seconds from frame 1, counted from 1.
    firstTime_ = frameTime(*rec_, 1);
    const std::int64_t last = frameTime(*rec_, rec_->TotalFrames());
    const int span = roundEven(static_cast<double>((last - firstTime_) / kTicksPerMs) / 1000.0);
    sliderByCode_ = true;
    if (span > 0)
        sldPos->setMaximum(span + 1);
    if (sldPos->maximum() == 1) {
        sldPos->setMinimum(0);
        sldPos->setEnabled(false);
    } else {
        sldPos->setMinimum(1);
        sldPos->setEnabled(true);
    }
    sliderByCode_ = false;
    setTmInterval(10);

    // Decoder set-up by format.
    const int vf = rec_->VideoFormat();
    const bool configFormat = vf == 1 || vf == 3;
    QByteArray setup;
    std::int32_t size = 0;
    std::int64_t date = 0;
    std::uint8_t type = 0;
    rec_->GetImageUTC(configFormat ? 0 : 1, setup, size, date, &type, kAsRecorded, QVariant(kAsRecorded), 0);
    if (size <= 0)
        return;
    setup.truncate(size);
    const long codec = vf == 0 ? 0 : vf == 1 ? 1 : vf == 2 ? 2 : vf == 3 ? 3 : 4;
    CImg->InitializeDecoder(QVariant(setup), codec);
    play_->format = static_cast<int>(codec);
    play_->config = setup;
    if (configFormat) {
        QByteArray first;
        rec_->GetImageUTC(1, first, size, date, &type, kAsRecorded, QVariant(kAsRecorded), 0);
        if (size <= 0)
            return;
        first.truncate(size);
        CImg->Decode(QVariant(first), type);
        // The decoder learns the picture's size from a whole picture.
        play_->config += first;
    }
    QCoreApplication::sendPostedEvents(CImg);
    if (imageWidth_ == 0) {
        // The information event may still be queued: the picture read
        // out gives the same size.
        const QImage shown = CurrentPicture();
        imageWidth_ = shown.width();
        imageHeight_ = shown.height();
    }
    invertAspect_ = imageWidth_ < imageHeight_;
    lastDecodedFrame_ = 1;
    SetFrame(1, true, true, false);
    if (imageWidth_ > 0 && imageHeight_ > 0) {
        // Docked, the host lays the player out.
        if (!embedded_)
            applyInitialSize();
        layoutControls();
        LoadTextEvents();
        writeUserLog(5054, logLabel_ + QLatin1Char('\t') + camName_ + QLatin1Char('\t') +
                               session::RecTypeName(static_cast<std::int16_t>(recType_)) + QLatin1Char('\t') +
                               localText(rec_->StartTimeUTC()) + QLatin1Char('\t') + localText(rec_->EndTimeUTC()));
    }
}

std::unique_ptr<CRecording> frmVideoPlayer::takeRecording()
{
    HandingOver = true;
    rec_ = nullptr;
    return std::move(ownedRec_);
}

QSize frmVideoPlayer::pictureWindowSize() const
{
    const int bw = frameGeometry().width() - width();
    const int bh = frameGeometry().height() - height();
    double w = imageWidth_, h = imageHeight_;
    const double limit = invertAspect_ ? 240 : 320;
    while (w > 0 && w < limit) {
        w *= 2;
        h *= 2;
    }
    const double wh = (w / h > 2 ? 2 * h : h) + MinWndHeight() + bh;
    const double ww = (h / w > 2 ? 2 * w : w) + bw;
    return {roundEven(ww), roundEven(wh)};
}

void frmVideoPlayer::applyInitialSize()
{
    const QSize want = pictureWindowSize();
    double width = want.width(), height = want.height();
    const QRect desk = screen() ? screen()->geometry() : QRect(0, 0, 1920, 1080);
    const double wl = std::round(desk.width() * 0.9), hl = std::round(desk.height() * 0.9);
    const double rh = height / hl, rw = width / wl;
    if (rh > rw && rh > 1) {
        height = hl;
        width = std::round(width / rh);
    } else if (rw >= rh && rw > 1) {
        width = wl;
        height = std::round(height / rw);
    }
    const int bw = frameGeometry().width() - this->width();
    const int bh = frameGeometry().height() - this->height();
    const int left = roundEven((desk.width() - width) / 2), top = roundEven((desk.height() - height) / 2);
    setGeometry(left + desk.left(), top + desk.top(), static_cast<int>(width) - bw, static_cast<int>(height) - bh);
}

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
        sldPos->setValue(static_cast<int>(fetchedTime_ / kTicksPerMs / 1000 - firstTime_ / kTicksPerMs / 1000 + 1));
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
    if (play_->fromPlayStep && playing_ && rec_->VideoFormat() != 0 && showFromDecoder())
        return;
    showFrameHere();
}

void frmVideoPlayer::showFrameHere()
{
    // This picture replaces any still on its way from the decoder thread.
    play_->pending = 0;
    play_->presented = 0;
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
    fetchedTime_ = date;
    if (!fetched || size <= 0) {
        paintBlack();
    } else {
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
    }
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

// ---- decoding while it plays -------------------------------------------------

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
    d.pictureBytes = std::max<std::size_t>(
        1, mrv::pesgrove::ImageSize(colour, mrv::pesgrove::DefaultPitch(colour, width), height));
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

bool frmVideoPlayer::readFrames(std::int32_t from, std::int32_t to, std::vector<PlaybackDecoder::Frame>& frames)
{
    for (std::int32_t f = from; f <= to; ++f) {
        PlaybackDecoder::Frame frame;
        frame.number = f;
        std::int32_t size = 0;
        std::int64_t date = 0;
        std::uint8_t type = 0;
        rec_->GetImageUTC(f, frame.data, size, date, &type, kAsRecorded, QVariant(kAsRecorded), 0);
        // A frame without data: the window's own display knows what to show.
        if (size <= 0)
            return false;
        frame.data.truncate(size);
        frames.push_back(std::move(frame));
    }
    return true;
}

bool frmVideoPlayer::sendJob(std::int32_t n)
{
    PlayDecoding& d = *play_;
    const std::int32_t total = rec_->TotalFrames();
    const std::int32_t delay = PlaybackDecoder::PictureDelay();
    const std::int32_t key = std::max(1, rec_->GetPrevIFrameNum(n));
    PlaybackDecoder::Job job;
    job.tag = d.tag + 1;
    std::int32_t from = key, to = n;
    if (speed_ >= 0) {
        // Forward: on along the chain while it reaches the key frame, with
        // the frames after n that bring n's picture out of the decoder.
        const bool onward = d.chainEnd > 0 && n > d.chainShown && d.chainEnd + 1 >= key;
        from = onward ? d.chainEnd + 1 : key;
        to = std::min(n + delay, total);
        job.restart = job.supersede = !onward;
        job.drain = n + delay > total;
        job.wantFrom = job.wantTo = n;
    } else {
        // Backward: the group up to n once, its pictures kept, as many as
        // the cache holds, shown back to front.
        const auto fit = static_cast<std::int32_t>(
            std::min<std::size_t>(PlayDecoding::kCacheBytes / d.pictureBytes, static_cast<std::size_t>(total)));
        job.restart = job.supersede = job.drain = true;
        job.wantFrom = std::max(key, n - std::max(1, fit) + 1);
        job.wantTo = n;
    }
    if (!readFrames(from, to, job.frames))
        return false;
    ++d.tag;
    if (job.restart)
        d.chainTag = job.tag;
    d.chainEnd = job.drain ? -1 : to;
    d.chainShown = speed_ >= 0 ? n : 0;
    for (std::int32_t f = job.wantFrom; f <= job.wantTo; ++f)
        d.inflight[f] = job.tag;
    d.worker->submit(std::move(job));
    return true;
}

void frmVideoPlayer::readAheadBehind(std::int32_t n)
{
    // Going backward, the group before the one being shown is decoded while
    // this one's pictures are shown, as far as the cache has room for both.
    PlayDecoding& d = *play_;
    const std::int32_t key = std::max(1, rec_->GetPrevIFrameNum(n));
    if (key <= 1)
        return;
    const std::int32_t end = key - 1;
    if (d.inflight.count(end) || d.cache.count(end))
        return;
    const std::int32_t start = std::max(1, rec_->GetPrevIFrameNum(end));
    const std::size_t each = d.pictureBytes;
    std::size_t kept = 0;
    for (const auto& [frame, picture] : d.cache)
        if (frame <= n)
            kept += each;
    kept += d.inflight.size() * each;
    if (kept + static_cast<std::size_t>(end - start + 1) * each > PlayDecoding::kCacheBytes)
        return;
    PlaybackDecoder::Job job;
    job.tag = d.tag + 1;
    job.restart = job.drain = true;
    job.wantFrom = start;
    job.wantTo = end;
    if (!readFrames(start, end, job.frames))
        return;
    ++d.tag;
    d.chainTag = job.tag;
    d.chainEnd = -1;
    d.chainShown = 0;
    for (std::int32_t f = start; f <= end; ++f)
        d.inflight[f] = job.tag;
    d.worker->submit(std::move(job));
}

bool frmVideoPlayer::showFromDecoder()
{
    PlayDecoding& d = *play_;
    if (!ensureDecoder())
        return false;
    const std::int32_t n = currentFrame_;
    std::int32_t ignored = 0;
    std::int64_t date = 0;
    rec_->GetImageDataUTC(n, ignored, date);
    if (auto it = d.cache.find(n); it != d.cache.end()) {
        fetchedTime_ = date;
        lastShownFrame_ = n;
        d.pending = 0;
        presentPicture(it->second, 0);
    } else {
        if (!d.inflight.count(n) && !sendJob(n))
            return false;
        // The play step asks no more for this frame; its picture is shown
        // when it comes.
        fetchedTime_ = date;
        lastShownFrame_ = n;
        d.pending = n;
    }
    if (speed_ < 0)
        readAheadBehind(n);
    return true;
}

void frmVideoPlayer::presentPicture(const std::shared_ptr<const PlaybackDecoder::Picture>& picture, int hidden)
{
    if (CImg->ShowPicture(picture->bytes.data(), picture->pitch, picture->colour, picture->width,
                          picture->height) != 0) {
        // The control now wants pictures of another form: a new thread for
        // the next ones, and this one shown the window's own way.
        endPlayDecoding();
        play_->worker.reset();
        showFrameHere();
        emit FrameShown(currentFrame_);
        return;
    }
    play_->presented = picture->frame;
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
    showEventText(shownTime_);
    emit FrameShown(picture->frame);
}

void frmVideoPlayer::keepPicture(const std::shared_ptr<const PlaybackDecoder::Picture>& picture)
{
    PlayDecoding& d = *play_;
    const std::size_t size = picture->bytes.size();
    if (!d.cache.emplace(picture->frame, picture).second)
        return;
    d.cacheBytes += size;
    // Backward play has done with the frames after the one shown.
    while (d.cacheBytes > PlayDecoding::kCacheBytes && d.cache.size() > 1) {
        auto last = std::prev(d.cache.end());
        auto victim = last->first > currentFrame_ ? last : d.cache.begin();
        d.cacheBytes -= victim->second->bytes.size();
        d.cache.erase(victim);
    }
}

void frmVideoPlayer::onDecodedPicture(std::uint64_t tag, const std::shared_ptr<const PlaybackDecoder::Picture>& picture)
{
    PlayDecoding& d = *play_;
    if (tag <= d.dropped || !rec_)
        return;
    if (auto it = d.inflight.find(picture->frame); it != d.inflight.end() && it->second == tag)
        d.inflight.erase(it);
    // Going forward a picture on the way to the frame the window is at is
    // shown too: when the decoder is a little slower than the clock, the
    // frame asked for moves on before its picture comes.
    const bool onTheWay = speed_ >= 0 && d.pending != 0 && tag >= d.chainTag && picture->frame > d.presented &&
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
        keepPicture(picture);
}

void frmVideoPlayer::onDecoderFailure(std::uint64_t tag, const std::vector<std::int32_t>& frames, bool lasting)
{
    PlayDecoding& d = *play_;
    if (lasting)
        d.unusable = true;
    if (tag <= d.dropped || !rec_)
        return;
    bool pendingLost = false;
    for (std::int32_t f : frames) {
        if (auto it = d.inflight.find(f); it != d.inflight.end() && it->second == tag) {
            d.inflight.erase(it);
            pendingLost = pendingLost || f == d.pending;
        }
    }
    if (tag >= d.chainTag) {
        d.chainEnd = -1;
        d.chainShown = 0;
    }
    // The frame the window is at: shown the window's own way.
    if (pendingLost) {
        showFrameHere();
        emit FrameShown(currentFrame_);
        if (d.stopWhenShown)
            DoStop(false);
    }
}

void frmVideoPlayer::endPlayDecoding()
{
    PlayDecoding& d = *play_;
    if (d.worker)
        d.worker->cancel();
    d.dropped = d.tag;
    d.cache.clear();
    d.cacheBytes = 0;
    d.inflight.clear();
    d.chainEnd = -1;
    d.chainShown = 0;
    if (d.pending != 0 && d.presented > 0 && rec_) {
        // The window stays at the frame it shows.
        currentFrame_ = lastShownFrame_ = d.presented;
        fetchedTime_ = frameTime(*rec_, currentFrame_);
        sliderByCode_ = true;
        sldPos->setValue(static_cast<int>(fetchedTime_ / kTicksPerMs / 1000 - firstTime_ / kTicksPerMs / 1000 + 1));
        sliderByCode_ = false;
    }
    d.pending = 0;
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
    std::int64_t t = firstTime_ + static_cast<std::int64_t>(value - 1) * 1000 * kTicksPerMs;
    std::int64_t probe = t;
    const std::int32_t n = rec_->GetFrameIndexByDateUTC(probe, false);
    SetFrame(n, false, true, false);
    showTimeLabel(t);
    showEventText(t);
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

// The windows of the list are of several kinds (playback, mosaic, mosaic
// cell, smart search), each offering only some of these members; they are
// asked by name, and a member a kind lacks counts as false.
static bool flagOf(const QWidget* w, const char* name)
{
    return w->property(name).toBool();
}

static void invokeIfOffered(QWidget* w, const char* member)
{
    const QByteArray signature = QByteArray(member) + "()";
    if (w->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(w, member);
}

bool frmVideoPlayer::IsMasterPlaying() const
{
    for (QWidget* w : playerWindows())
        if (flagOf(w, "SyncMaster") && flagOf(w, "Playing"))
            return true;
    return false;
}

// The first master of the list; a master without the pause and resume
// requests is left alone.
static QWidget* firstMaster()
{
    for (QWidget* w : playerWindows())
        if (flagOf(w, "SyncMaster"))
            return w;
    return nullptr;
}

void frmVideoPlayer::PauseMasterPlayback()
{
    if (QWidget* master = firstMaster())
        invokeIfOffered(master, "PausePlayBackFromSlave");
}

void frmVideoPlayer::ResumeMasterPlayback()
{
    if (QWidget* master = firstMaster())
        invokeIfOffered(master, "StartPlayBackFromSlave");
}

// ---- closing -----------------------------------------------------------------

void frmVideoPlayer::closeEvent(QCloseEvent* event)
{
    const bool byUser = !closingFromCode_;
    closingFromCode_ = false;
    if (byUser)
        masterPlayingAtClose_ = IsMasterPlaying();
    if (!byUser || !masterPlayingAtClose_) {
        CleanUpOnClose(true);
        event->accept();
        return;
    }
    // A user closes a window while the master plays: pause the master,
    // vanish now, go for good a second later.
    hide();
    PauseMasterPlayback();
    TmrQueryUnload->start();
    event->ignore();
}

void frmVideoPlayer::CleanUpOnClose(bool closing)
{
    if (cleanedUp_)
        return;
    cleanedUp_ = true;
    if (audio_)
        audio_->StopPlay();
    if (rec_)
        DoStop(false);
    // Waits for the frame the decoder thread is on.
    play_->worker.reset();
    if (hub_) {
        hub_->Remove(timerName_);
        disconnect(hub_, nullptr, this, nullptr);
        hub_ = nullptr;
    }
    if (ImageListWindow)
        delete ImageListWindow.data();
    // The companion windows go with the window, their keys with them.
    for (QWidget* companion : {static_cast<QWidget*>(ZoomWindow.data()), static_cast<QWidget*>(ImageProcDialog.data())})
        if (companion)
            companion->close();
    if (jog_)
        DetachJog();
    tmrJog->stop();
    if (hooks.CleanUp)
        hooks.CleanUp();
    if (!HandingOver && ownedRec_)
        ownedRec_->CloseRecording();
    const bool wasMaster = SyncMaster();
    if (embedded_) {
        // Its host closes the recording, leaves the list and ends the program.
    } else if (!session::HasMainWindow()) {
        if (!HandingOver && closing)
            session::ExitApp();
    } else {
        session::PlayerWindowClosed(this);
    }
    if (closing && !wasMaster && masterPlayingAtClose_)
        ResumeMasterPlayback();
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
    CImg->setGeometry(pictureRect_.left(), pictureRect_.top(), pictureRect_.width() + 1, pictureRect_.height() + 1);
    picEvent->raise();
    update();
    PaintEvents();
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
    QRect to(QPoint(me.left() - roundEven((it.width() - me.width()) / 2.0), me.bottom() + 1), it.size());
    // Under the window, centred on it, as long as the screen's work area
    // has room there; else over it, else as low as the area lets it go.
    if (const QScreen* s = screen()) {
        const QRect area = s->availableGeometry();
        if (to.bottom() > area.bottom()) {
            const QRect above = to.translated(0, me.top() - to.height() - to.top());
            to = above.top() >= area.top() ? above : to.translated(0, area.bottom() - to.bottom());
        }
        if (to.right() > area.right())
            to.moveRight(area.right());
        if (to.left() < area.left())
            to.moveLeft(area.left());
    }
    list->move(to.topLeft());
}

// ---- camera control events -------------------------------------------------------

void frmVideoPlayer::OnCImgMouseDown(int button)
{
    pressedButton_ = button;
}

void frmVideoPlayer::OnCImgMouseUp(int button)
{
    if (button == pressedButton_ && button == 1) {
        if (key(QStringLiteral("dewarp"))->isChecked())
            tmrRefresh->start();
        else if (hooks.ShowImageList)
            hooks.ShowImageList();
    }
    pressedButton_ = 0;
}

void frmVideoPlayer::OnCImgMouseMove()
{
    if (key(QStringLiteral("zoom"))->isChecked())
        UpdateZoomWindow();
}

void frmVideoPlayer::OnCImgMouseWheel()
{
    if (key(QStringLiteral("dewarp"))->isChecked())
        tmrRefresh->start();
}

void frmVideoPlayer::OnCImgInfo(short type, const QVariant& info)
{
    if (type != 0)
        return;
    const QStringList parts = info.toString().split(QLatin1Char('x'));
    bool okW = false, okH = false;
    const int w = parts.size() >= 2 ? parts[0].toInt(&okW) : 0;
    const int h = parts.size() >= 2 ? parts[1].toInt(&okH) : 0;
    imageWidth_ = okW && okH ? w : 0;
    imageHeight_ = okW && okH ? h : 0;
}

// ---- opening from the programs ---------------------------------------------------

namespace {
PlayerWindowSetup& setupSlot()
{
    static PlayerWindowSetup setup;
    return setup;
}
} // namespace

void setPlayerWindowSetup(PlayerWindowSetup setup)
{
    setupSlot() = std::move(setup);
}

const PlayerWindowSetup& playerWindowSetup()
{
    return setupSlot();
}

bool OpenPlayerWindow(std::int32_t recId, bool rollback)
{
    bool single = rollback;
    frmPlayerWindow::Kind kind = frmPlayerWindow::Kind::Mosaic;
    if (!rollback) {
        const QString mode =
            mrv::brennix::GetPrmDef(session::Db(), QStringLiteral("recopenmode"), QStringLiteral("1"));
        if (mode == QLatin1String("0"))
            single = true;
        else if (mode == QLatin1String("2"))
            kind = frmPlayerWindow::Kind::SmartSearch;
        else if (mode != QLatin1String("1"))
            return false;
    }
    if (single) {
        auto* window = new frmVideoPlayer;
        window->setAttribute(Qt::WA_DeleteOnClose);
        QPointer<frmVideoPlayer> alive(window);
        if (!window->LoadRecording(recId)) {
            if (alive)
                delete window;
            return false;
        }
        if (rollback)
            window->GoToDateUTC(mrv::brennix::modTimeFuncs::DateToFileTime(
                mrv::brennix::modTimeZones::LocalToUTC(session::State().RollbackTime), 0));
        window->show();
        return true;
    }
    PlaybackWindow* window = NewPlaybackWindow(kind);
    QPointer<QWidget> alive(window->playbackWidget());
    if (!window->LoadRecording(recId)) {
        if (alive)
            delete alive.data();
        return false;
    }
    alive->show();
    return true;
}

} // namespace mrv::player
