/*
 * Shows one recording in a window of its own and prepares the zone search over it. LoadRecording
 * opens the recording and hands it to setRecDSC, which sets up audio, two decoders and the search,
 * then shows frame 1. From there a frame goes through SetFrame, which keeps the position, play
 * time and audio in step, to ShowFrame, which decodes it and scales it into the back buffer. A
 * change of size rebuilds that buffer empty, so the frame has to be drawn again. Frame numbers run
 * from 1, while the search range holds indexes from 0. cleanUp takes everything down once, on
 * closing or destruction.
 */
#include "smartsearch/frmSmartSearch.h"

#include "smartsearch/ResultBar.h"
#include "smartsearch/SearchPicture.h"
#include "smartsearch/SearchZone.h"

#include "playback/HiResTimerHub.h"
#include "playback/PlaybackAudio.h"
#include "playback/frmSlider.h"

#include "CMorvaneVideoDec.h"
#include "imageproc/frmImageProcCV.h"
#include "mrvclient/PopupMenu.h"
#include "mrvdib/CMRVM4Dib.h"
#include "mrvdib/modMPEG4Dec.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvplayer/frmProgresBar.h"
#include "mrvuserlog/UserLogWriter.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/WindowLoop.h"

#include "database/CGlobal.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "database/Sql.h"
#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QLocale>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace mrv::smartsearch {
namespace {

using mrv::brennix::C_Rcd;
using mrv::brennix::CRecording;
using mrv::brennix::Sql;
using mrv::lang::mdl_ml::GetTextOrEnglish;
namespace session = mrv::player::session;

constexpr int kPlayModeHeight = 42, kInfoHeight = 29, kPlayerButtonsHeight = 32, kStatusHeight = 23;

// A number for a decoder, made of the low 31 bits of its address and so never negative. It travels
// in the size argument of GetImageUTC, which goes in as this number and is read afterwards as the
// frame's size.
std::int32_t decoderId(const void* decoder)
{
    return static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(decoder) & 0x7FFFFFFF);
}

} // namespace

frmSmartSearch::frmSmartSearch(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("frmSmartSearch"));
    setWindowTitle(GetTextOrEnglish(428));
    // The controls must all exist before the first resize event, because layoutControls uses them
    // without checking for null.
    buildControls();
    resize(800, 620);
}

frmSmartSearch::~frmSmartSearch()
{
    // Does nothing when closeEvent has already cleaned up; it matters for a window destroyed
    // without being closed.
    cleanUp();
}

