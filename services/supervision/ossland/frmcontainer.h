#pragma once
// The camera reachability probe's pass (monitor 2): the live stream of each
// camera is opened in turn in one hidden camera control, and the first
// picture within the time-out makes the camera reachable. A connection that
// fails, breaks or stays silent is reported ("Connection Failed" /
// "Connection Broken") and counts as a failure. The pass is carried by the
// control's events and two timers: tmrOut (the 50 s a camera may take) and
// tmrCheck (the 1 s pause before the next camera). Only the first outcome of
// a camera counts: every handler first looks whether tmrOut still runs.
//
// Cameras: rows of ref with cod > -1, in cod order, leaving out further
// channels of a device (num > 1) and the suite's own virtual cameras (make
// "MORVANE", exact). The summary is "<failures>$<cod>@<name>@OK|ERROR$..."
// (no "$" at its end), empty when no camera was tested.
#include "CameraProbe.h"

#include <QEventLoop>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>

namespace mrv::camctrl {
class CMorvaneCamCtrl;
}

namespace mrv::ossland {

class frmcontainer : public QObject {
    Q_OBJECT
public:
    // `dispatcher`: the relay address (setting DISPATCHER) for cameras
    // reached through the relay.
    frmcontainer(mrv::monitor::MonitorFrame& frame, QString dispatcher, QObject* parent = nullptr);
    ~frmcontainer() override;

    // The whole pass, on a local event loop; the summary after it.
    QString Run();
    const QString& Summary() const { return summary_; }

    // The time a camera may take to its first picture, and the pause before
    // the next camera (tests shorten neither).
    static constexpr int kOutMs = 50000;
    static constexpr int kCheckMs = 1000;

private:
    int GetCameras();
    int CheckCameraIPConn();
    void FinishCameraIPConn();
    void Unload();

    void CImg_OnNewImage();
    void CImg_OnConnectionFailed();
    void CImg_OnConnectionBroken();
    void TmrOut_Timer();
    void TmrCheck_Timer();
    // One camera's outcome: an empty failure text for a reachable camera.
    void outcome(const QString& failure);
    // A failure of a step: reported with the step's name, and the pass ends.
    void stepFailed(const char* step, const QString& what);

    mrv::monitor::MonitorFrame& frame_;
    QString dispatcher_;
    std::unique_ptr<mrv::camctrl::CMorvaneCamCtrl> CImg;
    QTimer tmrOut;
    QTimer tmrCheck;
    QStringList cameras_;
    qint16 position_ = 0;
    mrv::monitor::ProbeResults results_;
    mrv::monitor::ProbeCamera current_;
    QEventLoop loop_;
    QString summary_;
    bool finished_ = false;
};

} // namespace mrv::ossland
