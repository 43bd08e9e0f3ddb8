#pragma once
// The live camera viewer: one camera of the shared database in a window the
// program docks, floats or shows full screen. The camera control shows the
// stream; a thin strip over the picture reveals the toolbars; the audio bar,
// the joystick mark, the status box, the bottom line and the event text
// entry sit over the picture. What the operator may do is decided by the
// user's privilege word on the camera, at every action, not only by the
// state of the toolbar keys.
//
// The PTZ pads, the profile, preset and activation pop-ups and the zoom
// window are windows of their own that the viewer opens from its toolbar
// and holds in the m_* members below; they reach the camera through m_Cam,
// m_CamQuery and m_JoyCamQuery.
#include "imageproc/DewarpSettings.h"
#include "liveviewer/ViewerAudioBar.h"
#include "liveviewer/ViewerCommandTable.h"
#include "liveviewer/ViewerStatusMessage.h"
#include "liveviewer/ViewerStreamState.h"
#include "liveviewer/ViewerTexts.h"
#include "mrvwindows/ElidedLabel.h"
#include "mrvwindows/ShellWindow.h"

#include "camera/C_DBCam.h"

#include <QDateTime>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolBar;
class QToolButton;

namespace mrv::brennix {
class C_DBConnection;
}
namespace mrv::camctrl {
class CMorvaneCamCtrl;
class CDataObj;
}
namespace mrv::controls {
class MRVJoystickControl;
}
namespace mrv::falloway {
class CCamQuery;
}
namespace mrv::quillon {
class C_Cam;
}

namespace mrv::client {

class ViewerEventTextStore;
class ViewerOverlays;
class ViewerPtz;
class ViewerRecorder;

class frmCamViewerb : public mrv::windows::ShellWindow {
    Q_OBJECT
public:
    // Privilege bits of the user on the camera (bit 0 the lowest).
    enum Right : std::int32_t {
        kRightProperties = 1 << 1,
        kRightRecord = 1 << 2,
        kRightPtz = 1 << 3,
        kRightPresets = 1 << 4,
        kRightActivations = 1 << 5,
        kRightResolution = 1 << 20,
        kRightSnapshot = 1 << 21,
        kRightLive = (1 << 22) | (1 << 28),
    };

    // `joystick`: the program's one joystick control, which the viewer
    // steers while it holds it (none: the joystick calls only show it).
    explicit frmCamViewerb(mrv::controls::MRVJoystickControl* joystick = nullptr, QWidget* parent = nullptr,
                           const ViewerTexts& texts = ViewerTexts::Client());
    ~frmCamViewerb() override;

    void setJoystick(mrv::controls::MRVJoystickControl* joystick) { joystick_ = joystick; }
    mrv::controls::MRVJoystickControl* joystick() const { return joystick_; }
    void setDBConn(mrv::brennix::C_DBConnection* connection) { m_DBConn = connection; }
    void setCxProfile(std::int16_t profile) { CxProfile = profile; }
    // Position (1 = first) of the connection profile applied by the next
    // ShowCamera; below 1 the camera's own settings.
    std::int16_t CxProfile = -1;

    // Loads camera p_Id (a row of `ref`) and starts its stream: 0, or -1
    // when it cannot be shown (no such camera, a profile it does not have,
    // a stream kind without an address). 255 for mode or resolution: the
    // camera's own setting.
    std::int16_t ShowCamera(std::int16_t p_Id, std::uint8_t p_Mode, std::uint8_t p_Res, std::int16_t p_ForceAudio);
    // Fits the window to the picture (its received size, else the size of
    // the resolution in use).
    void CropWnd();
    // That size, the sides swapped for an inverted camera; invalid while
    // neither is known.
    QSize PictureSize() const;
    // The size the picture is shown at in the window.
    QSize PictureArea() const;
    // Set by the shared pop-up viewer while it switches cameras: the layout
    // keeps its geometry.
    bool NoResize = false;
    std::intptr_t OldParent = 0;
    std::uint8_t Resolution = 255;
    // Encoder × 16 + stream kind of the stream in use.
    std::uint8_t StreamType = 255;

