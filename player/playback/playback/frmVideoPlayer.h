#pragma once
// The playback window of the recording player: one recording shown frame by
// frame in a hosted camera control, with its play clock (a named timer of the
// shared hub, or the audio player while sound plays at normal speed), the
// position slider, the frame time, synchronisation with the other windows of
// the main window's list, and the opening, binding and closing of the
// recording. Commands, text events, image processing, snapshots and printing
// hook into the members below.
#include "playback/CPlayTime.h"
#include "playback/PlaybackDecodePlan.h"
#include "playback/PlaybackDecoder.h"
#include "playback/PlaybackDewarp.h"
#include "playback/PlaybackTexts.h"
#include "playback/PlaybackTimeLine.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPrinter;
class QSlider;
class QTimer;
class QToolBar;
class QToolButton;
class QShortcut;

namespace mrv::brennix {
class CRecording;
}
namespace mrv::camctrl {
class CMorvaneCamCtrl;
}
namespace mrv::client {
class PopupMenu;
class frmZoom;
}

namespace mrv::player {

class HiResTimerHub;
class PlaybackAudio;
struct PlayDecoding;
class frmImageProcCV;
class frmSlider;

class frmVideoPlayer : public QWidget {
    Q_OBJECT
    // The members the windows of the main window's list ask one another by
    // name: mosaic and smart-search windows offer what they have of them.
    Q_PROPERTY(bool SyncMaster READ SyncMaster WRITE setSyncMaster)
    Q_PROPERTY(bool Synched READ Synched WRITE setSynched)
    Q_PROPERTY(bool Playing READ Playing)
    Q_PROPERTY(bool HiResTimerRunning READ HiResTimerRunning)
public:
    explicit frmVideoPlayer(QWidget* parent = nullptr);
    ~frmVideoPlayer() override;

    // Controls, by the names the other parts of the player use.
    QToolBar* tlbPlayMode = nullptr;
    QToolBar* tlbFrameView = nullptr;
    QToolBar* tlbPlayerButtons = nullptr;
    QWidget* Picture1 = nullptr;
    QLabel* lblframe = nullptr;
    QLabel* lblSpeed = nullptr;
    mrv::camctrl::CMorvaneCamCtrl* CImg = nullptr;
    QWidget* picEvent = nullptr;
    QLabel* lblEvent = nullptr;
    QLineEdit* txtText = nullptr;
    QToolButton* imgTextOK = nullptr;
    QToolButton* imgTextCancel = nullptr;
    QWidget* picMarkers = nullptr;
    QSlider* sldPos = nullptr;
    QTimer* tmrPlay = nullptr;
    QTimer* TmrQueryUnload = nullptr;
    QTimer* tmrRefresh = nullptr;
    QTimer* tmrJog = nullptr;
    // The pop-up menus of the window; holds "PLAYSPEED".
    mrv::client::PopupMenu* m_PUM = nullptr;
    // A key of any of the three toolbars by its name ("play", "syncmaster",
    // "player" ...); null for an unknown name.
    QAction* key(const QString& name) const;

    // Opening and binding.
    // False when the window closed itself (row or files unreadable: a
    // message; no frames: silently).
    bool LoadRecording(std::int32_t recId);
    void setRecID(std::int32_t id) { recId_ = id; }
    std::int32_t RecID() const { return recId_; }
    // Binds an open recording; the window owns it unless it hands it over.
    void setRecDSC(std::unique_ptr<mrv::brennix::CRecording> rec);
    mrv::brennix::CRecording* recording() const { return rec_; }
    // A window that hands its recording to another window keeps it open
    // when it closes and never ends the program.
    bool HandingOver = false;
    // Releases the recording to a window taking it over (null when the
    // window only shows a recording another window owns).
    std::unique_ptr<mrv::brennix::CRecording> takeRecording();
    // False for the player docked in another window: it follows no master,
    // is none of the main window's player windows and never ends the program.
    bool IsStandalone() const { return !embedded_; }

