#pragma once
// One camera task of the recording service: a program, alarm or on-demand
// task that records or watches one camera. Everything runs on the owner's
// event loop: the frame source's events and the timers arrive one after the
// other, so nothing here is locked.
#include "ControlInput.h"
#include "FrameSource.h"
#include "FrameStamps.h"
#include "WriteError.h"
#include "WriteRate.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

namespace mrv::brennix {
class CActiveRecording;
class C_DBCam;
}

namespace mrv::recording {

class TextEventReceiver;

class C_PreAlarm;
struct RecordingExtras;

class ctrlRecording : public QObject {
    Q_OBJECT
public:
    enum Flags : std::int32_t {
        FLAG_MOTION = 0x01,
        FLAG_RECORD = 0x02,
        FLAG_EVENT_RECORD = 0x04,
        FLAG_PREBUFFER = 0x08,
        FLAG_POST_INPUT = 0x10,
        FLAG_CONTROL_INPUT = 0x40,
        FLAG_AUDIO_DETECT = 0x100,
    };
    enum State : std::uint8_t { Starting = 0, Running = 1, Paused = 2, Idle = 3, Failed = 4 };

    // Log sink: message number, text, error line, tag.
    using LogSink = std::function<void(int number, const QString& text, bool error, const QString& tag)>;

    // `connectionName` names an open QSqlDatabase of the shared database.
    explicit ctrlRecording(QString connectionName, QObject* parent = nullptr);
    ~ctrlRecording() override;

    void setFrameSource(FrameSource* source);
    // The relay address (setting DISPATCHER, read by the service at its
    // start) for cameras whose profile streams through the relay.
    void setDispatcher(const QString& address) { dispatcher_ = address; }
    // A recording folder that replaces the one of the task's row (for a
    // task run by hand); empty: the row's.
    void setFolder(const QString& folder) { folder_ = folder; }
    // How the frame source was last set up (the address without credentials).
    const StreamSettings& streamSettings() const { return settings_; }
    bool snapMode() const { return snapMode_; }
    void setLogSink(LogSink sink) { log_ = std::move(sink); }
    // Called when a write finds the recording unit full, the recording
    // having ended (`recordingEnded`), and when a new recording finds no room
    // on it: the service makes room at once.
    void setUnitFullHandler(std::function<void(bool recordingEnded)> handler) { unitFull_ = std::move(handler); }
    // Free bytes a unit must have for a new recording to start on it.
    static constexpr double kMinFreeBytes = 1024.0 * 1024;
    // After a recording ended for lack of room, the next one waits for room
    // for this long at the camera's rate, so that it does not end again at
    // once.
    static constexpr double kRoomSeconds = 2.0;
    // The FLAG_ bits of a recording mode (0 to 12), -1 for any other mode.
    static std::int32_t flagsForMode(std::int32_t mode);

