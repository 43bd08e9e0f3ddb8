#pragma once
// The service's recording processes: the array of recording controls (one
// control runs one process; element 0 always exists, further elements are
// loaded on demand and unloaded once their process has ended) and ProcList,
// the live processes in the order they started, keyed by the decimal text of
// their control's hwnd. Every state change of any control sets
// "Global\ProcListRefresh", so a process list window open elsewhere asks for
// the new list.
//
// Processes are started by the day's tasks (DayTasks), by device alarms
// (StartAlarmProcess), and listed, paused, stopped and restarted by client
// commands; everything runs on the service's thread.
#include "ServiceEnv.h"

#include "FrameSource.h"
#include "ctrlRecording.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace mrv::corrimar {

class ProcessList : public QObject {
    Q_OBJECT
public:
    // Makes the camera control of a camera for a process about to start;
    // null when the camera cannot be reached (the start then fails, state 4).
    using FrameSourceFactory = std::function<std::unique_ptr<recording::FrameSource>(std::int32_t camera)>;

    explicit ProcessList(ServiceEnv env, QObject* parent = nullptr);
    // Stops every process (StopAll).
    ~ProcessList() override;

    void setFrameSourceFactory(FrameSourceFactory factory) { factory_ = std::move(factory); }
    // What every control gets when it is loaded (language texts, the
    // service's flags); applied at once to the controls already loaded.
    void setControlSetup(std::function<void(recording::ctrlRecording&)> setup);
    // What a state change does besides the list (default: set the named
    // event "Global\ProcListRefresh" when someone has created it).
    void setRefreshSignal(std::function<void()> signal) { refreshSignal_ = std::move(signal); }

    // ---- the control array ----
    // The loaded controls in index order.
    std::vector<recording::ctrlRecording*> elements() const;
    recording::ctrlRecording* element(int index) const;
    // Index of a loaded control, -1 when it is not one of ours.
    int indexOf(const recording::ctrlRecording* control) const;
    // A control for a new process of `camera`: element 0 when it is idle,
    // else a new element at the lowest free index. It gets the camera's
    // control from the factory (none when the factory has none).
    recording::ctrlRecording* TakeElement(std::int32_t camera);

    // Gives back a control whose start failed before its process began
    // (it never entered ProcList); anything else is left alone.
    void Release(recording::ctrlRecording* control);

    // ---- ProcList ----
    const QList<recording::ctrlRecording*>& procs() const { return procs_; }
    int procCount() const { return static_cast<int>(procs_.size()); }
    // The process at a 1-based position, or null.
    recording::ctrlRecording* procAt(int position) const;
    recording::ctrlRecording* findProc(std::int32_t hwnd) const;
    // Bytes a second the live processes recording on `unit` write (their
    // measured rates), for the room retention keeps there.
    double BytesPerSecondOn(const QString& unit) const;
    // Asks the live process with the oldest open recording on `unit` that
    // holds `minBytes` or more and can be cut to cut it
    // (ctrlRecording::CutAtNextKeyFrame); false when none can.
    bool CutOldestOn(const QString& unit, double minBytes);
    // The first live process of a program camera, or null.
    recording::ctrlRecording* findProc(std::int32_t prog, std::int32_t camera) const;
    bool IsControlInProcs(const QString& hwndText) const;
    // When the process of a control entered ProcList (configured zone);
    // invalid for a control that is not a live process.
    QDateTime StartTime(const recording::ctrlRecording* control) const;

    // ---- client commands (by hwnd): false when no live process has it ----
    // Pauses a running process, resumes a paused one.
    bool PauseProc(std::int32_t hwnd);
    bool StopProc(std::int32_t hwnd);
    // Pauses or resumes every process, first to last.
    void PauseAll();

    // ---- device alarms ----
    struct AlarmStart {
        std::int32_t device = 0;   // camera code of the device
        std::int16_t sensor = 0;   // sensor code (100: audio)
        std::int32_t seconds = 0;  // post-alarm time
        std::uint8_t frameRate = 0;
        bool preAlarm = false;     // fetch the camera's pre-alarm clip
        QString alarmId;
    };
    // Prolongs the running alarm recording of that device and sensor (new
    // post-alarm time, the alarm id appended with "@") or starts a new one
    // (recording mode 3, program -1). Returns the control; *prolonged says
    // which happened.
    recording::ctrlRecording* StartAlarmProcess(const AlarmStart& alarm, bool* prolonged = nullptr);

    // ---- virtual I/O ----
    // A new line of output states (the I/O state link passes only changed
    // ones): every control gets it (index order) and it becomes the last one,
    // which controls started later get.
    void PassOutputState(const QString& states);
    // The last line of output states (empty before the first).
    const QString& lastOutputState() const { return lastOutputState_; }

    // ---- shutdown ----
    // Stops every live process, alarm recordings included, and unloads every
    // element above 0.
    void StopAll();

    // The handler of tmrDeleteProcs: unloads every ended element above 0.
    void DeleteProcs();

signals:
    // ProcList changed (a process entered or left it).
    void procListChanged();

private:
    struct Element {
        std::unique_ptr<recording::FrameSource> source; // destroyed after the control
        std::unique_ptr<recording::ctrlRecording> control;
    };
    Element& load(int index);
    void onStateChanged(recording::ctrlRecording* control);
    // A process entered or left ProcList: its start time, and one use more or
    // less of the recording unit its files go to (the free-space job watches
    // the units in use).
    void entered(recording::ctrlRecording* control);
    void left(recording::ctrlRecording* control);

    ServiceEnv env_;
    FrameSourceFactory factory_;
    std::function<void(recording::ctrlRecording&)> setup_;
    std::function<void()> refreshSignal_;
    std::map<int, Element> elements_;
    QList<recording::ctrlRecording*> procs_;
    struct Live {
        QDateTime start;
        QString folder; // registered with the recording units, or empty
        QString unit;   // the unit of that folder
    };
    std::map<const recording::ctrlRecording*, Live> live_;
    QString lastOutputState_;
    QTimer tmrDeleteProcs_;
};

} // namespace mrv::corrimar
