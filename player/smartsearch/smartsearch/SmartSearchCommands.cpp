// The smart search window's commands: zones, the search and its result
// bar, playback and its clock, the fast keys and their speed menu, the jog
// dial, the image processing and volume windows, and the play modes.
#include "smartsearch/frmSmartSearch.h"

#include "smartsearch/ResultBar.h"
#include "smartsearch/SearchPicture.h"
#include "smartsearch/SearchZone.h"

#include "playback/HiResTimerHub.h"
#include "playback/PlaybackAudio.h"
#include "playback/frmSlider.h"
#include "playback/frmVideoPlayer.h"

#include "CMorvaneVideoDec.h"
#include "MRVJoystickControl/MRVJoystickControl.h"
#include "imageproc/frmImageProcCV.h"
#include "mrvclient/PopupMenu.h"
#include "mrvlang/mdl_ml.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvplayer/PlayerSession.h"
#include "mrvplayer/frmProgresBar.h"
#include "mrvwindows/IconTable.h"
#include "mrvwindows/WindowLoop.h"

#include "recording/CRecording.h"
#include "recording/TimeHelpers.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QSlider>
#include <QToolBar>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace mrv::smartsearch {
namespace {

using mrv::brennix::CRecording;
using mrv::lang::mdl_ml::GetTextOrEnglish;
namespace session = mrv::player::session;

// Rounds by the current floating-point mode, by default halves to the even neighbour: 2.5 gives 2,
// 3.5 gives 4. SectionNav rounds the same way, so both agree on a pixel's index.
std::int64_t nearest(double x)
{
    return static_cast<std::int64_t>(std::nearbyint(x));
}

} // namespace

// ---- zones -------------------------------------------------------------------------

std::int32_t frmSmartSearch::AddZone()
{
    // Zone 0 serves as the pattern: while it is hidden, adding a zone just shows it again;
    // otherwise a new zone takes its size. Returns the zone's index, or -1 when kMaxZones are
    // already shown.
    std::int32_t index = 0;
    if (Rgn[0] && !Rgn[0]->isHidden()) {
        // The filter keeps no more zones than this.
        if (ZoneRects().size() >= static_cast<std::size_t>(kMaxZones))
            return -1;
        index = static_cast<std::int32_t>(Rgn.size());
        // A deleted zone leaves an empty slot, so the other zones keep their indexes. The lowest
        // empty slot is filled before the list grows: with zones 0, 1 and 3 left, the new one gets
        // 2.
        for (std::size_t i = 1; i < Rgn.size(); ++i)
            if (!Rgn[i]) {
                index = static_cast<std::int32_t>(i);
                break;
            }
        auto* zone = new SearchZone(*this, index, Pic);
        zone->resize(Rgn[0]->size());
        zone->Tag = Rgn[0]->Tag;
        if (static_cast<std::size_t>(index) == Rgn.size())
            Rgn.push_back(zone);
        else
            Rgn[static_cast<std::size_t>(index)] = zone;
    }
    SearchZone* zone = Rgn[static_cast<std::size_t>(index)];
    zone->move((Pic->width() - zone->width()) / 2, (Pic->height() - zone->height()) / 2);
    // The zone's place in the frame's pixels, so that a resize of the window
    // keeps it where it was put.
    zone->writeTag();
    zone->show();
    SelectZone(index);
    key(QStringLiteral("addzone"))->setEnabled(ZoneRects().size() < static_cast<std::size_t>(kMaxZones));
    return index;
}

void frmSmartSearch::DeleteZone(std::int32_t index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= Rgn.size() || !Rgn[static_cast<std::size_t>(index)])
        return;
    // Zone 0 is hidden and not deleted because AddZone copies its size and Tag. The others are
    // deleted, which empties their guarded pointer in Rgn.
    if (index == 0)
        Rgn[0]->hide();
    else
        delete Rgn[static_cast<std::size_t>(index)].data();
    if (m_SelectedZone == index)
        m_SelectedZone = -1;
    key(QStringLiteral("addzone"))->setEnabled(!m_Searching);
}