    // Frame display.
    void SetFrame(std::int32_t n, bool updateSlider, bool updatePlayTime, bool sequential);
    void ShowFrame(bool sequential);
    void GoToDate(std::int64_t localFileTime);
    void GoToDateUTC(std::int64_t utcFileTime);
    void setInvertAspectRatio(bool v) { invertAspect_ = v; }
    bool InvertAspectRatio() const { return invertAspect_; }
    // Docked players: the window they are docked in, and the one they fill
    // when undocked.
    void setMaxParent(QWidget* w) { maxParent_ = w; }
    void setMinParent(QWidget* w) { minParent_ = w; }
    QWidget* MaxParent() const { return maxParent_; }
    QWidget* MinParent() const { return minParent_; }
    std::int32_t CurrentFrame() const { return currentFrame_; }
    std::int32_t TotalFrames() const;
    // -1 marks the display stale: the next play step redraws the same frame.
    std::int32_t LastShownFrame() const { return lastShownFrame_; }
    void setLastShownFrame(std::int32_t n) { lastShownFrame_ = n; }
    // The frame the window's own decoder last decoded (the decoder thread
    // keeps a chain of its own).
    std::int32_t LastDecodedFrame() const { return lastDecodedFrame_; }
    // The frame the window moved to is still being decoded on the decoder
    // thread: its picture, frame time and FrameShown come when it is done.
    bool PictureOnItsWay() const;
    // Frames decoded without being shown by the last move.
    int HiddenDecodes() const { return hiddenDecodes_; }
    std::int64_t ShownFrameTimeUTC() const { return shownTime_; }
    std::int64_t FetchedFrameTimeUTC() const { return fetchedTime_; }
    std::int64_t FirstFrameTimeUTC() const { return timeLine_.first(); }
    std::int64_t Frame1ShownTimeUTC() const { return frame1ShownTime_; }
    int ImageWidth() const { return imageWidth_; }
    int ImageHeight() const { return imageHeight_; }
    // The picture the camera control shows (null before the first frame).
    QImage CurrentPicture() const;
    QRect PictureRect() const { return pictureRect_; }
    // Whether the last shown frame had data (false: the picture is black).
    bool FrameHasData() const { return frameHasData_; }

    // Recording facts read at binding.
    std::int16_t CamId() const { return camId_; }
    const QString& CameraName() const { return camName_; }
    std::uint8_t RecType() const { return recType_; }
    const QString& LogLabel() const { return logLabel_; }
    bool ImageProcConfigured() const { return imageProcConfigured_; }
    const QString& ImageProcText() const { return imageProcText_; }
    bool AudioAvailable() const { return audio_ != nullptr; }
    PlaybackAudio* audioPlayer() const { return audio_.get(); }

    // Play clock and play loop.
    CPlayTime PlayTime;
    int TmInterval() const { return tmInterval_; }
    void setTmInterval(int ms);
    bool Playing() const;
    bool HiResTimerRunning() const { return timerRunning_; }
    const QString& TimerName() const { return timerName_; }
    double Speed() const { return speed_; }
    float FastSpeed = 2.0F;
    bool AudioPlaying() const { return audioPlaying_; }
    void DoPlay(bool normalSpeed);
    void DoPause();
    void DoStop(bool rewind);
    // The play step (tick of the clock).
    void PlayStep();
    // Jog steps not yet applied; the jog dial's events add to them.
    std::int32_t PendingJogSteps = 0;
    QObject* JogDial() const { return jog_; }
    // Events of the attached jog dial (they reach only the window in front).
    void JogButtonDown(std::int32_t jogDialId, std::int32_t button);
    void JogJogMove(std::int32_t jogDialId, std::int32_t steps);

    // Synchronisation.
    bool SyncMaster() const;
    void setSyncMaster(bool on);
    bool Synched() const;
    void setSynched(bool on);
    Q_INVOKABLE void PausePlayBackFromSlave() { DoPause(); }
    Q_INVOKABLE void StartPlayBackFromSlave() { DoPlay(true); }
    bool MasterPlayingAtClose() const { return masterPlayingAtClose_; }

    // Layout.
    int MinWndHeight() const;
    void FitToPicture();
    void SnapWindows();
    // Companion windows that follow the window (the thumbnail list).
    QPointer<QWidget> ImageListWindow;
    // Feeds the zoom window the region of the shown picture around the
    // pointer; nothing without a zoom window, a picture size, or with the
    // pointer off the picture.
    void UpdateZoomWindow();

