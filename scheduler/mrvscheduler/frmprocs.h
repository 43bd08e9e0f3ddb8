#pragma once
// The recording service's processes on this machine: program, camera, state,
// start, the program's next scheduled time and the time left until then.
// Pause (a second pause resumes), stop and restart go to the selected
// processes through the service's local channel; the list asks afresh
// whenever the service sets the refresh event this window creates, so a
// command shows when the process has changed. Every request runs off the
// user-interface thread: a busy or missing service never holds the window.
#include <QDateTime>
#include <QFutureWatcher>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

#include "almpipe/AlmPipe.h"

class QMenu;
class QTreeWidget;

namespace mrv::platform {
class NamedEvent;
}

namespace mrv::scheduler {

class frmprocs : public QWidget {
    Q_OBJECT
public:
    explicit frmprocs(QWidget* parent = nullptr);
    ~frmprocs() override;

    QTreeWidget* Lvw = nullptr;
    QMenu* m_PUM = nullptr;

    // The ids of the selected rows, in list order.
    std::vector<std::int32_t> GetSelectedProcs() const;
    void PauseProcs();
    void StopProcs();
    void RestartProcs();
    // Rebuilds the list from the records of a list reply.
    void ShowProcs(const std::vector<mrv::almpipe::ProcessRecord>& records);
    // The text of the time left from now to `next` ("[d] hh:mm:ss", never
    // below zero).
    static QString TimeLeft(const QDateTime& now, const QDateTime& next);
    // Whether a list request is on its way (tests wait for it to end).
    bool pending() const { return listInFlight_; }
    // How many list replies (or failures) the window has taken in.
    int listsTaken() const { return listsTaken_; }

signals:
    void listChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void PostProcCommand(std::uint8_t command, const std::vector<std::int32_t>& ids);
    // Every column but the camera's as wide as its heading and texts; the
    // camera's takes the width they leave.
    void fitColumns();
    void requestList();
    void listArrived();
    void Timer1_Timer();
    void tmrRefresh_Timer();

    std::unique_ptr<mrv::platform::NamedEvent> refresh_;
    QTimer Timer1;
    QTimer tmrRefresh;
    QFutureWatcher<mrv::almpipe::SendResult> list_;
    bool listInFlight_ = false;
    bool listAgain_ = false;
    int listsTaken_ = 0;
};

} // namespace mrv::scheduler