void frmSmartSearch::SelectZone(std::int32_t index)
{
    // The old selection is checked before it is touched, in case its slot is empty. Code 255, an
    // index out of range and an empty slot alike leave nothing selected.
    if (m_SelectedZone >= 0 && static_cast<std::size_t>(m_SelectedZone) < Rgn.size() &&
        Rgn[static_cast<std::size_t>(m_SelectedZone)])
        Rgn[static_cast<std::size_t>(m_SelectedZone)]->setSelected(false);
    if (index == 255 || index < 0 || static_cast<std::size_t>(index) >= Rgn.size() ||
        !Rgn[static_cast<std::size_t>(index)]) {
        m_SelectedZone = -1;
        return;
    }
    Rgn[static_cast<std::size_t>(index)]->setSelected(true);
    m_SelectedZone = index;
}

// Boxes go to ZoneOfBox in picture pixels along with the picture's size. Hidden and deleted zones
// are left out, so a place in this list need not match an index in Rgn: with zone 1 deleted, zone
// 2 comes second.
std::vector<ZoneRect> frmSmartSearch::ZoneRects() const
{
    std::vector<ZoneRect> out;
    for (const auto& zone : Rgn)
        if (zone && !zone->isHidden())
            out.push_back(ZoneOfBox(zone->x(), zone->y(), zone->width(), zone->height(), Pic->width(), Pic->height()));
    return out;
}

// ---- the search ------------------------------------------------------------------

void frmSmartSearch::TbClick(const QString& name)
{
    if (name == QLatin1String("addzone")) {
        AddZone();
        writeLog(5040);
    } else if (name == QLatin1String("delzone")) {
        if (m_SelectedZone < 0)
            return;
        DeleteZone(m_SelectedZone);
        writeLog(5041);
    } else if (name == QLatin1String("run") || name == QLatin1String("runfast")) {
        RunSearch(name == QLatin1String("runfast"));
        writeLog(name == QLatin1String("run") ? 5042 : 5043);
    } else if (name == QLatin1String("syncmaster")) {
        if (SyncMaster()) {
            for (QWidget* w : session::PlayerWindows())
                if (w != this)
                    w->setProperty("SyncMaster", false);
            setSyncMaster(true);
            writeLog(5044);
        } else {
            writeLog(5047);
        }
    }
}