void frmSmartSearch::buildControls()
{
    using mrv::windows::IconTable::icon;
    // The object name doubles as the command: key() finds an action by it, and the click handlers
    // receive it instead of the action. A name changed here has to change there too.
    const auto addKey = [this](QToolBar* bar, const QString& name, const QString& tip, bool checkable = false) {
        QAction* a = bar->addAction(icon(name, QStringLiteral("smartsearch")), tip);
        a->setObjectName(name);
        a->setCheckable(checkable);
        return a;
    };
    tlbPlayMode = new QToolBar(this);
    tlbPlayMode->setObjectName(QStringLiteral("tlbPlayMode"));
    tlbPlayMode->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addKey(tlbPlayMode, QStringLiteral("player"), GetTextOrEnglish(426));
    addKey(tlbPlayMode, QStringLiteral("navigator"), GetTextOrEnglish(427));
    addKey(tlbPlayMode, QStringLiteral("smartsearch"), GetTextOrEnglish(428));
    connect(tlbPlayMode, &QToolBar::actionTriggered, this, [this](QAction* a) { PlayModeKeyClick(a->objectName()); });

    picMotionTools = new QWidget(this);
    picMotionTools->setObjectName(QStringLiteral("picMotionTools"));
    Tb = new QToolBar(picMotionTools);
    Tb->setObjectName(QStringLiteral("Tb"));
    Tb->setOrientation(Qt::Vertical);
    addKey(Tb, QStringLiteral("addzone"), GetTextOrEnglish(27103));
    addKey(Tb, QStringLiteral("delzone"), GetTextOrEnglish(27104));
    addKey(Tb, QStringLiteral("run"), GetTextOrEnglish(27105));
    addKey(Tb, QStringLiteral("runfast"), GetTextOrEnglish(27106));
    addKey(Tb, QStringLiteral("syncmaster"), GetTextOrEnglish(27107), true);
    connect(Tb, &QToolBar::actionTriggered, this, [this](QAction* a) { TbClick(a->objectName()); });

    picInfo = new QWidget(this);
    picInfo->setObjectName(QStringLiteral("picInfo"));
    picInfo->setAutoFillBackground(true);
    QPalette black = picInfo->palette();
    black.setColor(QPalette::Window, Qt::black);
    picInfo->setPalette(black);
    lblframe = new QLabel(picInfo);
    lblframe->setObjectName(QStringLiteral("lblframe"));
    lblframe->setGeometry(22, 3, 148, 23);
    lblframe->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblframe->setStyleSheet(QStringLiteral("color: rgb(224,224,224); font-weight: bold;"));
    lblSpeed = new QLabel(QStringLiteral("X2"), picInfo);
    lblSpeed->setObjectName(QStringLiteral("lblSpeed"));
    lblSpeed->setGeometry(189, 3, 56, 19);
    lblSpeed->setAlignment(Qt::AlignCenter);
    lblSpeed->setStyleSheet(QStringLiteral("color: white; font-weight: bold;"));

    Pic = new SearchPicture(*this, this);
    // Zone 0: the template every other zone copies.
    Rgn.push_back(new SearchZone(*this, 0, Pic));

    tlbPlayerButtons = new QToolBar(this);
    tlbPlayerButtons->setObjectName(QStringLiteral("tlbPlayerButtons"));
    addKey(tlbPlayerButtons, QStringLiteral("play"), GetTextOrEnglish(27108));
    addKey(tlbPlayerButtons, QStringLiteral("fastb"), GetTextOrEnglish(27109), true);
    addKey(tlbPlayerButtons, QStringLiteral("fastf"), GetTextOrEnglish(27110), true);
    addKey(tlbPlayerButtons, QStringLiteral("pause"), GetTextOrEnglish(27111));
    addKey(tlbPlayerButtons, QStringLiteral("stop"), GetTextOrEnglish(27112));
    tlbPlayerButtons->addSeparator();
    for (const auto& [name, text] : {std::pair{"prevsect", 27113}, {"nextsect", 27114}, {"zoom", 27115}, {"zoomout", 27116}})
        addKey(tlbPlayerButtons, QString::fromLatin1(name), GetTextOrEnglish(text))->setEnabled(false);
    // Stays grey until setRecDSC finds image processing settings for the camera; the volume key
    // likewise waits for an audio player.
    addKey(tlbPlayerButtons, QStringLiteral("eq"), GetTextOrEnglish(27117))->setEnabled(false);
    addKey(tlbPlayerButtons, QStringLiteral("vol"), GetTextOrEnglish(27118), true)->setEnabled(false);
    connect(tlbPlayerButtons, &QToolBar::actionTriggered, this, [this](QAction* a) { PlayerKeyClick(a->objectName()); });
    // The right button over the fast keys opens the speed menu.
    for (const char* name : {"fastb", "fastf"})
        if (QWidget* b = tlbPlayerButtons->widgetForAction(key(QString::fromLatin1(name)))) {
            b->setContextMenuPolicy(Qt::CustomContextMenu);
            // The menu request comes in the button's own coordinates, so it is mapped to the
            // toolbar's before being passed on.
            connect(b, &QWidget::customContextMenuRequested, this, [this, b](const QPoint& at) {
                PlayerButtonsMouseDown(Qt::RightButton, b->mapTo(tlbPlayerButtons, at));
            });
        }

    picRec = new ResultBar(*this, this);
    stbStatus = new QStatusBar(this);
    stbStatus->setObjectName(QStringLiteral("stbStatus"));
    stbStatus->setSizeGripEnabled(false);
    // Each panel's time after the picture of its line's handle on the
    // result bar: the frame shown, the search range's start and its end.
    for (const auto& [label, name, colour] : {std::tuple{&currpos, "currpos", ResultBar::kPosition},
                                              {&start, "start", ResultBar::kStart}, {&end, "end", ResultBar::kEnd}}) {
        auto* picture = new QLabel(stbStatus);
        picture->setObjectName(QString::fromLatin1(name) + QStringLiteral("Picture"));
        picture->setPixmap(ResultBar::handlePicture(colour));
        stbStatus->addWidget(picture);
        *label = new QLabel(stbStatus);
        (*label)->setObjectName(QString::fromLatin1(name));
        stbStatus->addWidget(*label, 1);
    }

    tmrJog = new QTimer(this);
    tmrJog->setObjectName(QStringLiteral("tmrJog"));
    tmrJog->setInterval(100);
    connect(tmrJog, &QTimer::timeout, this, &frmSmartSearch::OnJogTimer);
    // Runs from construction on, before any recording is bound, so its handler must cope with a
    // window that has none.
    tmrJog->start();
    lblSpeed->hide();
}

// Looks through the three toolbars in turn and gives the first action with this name, or null.
// Callers here use the result unchecked, so a name they pass must be one that buildControls gave
// to a key.
QAction* frmSmartSearch::key(const QString& name) const
{
    for (QToolBar* bar : {tlbPlayMode, Tb, tlbPlayerButtons})
        for (QAction* a : bar->actions())
            if (a->objectName() == name)
                return a;
    return nullptr;
}