    // The joystick mark; visible while the viewer holds the joystick.
    bool picJoyVisible() const;
    void CaptureJoystick(bool dontChangeButton = false);
    void ReleaseJoystick(bool dontChangeButton);
    void ToggleJoystick();
    bool joystickButtonPressed() const;
    // Set by the program: makes every viewer let go of the joystick before
    // this one takes it with its "joystick" key.
    std::function<void()> releaseMainJoystick;

    // The toolbar keys ("rec", "prepos", "control", "zoom" ... of Tlb;
    // "tools", "fix" of tlbex); null for an unknown key.
    QAction* button(const QString& key) const;
    QToolBar* mainToolbar() const { return Tlb; }
    QToolBar* smallToolbar() const { return tlbex; }
    // Runs the command of a key of either toolbar as a press of it (a check
    // key changes its state first). It runs for a disabled key too, as the
    // "T" key, the joystick's buttons and the audio asked for at showing do,
    // but never past the user's right for the command, which it checks
    // itself: false when the key is unknown or the right is missing.
    bool runCommand(const QString& key);
    // Event text commands performed ("T" and the "eventtext" key).
    int textEventCommands = 0;
    // When the operator opened the event text entry (a date of the time zone,
    // as the events table keeps it); 0 while the entry is closed. The text
    // is stored with this time, not with the moment it was saved.
    double m_EventTime = 0;
    // A local recording runs (no change of resolution meanwhile).
    bool isRecording() const { return m_Recording; }

    // What the pads, pop-ups and zoom window read of the camera shown.
    mrv::brennix::C_DBCam& camRecord() { return m_DBCam; }
    mrv::quillon::C_Cam* camDriver() const { return m_Cam.get(); }
    mrv::camctrl::CMorvaneCamCtrl* camControl() const { return CIMG; }
    mrv::falloway::CCamQuery* camQuery() const { return m_CamQuery.get(); }
    mrv::falloway::CCamQuery* joyCamQuery() const { return m_JoyCamQuery.get(); }
    // The brand key (upper case) and the PTZ pad capability mask of the
    // camera shown (0: no pad).
    const QString& brandKey() const { return brandKey_; }
    std::int32_t ptzMode() const { return ptzMode_; }
    std::uint8_t streamKind() const { return stream_.kind(); }
    std::uint8_t coder() const { return stream_.coder(); }
    const ViewerTexts& texts() const { return texts_; }
    // The user (the program's logged-in user unless set) holds `bits` on the
    // camera shown; "root" holds every right.
    bool HasRight(std::int32_t bits) const;
    void setUserName(const QString& user) { userName_ = user; }
    QString userName() const;
    // The camera is shown without its picture (no live right, or the shared
    // pop-up viewer in full screen).
    bool restricted() const { return restricted_; }
    bool liveAllowed() const { return liveAllowed_; }