void frmSmartSearch::RunSearch(bool fast)
{
    if (!m_Recording)
        return;
    const std::int32_t total = m_Recording->TotalFrames();
    // The search starts from a bar over the whole recording and one zero per frame, so results of
    // an earlier search are gone even when this one fails. A negative total would make a huge
    // size, hence the lower bound of 0.
    m_View = SectionNav::ZoomOut(picRec->area(), total);
    m_SearchDone = false;
    m_Results.assign(static_cast<std::size_t>(std::max(total, 0)), 0.0F);
    lblSpeed->hide();
    picRec->rangeShown = true;
    picRec->clear();
    picRec->layoutLines();
    m_SearchError.clear();
    auto* progress = new mrv::player::frmProgresBar(this);
    m_Progress = progress;
    progress->pgbDetect->setMaximum(m_SearchLast + 1);
    progress->pgbDetect->setMinimum(m_SearchFirst);
    progress->show();
    // The window's parts are off while the search runs; its progress window,
    // a child window too, keeps its Cancel.
    const auto parts = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* part : parts)
        if (part != progress && !part->isWindow())
            part->setEnabled(false);
    m_Searching = true;
    key(QStringLiteral("addzone"))->setEnabled(false);
    key(QStringLiteral("delzone"))->setEnabled(false);
    bool ok = false;
    // Closing this window, or the player, ends the search first.
    mrv::windows::WindowLoop loop(this);
    if (m_Search) {
        ok = m_Search->Run(ZoneRects(), fast, m_SearchFirst, m_SearchLast, [this, &loop](std::int32_t index) {
            // The callback gets an index from 0 and keeps the frame from 1: index 0 becomes 1. It
            // returns false, which asks Run to end, once the window is closing or Cancel is
            // pressed; m_Progress is tested again because pump() may have destroyed the window
            // behind it.
            m_SearchCursor = index + 1;
            if (m_Progress)
                m_Progress->pgbDetect->setValue(index);
            // The progress window's Cancel and the painting go on.
            return loop.pump() && !(m_Progress && m_Progress->Cancel());
        });
        if (!ok)
            m_SearchError = m_Search->Error();
    } else if (m_SearchError.isEmpty()) {
        m_SearchError = GetTextOrEnglish(1028);
    }
    m_Searching = false;
    key(QStringLiteral("addzone"))->setEnabled(ZoneRects().size() < static_cast<std::size_t>(kMaxZones));
    key(QStringLiteral("delzone"))->setEnabled(true);
    for (QWidget* part : parts)
        if (part != progress && !part->isWindow())
            part->setEnabled(true);
    delete m_Progress.data();
    if (loop.stopRequested())
        return;
    if (!ok) {
        // No graph of zeros that would read as "nothing moved".
        mrv::login::messageBoxes().show(this, QMessageBox::Warning, windowTitle(),
                                        GetTextOrEnglish(27101).arg(m_SearchError), QMessageBox::Ok);
        return;
    }
    // Results are taken over on success alone; until then the zeros from the start stand, with
    // m_SearchDone false.
    m_Results = m_Search->Results();
    m_SearchDone = true;
    DrawResultGraph();
    for (const char* name : {"nextsect", "zoom", "prevsect", "zoomout"})
        key(QString::fromLatin1(name))->setEnabled(true);
}

void frmSmartSearch::DrawResultGraph()
{
    picRec->graphShown = true;
    picRec->layoutLines();
}

void frmSmartSearch::PrevSection()
{
    if (const auto to = SectionNav::PrevSection(m_Results, m_Threshold, m_CurrentFrame, m_View))
        SetFrame(*to, true, true, false);
}

void frmSmartSearch::NextSection()
{
    if (const auto to = SectionNav::NextSection(m_Results, m_Threshold, m_CurrentFrame, m_View))
        SetFrame(*to, true, true, false);
}

void frmSmartSearch::ZoomIn()
{
    if (!m_Recording || !picRec->selectionShown)
        return;
    const auto z = SectionNav::ZoomIn(m_View, picRec->area(), picRec->selectionLeft, picRec->selectionWidth,
                                      m_Recording->TotalFrames());
    if (!z)
        return;
    // The view is replaced before the bar is cleared and drawn, as it now describes the selected
    // stretch. Its first index is one less than its frame: a view from index 10 opens at frame 11.
    m_View = z->view;
    picRec->clear();
    picRec->selectionShown = false;
    picRec->rangeShown = false;
    SetFrame(m_View.first + 1, true, false, false);
    DrawResultGraph();
    // PlayStep stops playback at these two frames, so a zoomed bar plays its own stretch until
    // ZoomOut sets 1 to the total again.
    m_PlayFirst = z->playFirst;
    m_PlayLast = z->playLast;
}

void frmSmartSearch::ZoomOut()
{
    if (!m_Recording)
        return;
    m_View = SectionNav::ZoomOut(picRec->area(), m_Recording->TotalFrames());
    SetFrame(m_CurrentFrame, true, false, false);
    lblSpeed->hide();
    picRec->rangeShown = true;
    picRec->clear();
    DrawResultGraph();
    picRec->PlaceMarker(m_CurrentFrame);
    m_PlayFirst = 1;
    m_PlayLast = m_Recording->TotalFrames();
}

// ---- playback --------------------------------------------------------------------