    // Text events: the texts of the recording's time line (its text track,
    // else the rows of table events of its camera and span), their red
    // marks on picMarkers, the text of the moment under the picture, and
    // the operator's entry of a new text at the play time.
    using TextEvent = PlaybackTexts::Event;
    const QList<TextEvent>& TextEvents() const { return texts_.events(); }
    void LoadTextEvents();
    // Redraws the marks (they are laid out when picMarkers paints).
    void PaintEvents();
    // Where the marks stand on picMarkers, in its pixels.
    QList<int> TextMarkPositions() const;
    QString GetTextAt(std::int64_t utc) const;
    void GoToNextText(std::int64_t utc);
    void GoToPreviousText(std::int64_t utc);
    // The entry: opened at the play time (Ctrl+T, the jog dial's button 2),
    // stored by Enter or imgTextOK, dropped by Esc or imgTextCancel.
    void StartText();
    void SaveText();
    void CloseText();
    bool TextEntryOpen() const;
    std::int64_t TextEntryTimeUTC() const { return textEntryTime_; }

    // Hooks of the other parts of the window, each optional.
    struct Hooks {
        // The thumbnail list opens or moves its mark (left click).
        std::function<void()> ShowImageList;
        // Called at the end of the window's closing clean-up.
        std::function<void()> CleanUp;
    } hooks;

    // Commands: the keys of the three toolbars by name, the speed menu, the
    // jog dial and the companion windows they open.
    void PlayerKeyClick(const QString& key);
    void FrameViewKeyClick(const QString& key);
    void PlayModeKeyClick(const QString& key);
    // A mouse button went down over tlbPlayerButtons at `at` (its pixels).
    void PlayerButtonsMouseDown(Qt::MouseButton button, QPoint at);
    void BuildMenus();
    void SetToolbarStyles();
    void DoMenuCommand(int item);
    void SetSpeedFromMenu(const QString& key);
    void ApplySpeed();
    void JogShuttleMove(std::int32_t jogDialId, std::int32_t dialState);
    // The shown frame to a file the user names, and to the printer.
    void SaveFrame();
    void PrintFrame();
    // Waits for the picture of the frame the window moved to (a group's
    // decode at most), so that what is saved or printed is that frame.
    void WaitForPicture();
    QPointer<frmSlider> VolumeSlider;
    QPointer<mrv::client::frmZoom> ZoomWindow;
    QPointer<frmImageProcCV> ImageProcDialog;
    // Where the floating window was when it was last fitted (none: 4095, 4095).
    QPoint SavedPosition{4095, 4095};
    // The dewarp filter's settings, sent once.
    bool DewarpSettingsSet() const { return dewarp_.isSet(); }
    float DewarpFactor() const { return dewarp_.factor(); }

    // Handlers of the camera control's events.
    void OnCImgMouseDown(int button);
    void OnCImgMouseUp(int button);
    void OnCImgMouseMove();
    void OnCImgMouseWheel();
    void OnCImgInfo(short type, const QVariant& info);

signals:
    // A frame was shown (after its time label and event text).
    void FrameShown(std::int32_t n);
    // The play state changed (play, pause, stop).
    void PlayStateChanged();
    // The shared jog dial was attached to this window or detached.
    void JogAttached(QObject* dial);
    void JogDetached(QObject* dial);

protected:
    // The player docked in another window (see IsStandalone).
    struct Embedded {};
    frmVideoPlayer(QWidget* parent, Embedded);
    // Binds `rec`, shown and read here; `owned` is null when another window
    // owns it (the window then never closes it).
    void bindRecording(std::unique_ptr<mrv::brennix::CRecording> owned, mrv::brennix::CRecording* rec);
    // The frame view's "stretch" key: fits the window to the picture.
    virtual void fitKey();
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void setupTextEvents();
    void LoadTextEventsFromDb();
    void LoadTextEventsFromTrack();
    // Empties the list; false when there is nothing to load (no recording,
    // or a database too old for text events: the keys then go off).
    bool resetTextEvents();
    void showTextKeys();
    // The window's captions and key tooltips in the active language.
    void TranslateTexts();
    // Every key's picture; the play modes show their captions beside it.
    void SetKeyPictures();
    void layoutControls();
    // The time box right of the frame-view keys, and its two labels.
    void layoutTimeBox();
    // A still picture drawn for another size is drawn again for the one the
    // picture area has now (once, after the moves of this turn).
    void redrawForNewSize();
    bool FetchFrame(std::int32_t n, QByteArray& data, std::int32_t& size, std::int64_t& date,
                    std::uint8_t& type);
    // The frame display on the window's thread, decoding there.
    void showFrameHere();
    // A frame without data: the picture black, the frame time as it was.
    void showNoPicture(std::int64_t date);
    // The frame decoded on the decoder thread and shown as its picture
    // comes; false when the window must decode the frame itself.
    bool showFromDecoder();
    bool ensureDecoder();
    PlaybackDecodePlan::Motion motion() const;
    // The plan's job for frame n, handed to the decoder when there is one.
    PlaybackDecodePlan::Sent sendJob(std::int32_t n);
    // Backward play: the group before n's, when the plan has room for it.
    void readAheadBehind(std::int32_t n);
    // The frame the window is at, when it waits for the decoder (JPEG
    // played forward), once the decoder is free.
    void sendWaitingFrame();
    // A stopped window's decoder thread goes once it has had nothing to do
    // for a while.
    void releaseWhenIdle();
    bool setUpControlAgain(std::int32_t n);
    void presentPicture(const std::shared_ptr<const PlaybackDecoder::Picture>& picture, int hidden);
    void onDecodedPicture(std::uint64_t tag, const std::shared_ptr<const PlaybackDecoder::Picture>& picture);
    void onDecoderFailure(std::uint64_t tag, const std::vector<std::int32_t>& frames, bool lasting);
    // Play ends: the thread's work and pictures go; the window stays at the
    // frame it shows.
    void endPlayDecoding();
    void showTimeLabel(std::int64_t utc);
    void showEventText(std::int64_t utc);
    void paintBlack();
    void driveFollowers();
    void onTimer(const QString& name);
    void onSlider(int value);
    void onJogTimer();
    void AttachJog();
    void DetachJog();
    void connectJogDial(QObject* dial);
    void setPlayKeys(bool playing, bool fast);
    // Stops the sound and the timer and shows the stopped keys.
    void haltClock();
    void applyInitialSize();
    QSize pictureWindowSize() const;
    void CleanUpOnClose(bool closing);
    void connectCommands();
    void fastKeyClick(const QString& key);
    void volumeKey(bool down);
    void imageProcKey();
    void zoomKey(bool down);
    void dewarpKey(bool down);
    void masterKey(bool down);
    void handOver(int kind);

