#pragma once
// The smart search window of the recording player: one recording shown
// frame by frame, search zones laid over the picture, the zone search with
// its results drawn as a bar graph under the picture, steps from hit to hit,
// zoom onto a stretch of the bar, and playback with sound, speeds and the
// jog dial. It holds its own recording object, hands it to the other
// playback windows through its play-mode keys, and can lead the playback
// windows that follow (never follow one itself).
//
// Results, the search range's markers and the bar's view count frames from
// 0 (index i is frame i + 1); frame numbers elsewhere count from 1.
#include "playback/CPlayTime.h"
#include "playback/PlaybackAudio.h"
#include "playback/PlaybackWindows.h"
#include "smartsearch/PlayClockStep.h"
#include "smartsearch/SectionNav.h"
#include "smartsearch/ZoneSearch.h"

#include "recording/CRecording.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QLabel;
class QStatusBar;
class QTimer;
class QToolBar;
class CMorvaneVideoDec;

namespace mrv::client {
class CMRVM4Dib;
}

namespace mrv::client {
class PopupMenu;
} // namespace mrv::client
namespace mrv::player {
class HiResTimerHub;
class frmImageProcCV;
class frmSlider;
class frmProgresBar;
} // namespace mrv::player

namespace mrv::smartsearch {

class ResultBar;
class SearchPicture;
class SearchZone;

class frmSmartSearch : public QWidget, public mrv::player::PlaybackWindow {
    Q_OBJECT
    // Asked by name by the other windows of the main window's list.
    Q_PROPERTY(bool SyncMaster READ SyncMaster WRITE setSyncMaster)
    Q_PROPERTY(bool Synched READ Synched WRITE setSynched)
public:
    explicit frmSmartSearch(QWidget* parent = nullptr);
    ~frmSmartSearch() override;

    // ---- controls, by the names the window's parts use
    QToolBar* tlbPlayMode = nullptr;
    QWidget* picMotionTools = nullptr;
    QToolBar* Tb = nullptr;
    QWidget* picInfo = nullptr;
    QLabel* lblframe = nullptr;
    QLabel* lblSpeed = nullptr;
    SearchPicture* Pic = nullptr;
    // Zone 0 always exists (hidden while deleted); the others come and go.
    std::vector<QPointer<SearchZone>> Rgn;
    QToolBar* tlbPlayerButtons = nullptr;
    ResultBar* picRec = nullptr;
    QStatusBar* stbStatus = nullptr;
    QLabel* currpos = nullptr;
    QLabel* start = nullptr;
    QLabel* end = nullptr;
    QTimer* tmrJog = nullptr;
    mrv::client::PopupMenu* m_PUM = nullptr;
    // A key of any toolbar by its name; null for an unknown name.
    QAction* key(const QString& name) const;

    // ---- public members of the window
    int TmInterval() const { return tmInterval_; }
    void setTmInterval(int ms);
    bool SyncMaster() const;
    void setSyncMaster(bool on);
    bool Synched() const { return false; }
    void setSynched(bool) {}
    void setNoFotograma(std::int32_t n) { NoFotograma = n; }
    QWidget* playbackWidget() override { return this; }
    void setRecID(std::int32_t id) override { RecID = id; }
    void setRecDSC(std::unique_ptr<mrv::brennix::CRecording> rec) override;
    // Opens row `recId`'s recording; false after text 1028 (cannot open) or
    // silently (no frames), the window closed then.
    bool LoadRecording(std::int32_t recId) override;
    void GoToDate(std::int64_t localFileTime) override;
    Q_INVOKABLE void GoToDateUTC(std::int64_t utcFileTime) override;
    void SetFrame(std::int32_t n, bool updateMarker, bool updatePlayTime, bool sequential);
    void SnapWindows() {}
    mrv::brennix::CRecording* recording() const { return m_Recording.get(); }
    // Releases the recording to a window taking it over.
    std::unique_ptr<mrv::brennix::CRecording> takeRecording() { return std::move(m_Recording); }