void frmSmartSearch::PlayerKeyClick(const QString& name)
{
    // The jog buttons and ShowSpeed come through here as well, so this one check covers StartVideo
    // and StopVideo, which do not test for a recording themselves.
    if (!m_Recording)
        return;
    if (name == QLatin1String("play"))
        StartVideo(true);
    else if (name == QLatin1String("fastb") || name == QLatin1String("fastf"))
        fastKeyClick(name);
    else if (name == QLatin1String("pause"))
        PauseVideo();
    else if (name == QLatin1String("stop"))
        StopVideo(true);
    else if (name == QLatin1String("prevsect"))
        PrevSection();
    else if (name == QLatin1String("nextsect"))
        NextSection();
    else if (name == QLatin1String("zoom"))
        ZoomIn();
    else if (name == QLatin1String("zoomout"))
        ZoomOut();
    else if (name == QLatin1String("eq"))
        imageProcKey();
    else if (name == QLatin1String("vol"))
        volumeKey(key(name)->isChecked());
}

void frmSmartSearch::fastKeyClick(const QString& name)
{
    QAction* fastb = key(QStringLiteral("fastb"));
    QAction* fastf = key(QStringLiteral("fastf"));
    const bool back = name == QLatin1String("fastb");
    QAction* clicked = back ? fastb : fastf;
    // The key's checked state has to be set before this call and decides what happens: checked
    // starts fast playback, unchecked stops it in place. One direction excludes the other, so its
    // partner is unchecked first.
    if (clicked->isChecked())
        (back ? fastf : fastb)->setChecked(false);
    if (!clicked->isChecked())
        StopVideo(false);
    else
        StartVideo(false);
}

void frmSmartSearch::StartVideo(bool normal)
{
    m_SkipTicks = 0;
    hub_->SetEnabled(m_TimerKey, false);
    hub_->SetInterval(m_TimerKey, tmInterval_);
    clockStep_.Reset();
    QAction* fastb = key(QStringLiteral("fastb"));
    QAction* fastf = key(QStringLiteral("fastf"));
    if (normal) {
        m_Speed = 1.0;
    } else if (fastb->isChecked()) {
        // The sign carries the direction and the factor the pace: with a factor of 4, backwards is
        // -4 and forwards 4. A factor of 0.25 is slow motion.
        m_Speed = -m_SpeedFactor;
        fastf->setChecked(false);
    } else {
        m_Speed = m_SpeedFactor;
        fastb->setChecked(false);
    }
    m_AudioPlaying = false;
    // Without sound the timer drives playback. At normal speed with sound the timer stays off and
    // the player starts at the current frame's time; at other speeds the sound is stopped and the
    // timer is turned on further down. m_HasAudio has to imply an m_AudioPlayer, which is used
    // unchecked here.
    if (!m_HasAudio) {
        hub_->SetEnabled(m_TimerKey, true);
    } else if (normal) {
        m_AudioPlayer->SetPosition(frameTimeUTC(m_CurrentFrame));
        m_AudioPlaying = true;
        m_AudioPlayer->Play();
    } else {
        m_AudioPlayer->StopPlay();
    }
    if (normal) {
        key(QStringLiteral("play"))->setEnabled(false);
        fastb->setChecked(false);
        fastf->setChecked(false);
        key(QStringLiteral("stop"))->setEnabled(true);
        key(QStringLiteral("pause"))->setEnabled(true);
        lblSpeed->hide();
    } else {
        key(QStringLiteral("play"))->setEnabled(true);
        key(QStringLiteral("stop"))->setEnabled(true);
        key(QStringLiteral("pause"))->setEnabled(true);
        hub_->SetEnabled(m_TimerKey, true);
        lblSpeed->show();
    }
    writeLog(5052, m_FileName + QLatin1Char('\t') + QString::number(m_Speed));
}

// Common end of pause, stop and the change of play mode. It leaves the frame and the log to its
// callers; sound player and hub are tested because either may be absent.
void frmSmartSearch::setStopped()
{
    if (m_AudioPlayer)
        m_AudioPlayer->StopPlay();
    m_AudioPlaying = false;
    if (hub_)
        hub_->SetEnabled(m_TimerKey, false);
    key(QStringLiteral("play"))->setEnabled(true);
    key(QStringLiteral("fastb"))->setChecked(false);
    key(QStringLiteral("fastf"))->setChecked(false);
    key(QStringLiteral("pause"))->setEnabled(false);
    lblSpeed->hide();
}