// ---- public members -------------------------------------------------------------

void frmSmartSearch::setTmInterval(int ms)
{
    // The first call registers the timer with the shared hub, switched off, under m_TimerKey;
    // later calls only change the interval. The key must be set by then, which is why loadSteps
    // makes it before calling here.
    tmInterval_ = ms;
    if (!hub_) {
        hub_ = mrv::player::HiResTimerHub::Instance();
        hub_->Add(m_TimerKey, 20, false);
        connect(hub_, &mrv::player::HiResTimerHub::Timer, this, &frmSmartSearch::OnTimer);
    }
    hub_->SetInterval(m_TimerKey, ms);
}

bool frmSmartSearch::SyncMaster() const
{
    // The checked state of the toolbar key is the only store of this setting; no field has to be
    // kept in step with it.
    return key(QStringLiteral("syncmaster"))->isChecked();
}

void frmSmartSearch::setSyncMaster(bool on)
{
    key(QStringLiteral("syncmaster"))->setChecked(on);
}

bool frmSmartSearch::ClockRunning() const
{
    return hub_ && hub_->Enabled(m_TimerKey);
}

void frmSmartSearch::writeLog(std::int32_t id, const QString& text)
{
    // Only a null text is replaced by the file name; an empty text that is not null is logged as
    // it is. cleanUp relies on this when it passes no text.
    mrv::userlog::gbl_funcs::WriteUserLog(id, text.isNull() ? m_FileName : text);
}

// ---- load, close ----------------------------------------------------------------

void frmSmartSearch::loadSteps()
{
    // The steps run once per window. They read m_Recording, so setRecDSC stores the recording
    // before calling here.
    if (loaded_)
        return;
    loaded_ = true;
    if (session::State().DateTimeFormat.contains(QLatin1String("AM"), Qt::CaseInsensitive))
        lblframe->setFixedWidth(178);
    // The window's id keeps the timer keys of several open windows apart in the hub they share.
    m_TimerKey = QStringLiteral("PlayTimer%1").arg(winId());
    if (!hub_)
        setTmInterval(20);
    m_RemoteQuality = session::State().ImageQuality;
    m_RemoteScale = session::State().ImageScale;
    m_SwitchingMode = false;
    session::PlayerWindowOpened(this);
    m_Threshold = 10;
    // One result per frame, all zero at first. The lower bound of 0 matters because a negative
    // count cast to size_t would ask for an enormous vector.
    m_Results.assign(static_cast<std::size_t>(std::max(m_Recording->TotalFrames(), 0)), 0.0F);
    lblSpeed->hide();
    picRec->rangeShown = true;
    m_SpeedFactor = 2;
    m_SearchDone = false;
    // Without the main window no other window follows.
    key(QStringLiteral("syncmaster"))->setEnabled(session::HasMainWindow());
    BuildSpeedMenu();
}

void frmSmartSearch::closeEvent(QCloseEvent* event)
{
    // The search reads the recording this closing would close.
    if (mrv::windows::WindowLoop::PutOffClose(this, event))
        return;
    event->accept();
    // With no main window and no change of mode under way, closing this window ends the
    // application. It is decided before cleanUp, which reports the window as closed to the
    // session.
    const bool ending = !session::HasMainWindow() && !m_SwitchingMode;
    cleanUp();
    if (ending)
        session::ExitApp();
}

void frmSmartSearch::cleanUp()
{
    if (cleanedUp_)
        return;
    // Set before the work starts, so the destructor that follows a close, or a call that comes
    // back here midway, finds nothing left to do.
    cleanedUp_ = true;
    if (m_AudioPlayer)
        m_AudioPlayer->StopPlay();
    if (hub_) {
        // The hub is shared and outlives this window, so the timer is switched off and removed and
        // the signal disconnected before the pointer is dropped.
        hub_->SetEnabled(m_TimerKey, false);
        hub_->Remove(m_TimerKey);
        disconnect(hub_, nullptr, this, nullptr);
        hub_ = nullptr;
    }
    // The audio player was made from the recording, so it goes before the recording is closed. On
    // a change of mode the recording is left open.
    m_AudioPlayer.reset();
    if (m_Recording && !m_SwitchingMode)
        m_Recording->CloseRecording();
    if (loaded_)
        session::PlayerWindowClosed(this);
    // Starts at 1, so the template zone is not deleted here.
    for (std::size_t i = 1; i < Rgn.size(); ++i)
        delete Rgn[i].data();
    delete m_Progress.data();
    delete m_ImageProc.data();
    delete m_AudioVolume.data();
    DetachJog();
    if (loaded_)
        writeLog(5039);
}

// ---- layout -----------------------------------------------------------------------

void frmSmartSearch::resizeEvent(QResizeEvent*)
{
    layoutControls();
}