    std::int32_t RecId() const { return recId_; }
    bool HasAudio() const { return recAudio_; }
    bool InsertMarkers() const { return insertMarkers_; }
    void setInsertMarkers(bool v) { insertMarkers_ = v; }
    void SetControlInput(std::int32_t ControlInput, bool InvertPolarity);
    void setFreq(std::uint8_t v) { freq_ = v; }
    std::int16_t CamId() const { return static_cast<std::int16_t>(camera_); }
    void setCamId(std::int16_t v) { camera_ = v; }
    std::int32_t RecTime() const { return recTime_; }
    void setRecTime(std::int32_t v) { recTime_ = v; }
    void ResetTimer() { postAlarmCount_ = recTime_; }
    bool RecAudio() const { return recAudio_; }
    void setRecAudio(bool v) { recAudio_ = v; }
    std::int32_t RecordingMode() const { return mode_; }
    void setRecordingMode(std::int32_t mode);
    void setProcFlag(std::int32_t v) { flags_ |= (v & 0x10) ? FLAG_AUDIO_DETECT : 0; }
    const QString& alarmid() const { return alarmId_; }
    void setAlarmid(const QString& v) { alarmId_ = v; }
    std::int16_t SensorID() const { return sensorId_; }
    void setSensorID(std::int16_t v) { sensorId_ = v; }
    bool DoPreAlarm() const { return doPreAlarm_; }
    void setDoPreAlarm(bool v) { doPreAlarm_ = v; }
    std::int16_t StartStopCnt() const { return startStopCnt_; }
    void setStartStopCnt(std::int16_t v) { startStopCnt_ = v; }
    std::int16_t prog() const { return static_cast<std::int16_t>(prog_); }
    std::uint8_t ProcType() const { return static_cast<std::uint8_t>(mode_); }
    std::uint8_t state() const { return state_; }
    std::int32_t hwnd() const { return hwnd_; }
    std::int32_t Camera() const { return camera_; }
    const QString& FilePath() const { return filePath_; }
    const QString& CamName() const { return camName_; }
    std::int32_t flags() const { return flags_; }
    bool alarmActive() const { return alarmActive_; }
    const QString& recFile() const { return recFile_; }
    // Frames written into the recording closed last.
    std::int32_t lastFrames() const { return lastFrames_; }
    // Bytes a second this task writes, as last measured over a few seconds
    // of recording (0 until then); the room retention keeps on a unit.
    double bytesPerSecond() const { return rate_.bytesPerSecond(); }
    // A recording that runs as long as its task (continuous) ends before
    // its next key frame and the task goes on in a
    // new one with that frame: what it recorded so far becomes something
    // retention may delete, on a unit that only recordings still being
    // written fill. False when the task has no such recording open.
    bool CutAtNextKeyFrame();
    // The start of the open recording (a date; 0 when none is open) and the
    // frame bytes written into it.
    double openRecordingStart() const { return recStopped_ ? 0 : rowStart_; }
    std::int64_t openRecordingBytes() const { return recStopped_ ? 0 : openBytes_; }

    // Starts a program task (p_prog >= 0) or a task without a program
    // (modes 3 and 10) from the shared database: 0, or -1 on failure.
    std::int16_t StartProc(std::int32_t p_prog, std::int32_t p_Cam, bool p_wm = false, std::int32_t p_wmsc = 0,
                           std::int32_t p_cadtime = 0);
    void Pause();
    void StopProc();
    void SetZEMBState(const QString& pState);
    // Reloads the motion and sound detection settings after they changed.
    void RefreshMovDet();

    // On-demand task of one camera without a program (the caller sets
    // RecordingMode first and reads RecId after a start): 0, or -1.
    std::int16_t StartProc2(std::int32_t p_Cam, std::uint8_t p_Res, std::uint8_t p_FR, std::uint8_t p_comp,
                            bool p_audio, std::uint8_t p_StreamType, std::uint8_t p_RecType,
                            const QString& p_Description, const QString& p_path, const QString& p_IKAudURL,
                            bool p_UseDispatcher);
    // The retrieval of the camera's own pre-alarm clip, or nothing.
    C_PreAlarm* PreAlarm() const;
    // The caption of the task's mode.
    QString ModeText() const;
    // Language texts by number; built-in English captions without one.
    void setTextSource(std::function<QString(int)> texts);
    // The service's text-in-recording flag (default: the registry flag).
    void setRecTextInFile(bool on);
    // UDP port of the text-event messenger (default: the messenger's own).
    void setMessengerPort(int port);
    // A broadcast text event (type 10) for this or every camera.
    void l_msgreceiver_OnMessageReceived(int MsgType, const QByteArray& MsgData);
    void m_PreAlarm_StateChanged();