void frmSmartSearch::PauseVideo()
{
    setStopped();
    writeLog(5053, m_FileName + QLatin1Char('\t') + QString::number(m_CurrentFrame));
}

void frmSmartSearch::StopVideo(bool rewind)
{
    setStopped();
    if (rewind) {
        const BarArea a = picRec->area();
        // Rewinding goes to the frame under the bar's first pixel, not to frame 1: with the view
        // starting at index 10 the pixel gives index 10, and so frame 11.
        SetFrame(static_cast<std::int32_t>(nearest(SectionNav::IndexAtX(m_View, a, static_cast<double>(nearest(a.left + 1))))) + 1,
                 true, true, false);
    }
    writeLog(5051);
}

void frmSmartSearch::OnTimer(const QString& name)
{
    if (name != m_TimerKey || !hub_)
        return;
    // The clock moves by the intervals the hub counted, the interval length and the signed speed,
    // and not by a fixed step per call. PlayStep then looks up the frame for the new time.
    const std::int64_t n = hub_->ElapsedIntervals(name);
    m_PlayTime.AddMilliseconds(clockStep_.Advance(n, tmInterval_, m_Speed));
    PlayStep();
}

void frmSmartSearch::PlayStep()
{
    // inPlayStep_ turns away a call that comes while a step is still showing its frame; the flag
    // falls at the end, so no path between may return early.
    if (!m_Recording || inPlayStep_)
        return;
    // Ticks passed over after a slow step; OnTimer has already moved the clock by then, so
    // playback drops frames and keeps time.
    if (m_SkipTicks > 0) {
        --m_SkipTicks;
        return;
    }
    inPlayStep_ = true;
    const auto t0 = std::chrono::steady_clock::now();
    std::int64_t t = m_PlayTime.DateTime;
    // The lookup may change t, and the play clock then takes the changed time, so the next step
    // counts on from there.
    const std::int32_t n = m_Recording->GetFrameIndexByDateUTC(t, true);
    if (t != m_PlayTime.DateTime)
        m_PlayTime.DateTime = t;
    // Reaching either end of the play range stops without rewinding, and the frame found is still
    // shown below.
    if ((m_Speed > 0 && n >= m_PlayLast) || (m_Speed < 0 && n <= m_PlayFirst))
        StopVideo(false);
    // At low speeds several ticks fall on one frame; it is not drawn again.
    if (n != m_LastShown)
        SetFrame(n, true, false, true);
    if (m_HasAudio) {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0).count();
        // Whole units of 40 ms spent on this step become ticks to skip: 130 ms gives 3, and 39 ms
        // gives 0.
        m_SkipTicks = static_cast<std::int16_t>(ms / 40);
    }
    inPlayStep_ = false;
}

void frmSmartSearch::driveFollowers()
{
    // The play time is converted once, so the followers get the same moment. The master and
    // windows that are not synchronised are passed over, as are windows of another type, for which
    // the cast gives null.
    const std::int64_t t = mrv::brennix::modTimeFuncs::DateToFileTime(m_PlayTime.FullDate(), m_PlayTime.Millisecond());
    for (QWidget* w : session::PlayerWindows()) {
        auto* p = qobject_cast<mrv::player::frmVideoPlayer*>(w);
        if (p && p->Synched() && !p->SyncMaster())
            p->GoToDateUTC(t);
    }
}

// ---- jog dial, speeds ------------------------------------------------------------