    void construct();

    std::unique_ptr<PlayDecoding> play_;
    bool playing_ = false;
    bool redrawQueued_ = false;
    std::unique_ptr<mrv::brennix::CRecording> ownedRec_;
    mrv::brennix::CRecording* rec_ = nullptr;
    bool embedded_ = false;
    std::unique_ptr<PlaybackAudio> audio_;
    QPointer<HiResTimerHub> hub_;
    QShortcut* textShortcut_ = nullptr;
    QPointer<QObject> jog_;
    QPointer<QWidget> maxParent_;
    QPointer<QWidget> minParent_;
    QString timerName_;
    std::int32_t recId_ = 0;
    std::int16_t camId_ = -1;
    QString camName_;
    std::uint8_t recType_ = 255;
    QString logLabel_;
    bool imageProcConfigured_ = false;
    QString imageProcText_;
    std::int32_t currentFrame_ = 0;
    std::int32_t lastShownFrame_ = 0;
    std::int32_t lastDecodedFrame_ = 0;
    int hiddenDecodes_ = 0;
    std::int64_t fetchedTime_ = 0;
    std::int64_t shownTime_ = 0;
    // The position slider's seconds, from the first frame's.
    PlaybackTimeLine timeLine_;
    std::int64_t frame1ShownTime_ = 0;
    int imageWidth_ = 0;
    int imageHeight_ = 0;
    bool invertAspect_ = false;
    QWidget* pictureBack_ = nullptr; // docked: the bars around the picture
    bool frameHasData_ = false;
    QRect pictureRect_;
    double speed_ = 1.0;
    bool audioPlaying_ = false;
    int skipTicks_ = 0;
    int tmInterval_ = 20;
    bool timerRunning_ = false;
    bool masterPlayingAtClose_ = false;
    bool cleanedUp_ = false;
    bool closingFromCode_ = false;
    bool sliderByCode_ = false;
    int pressedButton_ = 0;
    PlaybackTexts texts_;
    std::int64_t textEntryTime_ = 0;
    PlaybackDewarp dewarp_;
};

// What every stand-alone playback window gets as it is made, however it was
// opened (the list, the command line, a switch of play mode): the program's
// companions of the window (the thumbnail strip). Set once by the library
// that provides them; none by default.
using PlayerWindowSetup = std::function<void(frmVideoPlayer& window)>;
void setPlayerWindowSetup(PlayerWindowSetup setup);
const PlayerWindowSetup& playerWindowSetup();

// Opens recording `recId` in the window recopenmode names (always the single
// playback window for a replay); false when it cannot be loaded.
bool OpenPlayerWindow(std::int32_t recId, bool rollback);

} // namespace mrv::player