    // Frame source events.
    void OnNewImage();
    void OnConnectionBroken();
    void OnConnectionFailed();
    void OnNewAudio();
    void OnMetaData(std::int16_t Id, const QByteArray& Data);
    // One second of the post-alarm countdown (the timer's tick).
    void tmrPostAlarm_Timer();
    // One tick of snapshot polling.
    void tmrLowFR_Timer();
    std::int32_t lowFrInterval() const { return tmrLowFR_.interval(); }
    std::int32_t snapTicks() const { return snapTicks_; }
    bool postAlarmRunning() const { return tmrPostAlarm_.isActive(); }
    // The end of the wait after a recording that could not be set up.
    void tmrStartRetry_Timer();
    bool startRetryPending() const { return tmrStartRetry_.isActive(); }
    // Failed while its recording cannot start (or waits for room on a full
    // unit): the process tries again by itself, at its next image or on its
    // timer, and starting it afresh would only start that wait again.
    bool retriesItsRecording() const { return state_ == Failed && (startFailing_ || waitingForRoom_); }
    std::int32_t postAlarmCount() const { return postAlarmCount_; }

signals:
    void StateChanged();

private:
    // The video format of a profile's stream type (low four bits) and whether
    // it is the unicast variant; -1 for a type that sets no format.
    static int VideoFormatOfStreamType(int type, const QString& brand, bool* unicast);
    bool hasWriter() const { return (flags_ & (FLAG_RECORD | FLAG_EVENT_RECORD)) != 0; }
    QString tag() const;
    QString tagWith(int error) const;
    void writeLog(int number, const QString& text, bool error, const QString& tag) const;
    void SetState(std::uint8_t s);
    std::int16_t StartProcInt();
    // The camera's driver gives the stream address of the task's format;
    // false with `error` set when there is none.
    bool setUpCamera(QString* error);
    // Snapshot polling from the profile's flags and rate (`fs`); false when
    // a per-minute or per-hour rate is 0.
    bool setSnapMode(const QVariant& fs, std::int32_t profileFlags);
    brennix::C_DBCam* cameraRecord();
    // A recording folder as the database holds it, ready to write into:
    // placeholders of config.ini expanded, a share's login taken apart and
    // the share reached through its mount point, an empty folder replaced by
    // the installation folder, a final "/".
    QString recordingFolder(const QString& text);
    std::int16_t StartRecording();
    // A failed set-up: logged once while it keeps failing, tried again later
    // (at the next image when the unit only lacked room).
    std::int16_t startFailed(const QString& why, bool atNextImage = false);
    // The stream (re)starts: its stamps get a new base, "Receiving images"
    // is logged again.
    void streamRestarts();
    void noteWritten(qsizetype bytes);
    // What a state line of the control input's device changes.
    void controlInputChanged(ControlInput::Change change);
    // Ends pre-alarm buffering: the ring goes into the open recording.
    void endBuffering();
    void StopRecording();
    // A write that failed (no room on the unit, a unit turned read-only,
    // any write error): the recording ends with the frames its files hold,
    // its reason logged, instead of staying open without taking any more;
    // for a full unit room is asked for. A new one starts once the unit has
    // room again, or takes files again.
    void endForFailedWrite(const QString& why, bool noSpace);
    // A writer's error: the recording ends, or the process fails until a
    // frame is written again. `where` names the step in the log.
    void writeFailed(const QString& where, const WriteError& error);
    // The cut CutAtNextKeyFrame asked for, before `frame` if it is a key one.
    void cutBefore(const QByteArray& frame);
    void ProcessFrame();
    void GetConfigFrame();
    void StartCamera();
    void StopCamera();
    void restartCountdown(std::int32_t seconds);
    std::int32_t whenExpired() const;
    // One try now (the services' retry policy, database/StatementRetry.h):
    // for statements whose result the work needs at once.
    bool execute(const QString& sql, const QVariantList& values, QString* error = nullptr,
                 int* sqliteCode = nullptr) const;
    // For statements whose result nobody waits for: run now, or queued and
    // tried again by a timer while the database is busy; a failure is logged
    // as `failure` followed by the error (nothing when `failure` is empty).
    void executeLater(const QString& sql, const QVariantList& values, const QString& failure = {},
                      int number = 3146);
    void insertEvent(const QString& text);