void frmSmartSearch::JogButtonDown(std::int32_t, std::int32_t button)
{
    // Button 4 switches between play and pause by the play key's state, which StartVideo and
    // setStopped keep. The key stays on during fast playback, so there the button goes to normal
    // speed.
    if (button == 3)
        PlayerKeyClick(QStringLiteral("prevsect"));
    else if (button == 4)
        PlayerKeyClick(key(QStringLiteral("play"))->isEnabled() ? QStringLiteral("play") : QStringLiteral("pause"));
    else if (button == 5)
        PlayerKeyClick(QStringLiteral("nextsect"));
}

void frmSmartSearch::JogJogMove(std::int32_t, std::int32_t steps)
{
    // Steps add up until OnJogTimer turns them into one frame change: 1, 1 and -1 between two
    // ticks move by 1.
    m_JogSteps += steps;
}

void frmSmartSearch::JogShuttleMove(std::int32_t, std::int32_t p)
{
    if (!m_Recording)
        return;
    if (p != 0) {
        // The speed doubles with each place away from the middle: 1 gives 1, 2 gives 2, and -4
        // gives 8, the sign being handled below.
        m_SpeedFactor = static_cast<float>(std::pow(2.0, std::abs(p) - 1));
        QAction* button = nullptr;
        if (p < 0) {
            if (m_CurrentFrame < 2)
                return;
            button = key(QStringLiteral("fastb"));
        } else {
            if (m_CurrentFrame >= m_Recording->TotalFrames())
                return;
            button = key(QStringLiteral("fastf"));
        }
        button->setChecked(true);
        ShowSpeed();
        return;
    }
    QAction* button = key(QStringLiteral("fastb"))->isChecked()   ? key(QStringLiteral("fastb"))
                      : key(QStringLiteral("fastf"))->isChecked() ? key(QStringLiteral("fastf"))
                                                                   : nullptr;
    if (!button)
        return;
    // Back in the middle, the key is unchecked first and then clicked, because fastKeyClick reads
    // an unchecked key as the order to stop. The action's object name has to be the key's name.
    button->setChecked(false);
    PlayerKeyClick(button->objectName());
}

void frmSmartSearch::ShowSpeed()
{
    // Factors below 1 are shown as a fraction: 4 reads X4 and 0.25 reads X1/4. A fast key that is
    // already checked is then clicked again, which restarts playback at the new factor; with
    // neither checked, the text alone changes.
    lblSpeed->setText(m_SpeedFactor >= 1 ? QStringLiteral("X") + QString::number(m_SpeedFactor)
                                         : QStringLiteral("X1/%1").arg(nearest(1.0 / m_SpeedFactor)));
    if (key(QStringLiteral("fastb"))->isChecked())
        PlayerKeyClick(QStringLiteral("fastb"));
    else if (key(QStringLiteral("fastf"))->isChecked())
        PlayerKeyClick(QStringLiteral("fastf"));
}

void frmSmartSearch::OnJogTimer()
{
    QWidget* front = QApplication::activeWindow();
    // The window counts as in front when it is active itself or when the active window is the
    // parent of its parent. Once neither holds, the dial is let go.
    const bool inFront = front && (front == this || (parentWidget() && front == parentWidget()->parentWidget()));
    if (inFront) {
        if (!Jog) {
            m_JogSteps = 0;
            AttachJog();
        } else if (m_JogSteps != 0 && m_Recording) {
            if ((m_CurrentFrame <= 1 && m_JogSteps < 0) || (m_CurrentFrame >= m_Recording->TotalFrames() && m_JogSteps > 0))
                return;
            SetFrame(m_CurrentFrame + m_JogSteps, true, true, false);
        }
        m_JogSteps = 0;
    } else if (Jog) {
        DetachJog();
    }
}

void frmSmartSearch::AttachJog()
{
    auto* dial = qobject_cast<mrv::controls::MRVJoystickControl*>(session::JogDial());
    if (!dial) {
        Jog = this; // attached where no dial exists, so that it is not asked again
        return;
    }
    Jog = dial;
    connect(dial, &mrv::controls::MRVJoystickControl::JogButtonDown, this, &frmSmartSearch::JogButtonDown);
    connect(dial, &mrv::controls::MRVJoystickControl::JogJogMove, this, &frmSmartSearch::JogJogMove);
    connect(dial, &mrv::controls::MRVJoystickControl::JogShuttleMove, this, &frmSmartSearch::JogShuttleMove);
}