// Places the bars from the outside in, each reading the geometry of the one set before it, so the
// order matters. The picture gets the height left over: in an 800 x 620 window with a result bar
// 60 high, the player buttons start at 620 - 23 - 60 - 32 = 505, the info line ends at 42 + 29 =
// 71, and P is 434.
void frmSmartSearch::layoutControls()
{
    const int W = width(), H = height();
    tlbPlayMode->setGeometry(0, 0, W, kPlayModeHeight);
    stbStatus->setGeometry(0, H - kStatusHeight, W, kStatusHeight);
    int C = 0;
    // The tool column is as wide as the widest of these three buttons; the info line, picture and
    // player buttons start to its right.
    for (const char* name : {"addzone", "delzone", "run"})
        if (QWidget* b = Tb->widgetForAction(key(QString::fromLatin1(name))))
            C = std::max(C, b->sizeHint().width());
    picRec->setGeometry(0, stbStatus->y() - picRec->height(), W, picRec->height());
    tlbPlayerButtons->setGeometry(C, picRec->y() - kPlayerButtonsHeight, W - C, kPlayerButtonsHeight);
    picInfo->setGeometry(C, kPlayModeHeight, W - C, kInfoHeight);
    const int P = tlbPlayerButtons->y() - (picInfo->y() + picInfo->height());
    // In a window too low for any picture the last usable area is kept rather than replaced by an
    // empty or negative one.
    if (P > 0)
        pictureArea_ = QRect(C, picInfo->y() + picInfo->height(), picInfo->width(), P);
    placePicture();
    // placePicture has just blanked the back buffer, so the current frame is drawn again. The play
    // time is left alone, otherwise each resize would stop and reposition the audio. Before the
    // first frame m_CurrentFrame is 0, which SetFrame ignores.
    if (m_Recording)
        SetFrame(m_CurrentFrame, true, false, false);
    picMotionTools->setGeometry(0, kPlayModeHeight, C, picInfo->height() + std::max(P, 0) + kPlayerButtonsHeight);
    Tb->setGeometry(0, 0, C, Pic->height());
}

