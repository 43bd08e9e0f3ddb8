#include "playback/frmVideoPlayer.h"
#include "playback/VideoPlayerParts.h"

#include "playback/HiResTimerHub.h"
#include "playback/PlaybackGeometry.h"
#include "playback/PlayDecoding.h"
#include "playback/PlaybackAudio.h"
#include "playback/PlaybackSync.h"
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

QDateTime video_parts::localTime(std::int64_t utc)
{
    const auto dm = mrv::brennix::modTimeFuncs::FileTimeToDate(utc);
    return mrv::brennix::fromDayNumber(mrv::brennix::modTimeZones::UTCToLocal(dm.date));
}

QString video_parts::localText(std::int64_t utc)
{
    const QDateTime dt = localTime(utc);
    const QLocale locale;
    return locale.toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           dt.time().toString(QStringLiteral("HH:mm:ss"));
}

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

bool frmVideoPlayer::PictureOnItsWay() const
{
    return play_->pending != 0;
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
        // A window that never showed stands at the screen's corner: the box
        // goes over the window the recording was opened from.
        mrv::login::messageBoxes().show(isVisible() ? this : QApplication::activeWindow(), QMessageBox::Warning,
                                        windowTitle(), GetTextOrEnglish(1028), QMessageBox::Ok);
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
        camName_ = GetTextOrEnglish(219); // "Unknown"
        recType_ = 255;
        logLabel_.clear();
    }
    rcd.CloseRcd();
    key(QStringLiteral("eq"))->setEnabled(imageProcConfigured_);

    // Slider range: whole seconds from frame 1, counted from 1.
    timeLine_ = PlaybackTimeLine(frameTime(*rec_, 1));
    const int span = timeLine_.span(frameTime(*rec_, rec_->TotalFrames()));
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
    play_->decodeHere = true;
    SetFrame(1, true, true, false);
    play_->decodeHere = false;
    if (imageWidth_ > 0 && imageHeight_ > 0) {
        // Docked, the host lays the player out.
        if (!embedded_)
            applyInitialSize();
        layoutControls();
        LoadTextEvents();
        writeUserLog(5054, logLabel_ + QLatin1Char('\t') + camName_ + QLatin1Char('\t') +
                               session::RecTypeName(static_cast<std::int16_t>(recType_)) + QLatin1Char('\t') +
                               mrv::userlog::RecordingStartText(rec_->StartTimeUTC()) + QLatin1Char('\t') +
                               mrv::userlog::RecordingEndText(rec_->EndTimeUTC()));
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
    return PlaybackGeometry::windowSize(QSize(imageWidth_, imageHeight_), invertAspect_, MinWndHeight(),
                                        frameGeometry().size() - size());
}

void frmVideoPlayer::applyInitialSize()
{
    const QRect desk = screen() ? screen()->geometry() : QRect(0, 0, 1920, 1080);
    setGeometry(PlaybackGeometry::firstPlace(pictureWindowSize(), desk, frameGeometry().size() - size()));
}

// ---- closing -----------------------------------------------------------------

void frmVideoPlayer::closeEvent(QCloseEvent* event)
{
    // A wait for a picture being decoded ends first.
    if (mrv::windows::WindowLoop::PutOffClose(this, event))
        return;
    const bool byUser = !closingFromCode_;
    closingFromCode_ = false;
    if (byUser)
        masterPlayingAtClose_ = PlaybackSync(session::PlayerWindows()).masterPlaying();
    if (!byUser || !masterPlayingAtClose_) {
        CleanUpOnClose(true);
        event->accept();
        return;
    }
    // A user closes a window while the master plays: pause the master,
    // vanish now, go for good a second later.
    hide();
    PlaybackSync(session::PlayerWindows()).pauseMaster();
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
        PlaybackSync(session::PlayerWindows()).resumeMaster();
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