void frmSmartSearch::DetachJog()
{
    // Where Jog is the window itself there is no dial to cut, and the call would take away the
    // window's connections to itself.
    if (Jog && Jog != this)
        disconnect(Jog, nullptr, this, nullptr);
    Jog = nullptr;
}

void frmSmartSearch::BuildSpeedMenu()
{
    using mrv::windows::IconTable::icon;
    // One popup object holds both menus: items are added, stored under a name and cleared before
    // the next menu is built. The part of a key after # is the speed that SetPlaySpeed reads, as
    // in PlaySpeed#1/8.
    delete m_PUM;
    m_PUM = new mrv::client::PopupMenu(this);
    m_PUM->setImageList({QIcon(), icon(QStringLiteral("fastf"), QStringLiteral("smartsearch")),
                         icon(QStringLiteral("fastb"), QStringLiteral("smartsearch"))});
    m_PUM->setOwner(this);
    m_PUM->Clear();
    for (const char* s : {"2", "4", "8", "16", "32"})
        m_PUM->AddItem(QStringLiteral("X%1").arg(QLatin1String(s)), {}, 0, 0, 1, false, true,
                       QStringLiteral("PlaySpeed#%1").arg(QLatin1String(s)));
    m_PUM->AddItem(QStringLiteral("-"), {}, 0, 0, -1, false, true, {});
    for (const char* s : {"1/2", "1/4", "1/8", "1/16", "1/32"})
        m_PUM->AddItem(QStringLiteral("X%1").arg(QLatin1String(s)), {}, 0, 0, 2, false, true,
                       QStringLiteral("PlaySpeed#%1").arg(QLatin1String(s)));
    m_PUM->StoreMenu(QStringLiteral("PLAYSPEED"));
    m_PUM->Clear();
    m_PUM->AddItem(GetTextOrEnglish(834), {}, 0, 0, 0, false, true, QStringLiteral("TranscodeProps"));
    m_PUM->StoreMenu(QStringLiteral("TRANSCODE"));
    connect(m_PUM, &mrv::client::PopupMenu::Click, this, &frmSmartSearch::RunMenuItem);
}

void frmSmartSearch::PlayerButtonsMouseDown(Qt::MouseButton button, QPoint at)
{
    if (button != Qt::RightButton)
        return;
    for (const char* name : {"fastb", "fastf"}) {
        QWidget* b = tlbPlayerButtons->widgetForAction(key(QString::fromLatin1(name)));
        // The button's own middle height is put in for y, so the pointer's x alone decides which
        // key was meant.
        if (b && b->geometry().contains(at.x(), b->geometry().center().y())) {
            m_PUM->LoadMenu(QStringLiteral("PLAYSPEED"));
            m_PUM->Show(mrv::client::PopupMenu::kAtPointer, mrv::client::PopupMenu::kAtPointer);
            return;
        }
    }
}

void frmSmartSearch::RunMenuItem(int item)
{
    if (item == 0)
        return;
    const QString k = m_PUM->ItemKey(item);
    if (k.section(QLatin1Char('#'), 0, 0) == QLatin1String("PlaySpeed"))
        SetPlaySpeed(k);
}

void frmSmartSearch::SetPlaySpeed(const QString& k)
{
    const QString s = k.section(QLatin1Char('#'), 1, 1);
    bool ok = false;
    // A fraction is read by its denominator: 1/8 gives v = 8 and the factor 0.125, while 16 gives
    // 16. Text that is no number, zero and negative values leave the speed as it was, which also
    // keeps zero out of the division below.
    const double v = s.startsWith(QLatin1String("1/")) ? s.mid(2).toDouble(&ok) : s.toDouble(&ok);
    if (!ok || v <= 0)
        return;
    m_SpeedFactor = static_cast<float>(s.startsWith(QLatin1String("1/")) ? 1.0 / v : v);
    ShowSpeed();
}