    // The viewer's pop-ups and tool windows, empty while closed. Opening one
    // of them goes through the toolbar key; the window removes itself when
    // it closes (QPointer).
    QPointer<QWidget> m_Zoom, m_Prepos, m_Activations, m_Resolutions, m_CxProfiles, m_MotionPadB, m_MotionPad,
        m_ToolWnd, m_ImageProc;
    // Opens the window of a toolbar key (set by the library that has it):
    // "control", "controlb", "prepos", "resolution", "zoom" ... Called with
    // the viewer after the right was checked; returns the window shown.
    using PopupOpener = ViewerCommandTable::PopupOpener;
    static void setPopupOpener(const QString& key, PopupOpener opener);
    // Closes every pad, pop-up and tool window.
    void ClosePopups();
    // The PTZ inputs of the camera shown: joystick, pads, step moves and
    // presets (ViewerPtzWiring.cpp).
    ViewerPtz* ptz() const { return ptz_; }
    // The windows of the keys "control" (the pad, or the shaped pad when the
    // setting CPTZ is "1"; a second press closes it), "resolution" (the
    // connection profiles) and "prepos" (the positions); a press while the
    // list is open closes it.
    QWidget* TogglePtzPad();
    QWidget* OpenCxProfiles();
    QWidget* OpenPrepositions();
    // The key "activations": the camera's output activations.
    QWidget* OpenActivations();
    // The key "resolution": the connection profiles of a camera that has
    // them, else the resolutions of its model (ResolutionPopup); a press
    // while the list is open closes it.
    QWidget* OpenResolutionList();
    // A resolution chosen in the picker (`entryText`: the text of its entry):
    // the stream restarts at it, unless a local recording runs.
    void m_Resolutions_ResClick(std::int16_t index, const QString& entryText);
    // The picture waits a second for the sound while audio plays.
    void SetAudioVideoDelay();
    std::int32_t videoDelay() const { return m_VideoDelay; }
    // Set by the audio question's answer handling: the camera said it has
    // audio (the question's own answer decides first).
    bool m_AudioAvailable = false;
    // The zoom window keeps the control decoding; the render mode it found.
    bool zoomDecoding() const { return m_ZoomDecoding; }
    std::int32_t savedRenderMode() const { return m_SavedRenderMode; }
    // The keep-PTZ-control request repeats ("controlb").
    bool ptzControlKept() const;
    // The player started by the last "rollback" while it runs.
    QProcess* rollbackProcess() const { return m_Rollback.data(); }
    // The dewarping filter's parameters: handed to the control once, at the
    // first "dewarp" of the viewer.
    using DewarpParams = mrv::player::DewarpSettings;
    const DewarpParams& dewarpParams() const { return m_Dewarp; }
    // A connection profile chosen in the profile list (`entryText`: the text
    // of its entry); a position chosen in the preset list.
    void m_CxProfiles_CxProfileClick(std::int16_t index, const QString& entryText);
    void m_Prepos_PosClick(std::int16_t index);
    // Refreshes the open zoom window from the current picture (unset: the
    // region under the mouse, read from the camera control).
    std::function<void(frmCamViewerb&)> refreshZoomWindow;

    // The user action log (the program's writer unless replaced).
    std::function<void(std::int32_t id, const QString& text)> writeUserLog;

    // Handlers of the activations pop-up and the image-processing window.
    void ActClick(const QString& activation, const QString& selectedText);
    void ActivationsUnload();
    void ImageProcEqualize(double level);
    void ImageProcAdjustLevels(std::int16_t black, std::int16_t white, double gamma);
    void ImageProcUnload();

    // State read by the toolbar's actions and the tests.
    std::int32_t imagesShown() const { return stream_.picturesShown(); }
    const QString& imageSize() const { return stream_.size(); }
    // Width and height of the received picture (empty before its size came).
    const QStringList& imageSizeParts() const { return stream_.sizeParts(); }
    bool waitingForImage() const { return stream_.waitingForPicture(); }
    bool headerDone() const { return stream_.headerDone(); }
    bool iFrameCheckPending() const { return stream_.keyFrameCheckPending(); }
    float dewarpFactor() const { return m_DewarpFactor; }
    std::int32_t watermarkKey() const { return m_WatermarkKey; }
    bool m_Recording = false, m_RecPaused = false;
    bool m_SnapshotPending = false;
    // The value of setting CPTZ when the pad was opened ("1": the shaped pad
    // is docked in the viewer's corner).
    QString m_CPTZMode;

    // The viewer's controls, placed by the layout.
    QLabel* picJoy() const { return picJoy_; }
    QLineEdit* textEntry() const { return txtText; }
    QLabel* bottomLine() const { return LblSen; }
    ViewerAudioBar* audioBar() const { return AudioControl; }
    QWidget* toolbarBox() const { return picToolbar; }
    QPushButton* strip() const { return Cmd; }

    // Keys of the window (Esc, T); also reached from the program's keyboard
    // hook.
    void Form_KeyDown(int keyCode, Qt::KeyboardModifiers shift);
    void Cmd_Click();
    void imgCloseFS_Click();
    // Lays the controls out for the window's size.
    void Form_Resize();
    void SetFullScreen(bool on) override;
    // Closes the event text entry (nothing when it is hidden).
    void CloseTextEntry();