void frmSmartSearch::placePicture()
{
    // The frame keeps its shape: as large as the area lets it be, in its
    // middle (a ball stays round, and a zone covers what it shows).
    QRect r = pictureArea_;
    if (!m_FrameSizePx.isEmpty() && !r.isEmpty()) {
        // A frame of 352 x 288 in an area of 700 x 434 becomes 530 x 434 and starts (700 - 530) /
        // 2 = 85 pixels in from the left. The lower bound of one pixel keeps a very flat or narrow
        // frame from vanishing.
        const QSize fitted = m_FrameSizePx.scaled(r.size(), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        r = QRect(r.x() + (r.width() - fitted.width()) / 2, r.y() + (r.height() - fitted.height()) / 2, fitted.width(),
                  fitted.height());
    }
    if (!r.isEmpty())
        Pic->setGeometry(r);
    // Zones are placed from the picture's new size, so this has to follow setGeometry.
    PlaceZones();
    rebuildBackBuffer();
}

void frmSmartSearch::rebuildBackBuffer()
{
    // A picture without any area keeps the buffer it had. Otherwise the row length is rounded up
    // to a multiple of 4: at 353 pixels, 1059 bytes become 1060.
    const int w = Pic->width(), h = Pic->height();
    if (w <= 0 || h <= 0)
        return;
    // Rows of 3 bytes a pixel padded to 4, as the picture class keeps them.
    m_BackBufferStride = 3 * w + ((4 - (3 * w) % 4) % 4);
    // Has the byte order of the decoded frame, so ShowFrame can copy the three bytes of a pixel
    // straight across.
    m_BackBuffer = QImage(w, h, QImage::Format_BGR888);
    m_BackBuffer.fill(palette().color(QPalette::Base));
}

// Puts the visible zones back over the part of the frame they cover. A Tag holds left, top, width
// and height in frame pixels, joined by '#': with a 352 x 288 frame shown at 704 x 576,
// "88#72#100#50" gives a box at 176, 144 of 200 x 100. Working from the Tag, not from the box on
// screen, keeps rounding from adding up over many resizes.
void frmSmartSearch::PlaceZones()
{
    if (m_FrameSizePx.isEmpty())
        return;
    // The numbers are read in the default locale, so the Tag has to be written with the same
    // decimal sign. A Tag without exactly four readable numbers leaves its zone where it is.
    const QLocale locale;
    for (const auto& zone : Rgn) {
        if (!zone || zone->isHidden())
            continue;
        const QStringList parts = zone->Tag.split(QLatin1Char('#'));
        if (parts.size() != 4)
            continue;
        double v[4];
        bool ok = true;
        for (int i = 0; i < 4; ++i) {
            bool one = false;
            v[i] = locale.toDouble(parts[i], &one);
            ok = ok && one;
        }
        if (!ok)
            continue;
        const double sx = static_cast<double>(Pic->width()) / m_FrameSizePx.width();
        const double sy = static_cast<double>(Pic->height()) / m_FrameSizePx.height();
        zone->placeFromTag(QRect(static_cast<int>(v[0] * sx), static_cast<int>(v[1] * sy), static_cast<int>(v[2] * sx),
                                 static_cast<int>(v[3] * sy)));
    }
}

// ---- binding --------------------------------------------------------------------

void frmSmartSearch::setRecDSC(std::unique_ptr<CRecording> rec)
{
    // The window owns the recording from here on. The audio player and the search made below work
    // on it by reference, so it must outlive them.
    m_Recording = std::move(rec);
    if (!m_Recording)
        return;
    CRecording& r = *m_Recording;
    const auto& factory = mrv::player::playbackAudioFactory();
    m_AudioPlayer = factory ? factory(r, this) : nullptr;
    m_HasAudio = m_AudioPlayer != nullptr;
    if (m_AudioPlayer) {
        // While audio plays it sets the pace: each signal takes the play time from the sound and
        // then advances the picture.
        connect(m_AudioPlayer.get(), &mrv::player::PlaybackAudio::NextFrame, this, [this] {
            m_PlayTime.DateTime = m_AudioPlayer->PlayTime();
            PlayStep();
        });
        connect(m_AudioPlayer.get(), &mrv::player::PlaybackAudio::StopPlayback, this, [this] { StopVideo(false); });
    }
    loadSteps();
    key(QStringLiteral("vol"))->setEnabled(m_HasAudio);

    C_Rcd rcd;
    const bool found =
        rcd.OpenRcd(Sql("select ref.imageproc,rectype,cod,ref.nm,[file] from ref,recs where ref.cod=recs.camid and "
                        "recs.id=?")
                        << RecID,
                    session::Db()) == 0 &&
        !rcd.RECEOF();
    if (!found) {
        m_CameraName = GetTextOrEnglish(219); // "Unknown"
        m_RecType = -1;
        m_FileName.clear();
    } else {
        const QVariant proc = rcd.Values(0);
        if (!proc.isNull() && !proc.toString().isEmpty()) {
            m_HasImageProc = true;
            m_ImageProcSettings = proc.toString();
        }
        m_RecType = static_cast<std::int16_t>(rcd.Values(1).toInt() & 0xFF);
        m_CameraName = rcd.Values(3).toString().trimmed();
        // Without any separator both searches below give -1, and -1 + 1 = 0 keeps the whole text.
        const QString file = rcd.Values(4).toString().trimmed();
        // The folder ends at the last separator of either kind.
        m_FileName = file.mid(std::max(file.lastIndexOf(QLatin1Char('\\')), file.lastIndexOf(QLatin1Char('/'))) + 1);
    }
    if (rcd.state() != 0)
        rcd.CloseRcd();
    key(QStringLiteral("eq"))->setEnabled(m_HasImageProc);

    const std::int32_t total = r.TotalFrames();
    m_Threshold = 10;
    // The range starts out as the whole recording, in indexes: 500 frames give 0 to 499, and
    // ShowMarkerTime adds 1 to show the times of frames 1 and 500.
    m_SearchFirst = 0;
    ShowMarkerTime(1);
    m_CurrentFrame = 0;
    m_SearchLast = std::max(total - 1, 0);
    ShowMarkerTime(2);
    m_View = {0, std::max(total - 1, 0), SectionNav::PixelsPerIndex(picRec->area(), 0, std::max(total - 1, 0))};
    setTmInterval(10);
    NoFotograma = 1;
    m_SearchCursor = NoFotograma;

    // Display and search each have a decoder, because they need different output and because
    // decoding predicted frames depends on the frames decoded before. A search can thus run
    // through the recording without upsetting what m_LastDecoded says about the display.
    m_DisplayDecoder = std::make_unique<CMorvaneVideoDec>();
    m_SearchDecoder = std::make_unique<CMorvaneVideoDec>();
    QString why;
    if (!SetUpDecoder(r, *m_DisplayDecoder, false, m_RemoteScale, m_RemoteQuality, &why) ||
        !SetUpDecoder(r, *m_SearchDecoder, true, m_RemoteScale, m_RemoteQuality, &why)) {
        // Nothing to show: the window keeps its ranges and stays empty.
        m_SearchError = why;
        return;
    }
    m_Search = std::make_unique<ZoneSearch>(r);
    // The search only borrows this decoder; the window keeps ownership and must keep it alive as
    // long as the search may use it.
    m_Search->setDecoder(m_SearchDecoder.get());
    m_Search->setScaleQuality(m_RemoteScale, m_RemoteQuality);
    const auto& st = session::State();
    // The filter runs on the server only when both hold. A remote recording on an older server is
    // still read from there but searched here.
    if (st.RemoteMode && st.NewServer)
        m_Search->setRemote({st.RemoteHost, st.RemotePort, st.RemotePassword});
    // 0 stands for nothing decoded yet. Frame 1 then counts as the direct successor and needs no
    // catching up.
    m_LastDecoded = 0;
    m_PlayFirst = 1;
    m_PlayLast = total;
    SetFrame(1, true, true, false);
    writeLog(5038, QStringList{m_FileName, m_CameraName, session::RecTypeName(m_RecType),
                               mrv::userlog::RecordingStartText(r.StartTimeUTC()),
                               mrv::userlog::RecordingEndText(r.EndTimeUTC())}
                       .join(QLatin1Char('\t')));
}

// Opens a recording by its id and binds it. On false the window has been closed, and one made by
// RegisterSmartSearchWindow deletes itself on closing, so the caller must not go on using it.
bool frmSmartSearch::LoadRecording(std::int32_t recId)
{
    RecID = recId;
    const auto& st = session::State();
    C_Rcd rcd;
    auto rec = std::make_unique<CRecording>();
    // The server settings have to be in place before LoadRecording below, which opens the file
    // through them.
    rec->setRemote(st.RemoteMode);
    rec->setRemoteHost(st.RemoteHost.toStdString());
    rec->setRemotePassword(st.RemotePassword.toStdString());
    rec->setRemotePort(st.RemotePort);
    // The order of the tests matters: the file name is read only after the query has opened and
    // found a row.
    const bool opened = rcd.OpenRcd(Sql("select [file] from recs where id=?") << recId, session::Db()) == 0 &&
                        !rcd.RECEOF() && rec->LoadRecording(rcd.Values(QStringLiteral("file")).toString().toStdString()) == 0;
    // The record set may be open whether or not the recording loaded, so it is closed before
    // either way out.
    if (rcd.state() != 0)
        rcd.CloseRcd();
    if (!opened) {
        // Over the window the recording was opened from while this one
        // never showed.
        mrv::login::messageBoxes().show(isVisible() ? this : QApplication::activeWindow(), QMessageBox::Warning,
                                        windowTitle(), GetTextOrEnglish(1028), QMessageBox::Ok);
        close();
        return false;
    }
    // A recording without frames closes the window too, but without a message. setRecDSC can
    // therefore count on at least one frame when called from here.
    if (rec->TotalFrames() <= 0) {
        close();
        return false;
    }
    setRecDSC(std::move(rec));
    return true;
}

// ---- frames ---------------------------------------------------------------------

std::int64_t frmSmartSearch::frameTimeUTC(std::int32_t n) const
{
    // Takes a frame number from 1, not an index. The time stays 0 if the call below does not set
    // it.
    std::int32_t size = 0;
    std::int64_t date = 0;
    m_Recording->GetImageDataUTC(n, size, date);
    return date;
}

QString frmSmartSearch::timeText(std::int64_t utc) const
{
    // The UTC file time becomes a day number, is moved to local time and only then split into date
    // and time. The date follows the user's locale; the time is written with 24 hours regardless.
    const auto dm = mrv::brennix::modTimeFuncs::FileTimeToDate(utc);
    const QDateTime dt = mrv::brennix::fromDayNumber(mrv::brennix::modTimeZones::UTCToLocal(dm.date));
    return QLocale().toString(dt.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           dt.time().toString(QStringLiteral("HH:mm:ss"));
}

void frmSmartSearch::ShowMarkerTime(int which)
{
    if (!m_Recording)
        return;
    // 1 means the start of the range, any other value its end. An index past the last frame leaves
    // the old text standing.
    const std::int32_t index = which == 1 ? m_SearchFirst : m_SearchLast;
    if (index >= m_Recording->TotalFrames())
        return;
    (which == 1 ? start : end)->setText(timeText(frameTimeUTC(index + 1)));
}

// Fetches frame n of a format whose frames build on earlier ones, first decoding what the display
// decoder still lacks. The data of frame n itself is only returned; ShowFrame decodes it.
bool frmSmartSearch::readDisplayFrame(std::int32_t n, QByteArray& data, std::int32_t& size, std::int64_t& stamp,
                                      std::uint8_t& type)
{
    CRecording& r = *m_Recording;
    const std::int32_t total = r.TotalFrames();
    const std::int32_t target = ((n - 1) % total) + 1;
    const bool reencode = m_RemoteScale != 255 || m_RemoteQuality != 255;
    const std::uint8_t s = r.VideoFormat() == 0 ? m_RemoteScale : 255;
    const std::uint8_t q = r.VideoFormat() == 0 ? m_RemoteQuality : 255;
    bool caughtUp = false;
    // The direct successor of the last frame needs nothing more. Otherwise decoding restarts at
    // the I-frame before n, or goes on from the last frame if that lies between the two. For n =
    // 57 with an I-frame at 41, a decoder at 10 is fed 41 to 56, while one at 49 is fed only 50 to
    // 56.
    if (n != m_LastDecoded + 1) {
        std::int32_t k = r.GetPrevIFrameNum(n);
        bool continued = false;
        if (m_LastDecoded < target && k < m_LastDecoded) {
            k = m_LastDecoded + 1;
            continued = true;
        }
        QByteArray scratch;
        while (k != target) {
            std::int32_t sz = decoderId(m_DisplayDecoder.get());
            std::int64_t t = 0;
            r.GetImageUTC(k, scratch, sz, t, nullptr, s, QVariant(q), 0);
            if (sz <= 0)
                return false;
            if (!(reencode && session::State().NewServer && !continued))
                m_DisplayDecoder->Decode(QVariant(scratch.left(sz)));
            // Steps to the next frame, from the last one back to 1.
            k = (k % total) + 1;
            caughtUp = true;
        }
    }
    size = decoderId(m_DisplayDecoder.get());
    std::int64_t t = 0;
    r.GetImageUTC(target, data, size, t, nullptr, s, QVariant(q), 0);
    if (caughtUp && size <= 0)
        return false;
    // Runs ahead of the decoder by one step: it holds only because ShowFrame decodes the returned
    // data next. A caller that dropped the data would leave the following frame without its
    // reference.
    m_LastDecoded = target;
    std::int32_t sz = 0;
    r.GetImageDataUTC(n, sz, stamp, &type);
    return size > 0;
}

void frmSmartSearch::SetFrame(std::int32_t n, bool updateMarker, bool updatePlayTime, bool sequential)
{
    // Numbers outside 1 to the frame count are ignored without any change of state, so callers
    // need not check them.
    if (!m_Recording || n < 1 || n > m_Recording->TotalFrames())
        return;
    m_CurrentFrame = n;
    if (updatePlayTime) {
        m_PlayTime.DateTime = frameTimeUTC(n);
        if (m_AudioPlayer) {
            // The player is stopped, moved and started again only if sound was on, so a jump while
            // paused stays silent.
            m_AudioPlayer->StopPlay();
            m_AudioPlayer->SetPosition(m_PlayTime.DateTime);
            if (m_AudioPlaying)
                m_AudioPlayer->Play();
        }
    }
    // The picture comes before the marker and the followers, which therefore see the new frame
    // already shown.
    ShowFrame(sequential);
    if (updateMarker)
        picRec->PlaceMarker(m_CurrentFrame);
    if (SyncMaster())
        driveFollowers();
}

void frmSmartSearch::ShowFrame(bool sequential)
{
    const std::int32_t n = m_CurrentFrame;
    CRecording& r = *m_Recording;
    std::int64_t time = 0;
    std::uint8_t type = 0;
    if (r.VideoFormat() != 0) {
        // A frame that cannot be read stops the playback, except frame 1, which goes on; if it has
        // no size, nothing is drawn, but its time and FrameShown still follow.
        if (!readDisplayFrame(n, m_FrameData, m_FrameSize, time, type) && n != 1) {
            m_LastShown = n;
            StopVideo(true);
            return;
        }
    } else {
        if (!m_DisplayDecoder)
            m_DisplayDecoder = std::make_unique<CMorvaneVideoDec>();
        m_FrameSize = decoderId(m_DisplayDecoder.get());
        // Newer servers keep a re-encoding session per decoder; servers from
        // 5.10 on can be told that the frame follows the one before.
        const int version = mrv::brennix::CGlobal::version();
        const bool toldSequential = sequential && ((version == 50 && mrv::brennix::CGlobal::revision() >= 10) || version > 50);
        // A newer remote server takes precedence, so it gets 2 whether or not the frame follows
        // the last. Otherwise 1 needs both a sequential step and a version that knows it: 50 with
        // revision 9 gives 0, revision 10 gives 1, and so does 51.
        const std::uint8_t stream = session::State().RemoteMode && session::State().NewServer ? 2 : toldSequential ? 1 : 0;
        r.GetImageUTC(n, m_FrameData, m_FrameSize, time, &type, m_RemoteScale, QVariant(m_RemoteQuality), stream);
    }
    // This label follows the frame asked for, even if it cannot be decoded; lblframe changes only
    // when a picture has been drawn.
    currpos->setText(timeText(frameTimeUTC(n)));
    if (m_FrameSize > 0) {
        if (!m_Frame)
            m_Frame = std::make_unique<mrv::client::CMRVM4Dib>();
        m_Frame->CleanUp();
        // Beyond the decoder's answer, a pixel pointer and a positive width and height are
        // required, since the copy below and the scale in PlaceZones depend on them.
        const bool decoded =
            mrv::client::modMPEG4Dec::DecodeToDib(*m_Frame, m_FrameData.left(m_FrameSize), *m_DisplayDecoder) &&
            m_Frame->ImagePtr() && m_Frame->Width() > 0 && m_Frame->Height() > 0;
        const int w = decoded ? m_Frame->Width() : 0, h = decoded ? m_Frame->Height() : 0;
        if (decoded && m_FrameSizePx != QSize(w, h)) {
            // The picture takes the new frame's shape.
            m_FrameSizePx = QSize(w, h);
            // Must come before the copy, because it replaces the back buffer with one of the new
            // size and moves the zones to the new scale.
            placePicture();
        }
        if (decoded && !m_BackBuffer.isNull()) {
            // Nearest neighbour into the back buffer, kept from resize to
            // resize.
            const int cx = m_BackBuffer.width(), cy = m_BackBuffer.height();
            const std::uint8_t* src = m_Frame->ImagePtr();
            const std::ptrdiff_t srcLine = m_Frame->BytesPerLine();
            for (int y = 0; y < cy; ++y) {
                // Integer division rounds down, so the row stays inside the frame: with 288 rows
                // shown on 434, the last line gives 433 * 288 / 434 = 287. Columns work the same
                // way. Stepping by the frame's own line length skips any padding.
                const std::uint8_t* row = src + static_cast<std::ptrdiff_t>(y * h / cy) * srcLine;
                std::uint8_t* out = m_BackBuffer.scanLine(y);
                for (int x = 0; x < cx; ++x) {
                    const std::uint8_t* p = row + static_cast<std::ptrdiff_t>(x * w / cx) * 3;
                    out[3 * x] = p[0];
                    out[3 * x + 1] = p[1];
                    out[3 * x + 2] = p[2];
                }
            }
            lblframe->setText(timeText(frameTimeUTC(n)));
            Pic->update();
            for (const auto& zone : Rgn)
                if (zone)
                    zone->update();
        }
    }
    m_LastShown = n;
    emit FrameShown(n);
}

void frmSmartSearch::GoToDate(std::int64_t localFileTime)
{
    GoToDateUTC(mrv::brennix::fileTimeLocalToUtc(localFileTime));
}

// Finds a frame for a time by assuming evenly spaced frames and then walking to the right place by
// the real time stamps, which have to ascend. Times before the start give frame 1, times after the
// end the last frame.
void frmSmartSearch::GoToDateUTC(std::int64_t t)
{
    if (!m_Recording || m_Recording->TotalFrames() <= 0)
        return;
    const std::int32_t N = m_Recording->TotalFrames();
    const std::int64_t S = m_Recording->StartTimeUTC();
    const std::int64_t L = frameTimeUTC(N);
    std::int32_t k = 1;
    if (t > L) {
        k = N;
    } else if (t < S) {
        k = 1;
    } else if (L == S) {
        // One moment for the whole recording: its first frame.
        k = 1;
    } else {
        // With 11 frames one second apart, 4.5 seconds after the start gives 11 * 4.5 / 10 = 4.95,
        // so the walk begins at frame 5. A time at the very start gives 0, which the clamp raises
        // to 1.
        std::int64_t e = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(N) * static_cast<double>(t - S) /
                                                                   static_cast<double>(L - S)));
        e = std::clamp<std::int64_t>(e, 1, N);
        auto m = static_cast<std::int32_t>(e);
        if (frameTimeUTC(m) >= t) {
            // An estimate at or after the time walks back to the first frame not earlier than it:
            // 9.9 seconds starts at frame 11, stops at 10 and gives 11. The bound is tested first,
            // so frame 0 is never asked for.
            while (m >= 1 && frameTimeUTC(m) >= t)
                --m;
            k = m + 1;
        } else {
            // An estimate before the time walks on to the last frame not later than it: 4.5
            // seconds stops at frame 6 and gives 5. Walking past the end gives the last frame.
            while (m <= N && frameTimeUTC(m) <= t)
                ++m;
            k = m > N ? N : m - 1;
        }
    }
    SetFrame(k, true, true, false);
}

// ---- registration ----------------------------------------------------------------

void RegisterSmartSearchWindow()
{
    // Registers only the maker; a window is built each time the maker is called. As it deletes
    // itself on closing, whoever receives the pointer must not delete it after that.
    mrv::player::setPlaybackWindowMaker(mrv::player::frmPlayerWindow::Kind::SmartSearch, [] {
        auto* w = new frmSmartSearch;
        w->setAttribute(Qt::WA_DeleteOnClose);
        return static_cast<mrv::player::PlaybackWindow*>(w);
    });
}

} // namespace mrv::smartsearch