// ---- tool windows, play modes ----------------------------------------------------

void frmSmartSearch::imageProcKey()
{
    if (!m_HasImageProc)
        return;
    // The key works as a switch: an open dialog is deleted, which empties the guarded pointer, and
    // the next press builds a new one.
    if (m_ImageProc) {
        delete m_ImageProc.data();
        return;
    }
    auto* dialog = new mrv::player::frmImageProcCV(this);
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint);
    dialog->GetImageProcValues(m_ImageProcSettings);
    m_ImageProc = dialog;
    dialog->move(mapToGlobal(QPoint(width(), 0)));
    connect(dialog, &mrv::player::frmImageProcCV::Equalize, this, [this](double level) {
        m_DisplayDecoder->Equalize(level);
        SetFrame(m_CurrentFrame, true, false, false);
    });
    connect(dialog, &mrv::player::frmImageProcCV::AdjustLevels, this,
            [this](std::int16_t black, std::int16_t white, double gamma) {
                m_DisplayDecoder->AdjustLevels(black, white, gamma);
                SetFrame(m_CurrentFrame, true, false, false);
            });
    connect(dialog, &mrv::player::frmImageProcCV::Unload, this, [this] { key(QStringLiteral("eq"))->setChecked(false); });
    dialog->show();
    writeLog(5048);
}

void frmSmartSearch::volumeKey(bool down)
{
    if (!down) {
        delete m_AudioVolume.data();
        writeLog(5050);
        return;
    }
    if (!m_AudioVolume) {
        m_AudioVolume = new mrv::player::frmSlider(this);
        connect(m_AudioVolume, &mrv::player::frmSlider::SliderChanged, this, [this](std::int16_t value) {
            if (m_AudioPlayer)
                m_AudioPlayer->setVolume(value);
        });
        connect(m_AudioVolume, &mrv::player::frmSlider::Unload, this, [this] {
            m_AudioVolume = nullptr;
            key(QStringLiteral("vol"))->setChecked(false);
        });
    }
    // A child strip just above the key, kept inside the window.
    m_AudioVolume->setWindowFlags(Qt::Widget);
    m_AudioVolume->setParent(this);
    QWidget* b = tlbPlayerButtons->widgetForAction(key(QStringLiteral("vol")));
    int x = tlbPlayerButtons->x() + (b ? b->x() : 0);
    // The strip is moved left where it would pass the right edge: 200 wide above a key at 700 in a
    // window of 800, it goes to 600.
    if (x + m_AudioVolume->width() > width())
        x = width() - m_AudioVolume->width();
    m_AudioVolume->move(x, tlbPlayerButtons->y() - m_AudioVolume->height());
    if (m_AudioPlayer)
        m_AudioVolume->setValue(m_AudioPlayer->Volume());
    m_AudioVolume->show();
    m_AudioVolume->raise();
    writeLog(5049);
}

void frmSmartSearch::PlayModeKeyClick(const QString& name)
{
    const bool player = name == QLatin1String("player");
    if ((!player && name != QLatin1String("navigator")) || !m_Recording)
        return;
    // The sound player reads the recording: it stops before the hand-over.
    setStopped();
    m_AudioPlayer.reset();
    m_SwitchingMode = true;
    if (player) {
        auto* window = new mrv::player::frmVideoPlayer;
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->setRecID(RecID);
        // takeRecording hands this window's recording over, so nothing after it may rely on having
        // one.
        window->setRecDSC(takeRecording());
        window->show();
    } else {
        mrv::player::PlaybackWindow* window = mrv::player::NewPlaybackWindow(mrv::player::frmPlayerWindow::Kind::Mosaic);
        window->setRecID(RecID);
        window->setRecDSC(takeRecording());
        window->playbackWidget()->show();
    }
    close();
}

} // namespace mrv::smartsearch