    // The camera's audio settings word as it is stored at closing.
    std::int32_t AudioSettings() const;

    // The alarm console's viewers. A viewer it places in its group window
    // (AlarmCamViewer) shows a close-alarm picture that asks to remove its
    // alarm, hands its tile index back on a double click on the picture and
    // reports no closing; any other viewer reports its closing with state 4.
    // A cell has the group's proportions, not the picture's: the picture
    // keeps its own in the middle of the cell.
    bool AlarmCamViewer = false;
    std::int16_t AlarmIndex = 0;
    std::function<void(std::int32_t hwnd)> closeAlarmViewer;
    std::function<void(std::int16_t index)> openAlarmViewer;
    std::function<void(std::int32_t hwnd, std::int32_t newState)> closingViewer;
    QToolButton* closeAlarmImage() const { return imgCloseAlarm; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildToolbars();
    void resetButtons();
    void setEnabled(const QString& key, bool on);
    void logCamera(std::int32_t id, const QString& action = {});
    // Camera control events.
    void OnNewImage();
    void OnInfo(short infoType, const QVariant& info);
    void OnConnectionBroken();
    void OnConnectionFailed();
    void OnNewAudio();
    void OnMouseMove(int button, int shift, int x, int y);
    void OLEDragOver(mrv::camctrl::CDataObj* data, int* effect);
    void OLEDragDrop(mrv::camctrl::CDataObj* data, int* effect);
    void CamQueryStateChange(short state);
    void RefreshZoomWindow();
    // The commands (ViewerCommands.cpp): what each key of the command table
    // runs, and whether the user may run it now.
    void setUpCommands();
    bool commandAllowed(const QString& key) const;
    void ToolsKey(bool down);
    void ToolWndQueryUnload();
    void FixKey(bool down);
    void KeepPtzControl();
    void PtzControlTick();
    void JoystickKey(bool down);
    void ZoomKey(bool down);
    void ZoomQueryUnload();
    void DewarpKey(bool down);
    void ImageProcKey();
    void Rollback();
    void EventTextKey();
    QString audioReceiveUrl() const;
    void showAudioBar();
    void SwitchAudio();
    // Closing: false when the user's close is refused.
    bool QueryUnload(bool byUser);
    void Unloaded();
    std::uint8_t tvStandard() const;

    ViewerTexts texts_;
    std::unique_ptr<ViewerCommandTable> commands_;
    mrv::brennix::C_DBConnection* m_DBConn = nullptr;
    mrv::brennix::C_DBCam m_DBCam;
    std::unique_ptr<mrv::quillon::C_Cam> m_Cam;
    std::unique_ptr<mrv::falloway::CCamQuery> m_CamQuery, m_JoyCamQuery;
    // The I-frame distance is asked and corrected on query objects of their
    // own: only the question's answer is read as the distance.
    std::unique_ptr<mrv::falloway::CCamQuery> iFrameGet_, iFrameSet_;
    QString brandKey_;
    QString userName_;
    std::int32_t ptzMode_ = 0;
    ViewerStreamState stream_;
    bool m_PresetsLoaded = false;
    float m_DewarpFactor = 0;
    DewarpParams m_Dewarp;
    std::int32_t m_VideoDelay = 0;
    std::int32_t m_SavedRenderMode = 0;
    bool m_ZoomDecoding = false;
    QPointer<QProcess> m_Rollback;
    std::int32_t m_WatermarkKey = 0;
    bool restricted_ = false, liveAllowed_ = false, shown_ = false, unloaded_ = false, closingReported_ = false;

    mrv::camctrl::CMorvaneCamCtrl* CIMG = nullptr;
    QPushButton* Cmd = nullptr;
    QWidget* picToolbar = nullptr;
    QToolBar* Tlb = nullptr;
    QToolBar* tlbex = nullptr;
    ViewerAudioBar* AudioControl = nullptr;
    QLabel* picJoy_ = nullptr;
    mrv::windows::ElidedLabel* LblSen = nullptr;
    QLineEdit* txtText = nullptr;
    QToolButton* imgTextOK = nullptr;
    QToolButton* imgTextCancel = nullptr;
    QToolButton* imgCloseFS = nullptr;
    QToolButton* imgCloseAlarm = nullptr;
    QTimer* tmptzctrl = nullptr;
    mrv::controls::MRVJoystickControl* joystick_ = nullptr;
    bool holdsJoystick_ = false;
    void setUpPtz();
    // The joystick's events go to the PTZ inputs (the viewer as their
    // receiver, so that releasing the joystick disconnects them).
    void connectJoystickToPtz();
    ViewerPtz* ptz_ = nullptr;

    // ------------------------------------------------------------------
    // The recording keys and snapshots (ViewerRecording.cpp; the recording
    // itself is the ViewerRecorder's, the status message the
    // ViewerStatusMessage's), operator event texts
    // (ViewerEventText.cpp; where they go is the ViewerEventTextStore's),
    // the alarm texts of the bottom line (the picture's own in ViewerOverlays).
public:
    // What the recording keys read and the tests check.
    using StatusMode = ViewerStatusMessage::Mode;
    using enum ViewerStatusMessage::Mode;
    // The most frame bytes one local recording holds (0: no limit). The
    // frame that would pass it is not written: the recording is closed as
    // "stop" closes it and "REC TOO LARGE" stays shown until the next one.
    // Taken when a recording starts.
    std::int64_t recordingSizeLimit = std::int64_t(2) * 1024 * 1024 * 1024;
    // Opens the local recording (files, recs row): 0, also when one is open
    // already; -1 when it could not be opened (nothing of it is left then).
    std::int16_t StartRecording();
    // Closes the recording and completes its row; always 0.
    std::int16_t StopRecording();
    // Hours × 65536 + minutes × 256 + seconds of the recording (0 when its
    // end is not after its start).
    double GetRecordingDuration() const;
    // The next picture is saved into the installation's snapshots folder.
    void RequestSnapshot();
    // The keys "rec", "pause", "stop" and "snapshot", once their right was
    // checked.
    void RecCommand();
    void PauseCommand();
    void StopCommand();
    void SnapshotCommand();
    std::uint8_t statusMode() const { return status_->mode(); }
    bool statusShown() const { return status_->shown(); }
    void DrawStatusMessage() { status_->draw(); }
    std::int32_t recordingId() const;
    // The recording's files without extension (folder and base name).
    QString recordingFile() const;
    // The last snapshot file written (empty: none yet).
    QString lastSnapshot() const { return lastSnapshot_; }
    // Event texts in recordings (unset: the installation's RecTextInFile
    // flag); the broadcast port of text events (0: the messenger's own).
    std::optional<bool> recTextInFile;
    static void setTextEventPort(int port);

    // Event text entry: stores the typed text and announces it; the entry
    // stays open with the reason when that fails.
    void SaveEventText();
    void HideEventText();
    QString eventTextError() const;
    // A text-event message (type 10) from the broadcast channel.
    void OnTextEvent(const QByteArray& message);
    // Text-event messages handled (taken or not).
    int textEventsSeen = 0;

    // Alarm texts: in the picture (p_Ex not 0, a text of overlays()) or in
    // the line under it.
    void ShowSens(const QString& text, std::uint8_t p_Ex);
    // The texts drawn into the picture.
    ViewerOverlays& overlays() const { return *overlays_; }

private:
    void setUpRecording();
    void TakeSnapshot();
    // The frame tap found the recording at its size limit.
    void RecordingTooLarge();
    std::unique_ptr<ViewerRecorder> recorder_;
    std::unique_ptr<ViewerEventTextStore> eventTexts_;
    ViewerOverlays* overlays_ = nullptr;
    ViewerStatusMessage* status_ = nullptr;
    bool snapshotFilter_ = false;
    QString lastSnapshot_;
};

} // namespace mrv::client