    // Detection settings, text events, companion files, privileges and the
    // pre-alarm clip (ctrlRecordingDetection.cpp, ctrlRecordingText.cpp,
    // ctrlRecordingFiles.cpp, ctrlRecordingPreAlarm.cpp).
    void LoadMotionDetection();
    void RemoveMotionDetection();
    void LoadAudioDetection();
    void RemoveAudioDetection();
    void AddTextEvent();
    bool textInFile() const;
    void startTextEvents();
    void stopTextEvents();
    void sendTextEvent(const QString& text);
    TextEventReceiver& textEventChannel();
    bool copyPrivileges(QString* error);
    // False (and why in `error`) when the unit does not take them: the
    // recording does not start.
    bool writeCompanionFiles(double expiry, std::int32_t whenexpired, QString* error);
    void startPreAlarm();
    void setPreAlarmEnd();
    void dropPendingClip();
    void dropReservedRow();
    bool switchVirtualInput(bool on);
    RecordingExtras& extras();

    QString db_;
    FrameSource* cam_ = nullptr;
    LogSink log_;
    std::function<void(bool)> unitFull_;
    std::unique_ptr<brennix::CActiveRecording> rec_;
    QTimer tmrPostAlarm_;
    QTimer tmrLowFR_;
    QTimer tmrStartRetry_;
    bool startFailing_ = false;
    // The last statement of a start found the database busy or locked.
    mutable bool dbBusy_ = false;
    // An activation whose recording could not be opened yet.
    bool flushPending_ = false;
    QString dispatcher_, folder_;
    QString shareUser_, sharePassword_;
    StreamSettings settings_;
    bool snapMode_ = false;
    std::int32_t snapTicks_ = 0, snapCountdown_ = 0;

    std::int32_t recId_ = -1;
    bool insertMarkers_ = false;
    std::uint8_t freq_ = 0;
    std::int32_t camera_ = -1;
    std::int32_t recTime_ = 0;
    bool recAudio_ = false;
    bool audioEnabled_ = false;
    std::int32_t mode_ = 0;
    std::int32_t flags_ = 0;
    QString alarmId_;
    std::int16_t sensorId_ = 0;
    bool doPreAlarm_ = false;
    std::int16_t startStopCnt_ = 0;
    std::int32_t prog_ = -1;
    std::uint8_t state_ = Idle;
    std::int32_t hwnd_ = 0;

    QString camName_, brand_, model_, rs_, nmx_, virtInput_, filePath_, recFile_;
    std::int32_t camNum_ = 0;
    std::uint8_t resolution_ = 0, compression_ = 0, frameRate_ = 5;
    std::int16_t videoFormat_ = 0;
    bool unicast_ = true;
    std::int32_t streamIndex_ = 0;
    bool wm_ = false;
    std::int32_t wmCode_ = 0;
    std::int32_t retentionHours_ = 0;
    std::int32_t recType_ = 255;
    float motionThreshold_ = 0, audioThreshold_ = 0;
    std::int32_t preAlarmSecs_ = 10, postAlarmSecs_ = 20, postAlarmCount_ = 0;

    bool streaming_ = false, connLost_ = false, imageSeen_ = false, paused_ = false;
    bool alarmActive_ = false, recStopped_ = true, stopPending_ = false;
    bool hasConfigFrame_ = false;
    QByteArray configFrame_;
    // The base belongs to the stream as it runs now: taken from the first
    // frame written after the stream (re)started, whatever came before it.
    FrameStamps stamps_;
    // "Receiving images" is logged once per stream start, not per image.
    bool receivingLogged_ = false;
    // Images that came while the start was refused (logged at its end).
    std::int32_t refusedImages_ = 0;
    // A recording ended or a start was refused for lack of room: the start
    // is tried at each image, once the unit has `roomNeeded_` free.
    bool waitingForRoom_ = false;
    double roomNeeded_ = kMinFreeBytes;
    bool cutPending_ = false;
    WriteRate rate_;
    std::int64_t openBytes_ = 0;
    std::int32_t lastFrames_ = 0;
    // The start time the open recording's row was inserted with (a date,
    // not negated).
    double rowStart_ = 0;

    ControlInput input_;
    std::unique_ptr<RecordingExtras> ext_;
};

} // namespace mrv::recording