    // ---- window state
    std::int32_t RecID = 0;
    std::int32_t NoFotograma = 1;
    std::unique_ptr<mrv::brennix::CRecording> m_Recording;
    bool m_HasAudio = false;
    bool m_HasImageProc = false;
    QString m_ImageProcSettings;
    QString m_CameraName;
    std::int16_t m_RecType = -1;
    QString m_FileName;
    std::unique_ptr<CMorvaneVideoDec> m_DisplayDecoder, m_SearchDecoder;
    std::unique_ptr<mrv::client::CMRVM4Dib> m_Frame;
    // The decoded frame's size (zones keep their place in its pixels).
    QSize m_FrameSizePx;
    QByteArray m_FrameData;
    std::int32_t m_FrameSize = 0;
    std::int32_t m_LastDecoded = 0;
    // The picture-sized image each frame is scaled into, rebuilt on resize.
    QImage m_BackBuffer;
    std::int32_t m_BackBufferStride = 0;
    float m_Threshold = 10;
    std::vector<float> m_Results;
    std::int32_t m_SearchFirst = 0, m_SearchLast = 0;
    BarView m_View;
    bool m_SearchDone = false;
    bool m_Searching = false;
    std::int32_t m_SearchCursor = 1;
    std::int32_t m_CurrentFrame = 1;
    std::int32_t m_PlayFirst = 1, m_PlayLast = 1;
    double m_Speed = 1;
    float m_SpeedFactor = 2;
    mrv::player::CPlayTime m_PlayTime;
    QString m_TimerKey;
    std::uint8_t m_RemoteScale = 255, m_RemoteQuality = 255;
    bool m_SwitchingMode = false;
    std::int32_t m_SelectedZone = -1;
    std::int32_t m_JogSteps = 0;
    std::int32_t m_LastShown = 0;
    std::int16_t m_SkipTicks = 0;
    bool m_AudioPlaying = false;
    QPointer<QObject> Jog;
    std::unique_ptr<mrv::player::PlaybackAudio> m_AudioPlayer;
    QPointer<mrv::player::frmSlider> m_AudioVolume;
    QPointer<mrv::player::frmImageProcCV> m_ImageProc;
    QPointer<mrv::player::frmProgresBar> m_Progress;
    // The search and its message when it stopped on a failure.
    std::unique_ptr<ZoneSearch> m_Search;
    QString m_SearchError;

    // ---- zones
    std::int32_t AddZone();
    void DeleteZone(std::int32_t index);
    void SelectZone(std::int32_t index); // 255: none
    // The visible zones in index order, in thousandths of the picture.
    std::vector<ZoneRect> ZoneRects() const;
    // Places a zone from its Tag (frame pixels) on the picture's size.
    void PlaceZones();

    // ---- search and results
    void TbClick(const QString& key);
    void RunSearch(bool fast);
    void PrevSection();
    void NextSection();
    void ZoomIn();
    void ZoomOut();
    void DrawResultGraph();
    void ShowMarkerTime(int which);

    // ---- playback
    void PlayerKeyClick(const QString& key);
    void StartVideo(bool normal);
    void PauseVideo();
    void StopVideo(bool rewind);
    void PlayStep();
    void ShowFrame(bool sequential);
    // The play-clock tick of timer `name` (the hub's Timer event).
    void OnTimer(const QString& name);
    bool ClockRunning() const;
    // The picture as last drawn onto Pic.
    const QImage& picture() const { return m_BackBuffer; }

    // ---- jog dial, speeds, tool windows, play modes
    void JogButtonDown(std::int32_t jogDialId, std::int32_t button);
    void JogJogMove(std::int32_t jogDialId, std::int32_t steps);
    void JogShuttleMove(std::int32_t jogDialId, std::int32_t position);
    void OnJogTimer();
    void ShowSpeed();
    void BuildSpeedMenu();
    void RunMenuItem(int item);
    void SetPlaySpeed(const QString& key);
    void PlayerButtonsMouseDown(Qt::MouseButton button, QPoint at);
    void PlayModeKeyClick(const QString& key);

signals:
    void FrameShown(std::int32_t n);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildControls();
    void loadSteps();
    void layoutControls();
    // Pic in the picture's area, of the frame's shape; its zones and back
    // buffer with it.
    void placePicture();
    void rebuildBackBuffer();
    bool readDisplayFrame(std::int32_t n, QByteArray& data, std::int32_t& size, std::int64_t& stamp,
                          std::uint8_t& type);
    std::int64_t frameTimeUTC(std::int32_t n) const;
    QString timeText(std::int64_t utc) const;
    void driveFollowers();
    void AttachJog();
    void DetachJog();
    void imageProcKey();
    void volumeKey(bool down);
    void fastKeyClick(const QString& key);
    void setStopped();
    void writeLog(std::int32_t id, const QString& text = {});
    void cleanUp();

    // Where the picture may lie: between the information strip and the
    // playback keys, right of the tool column.
    QRect pictureArea_;
    int tmInterval_ = 10;
    QPointer<mrv::player::HiResTimerHub> hub_;
    PlayClockStep clockStep_;
    bool loaded_ = false;
    bool cleanedUp_ = false;
    bool inPlayStep_ = false;
};

// Makes this window the one the openers get for the smart search.
void RegisterSmartSearchWindow();

} // namespace mrv::smartsearch
