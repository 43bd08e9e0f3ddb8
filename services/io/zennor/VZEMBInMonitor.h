#pragma once
// Watches one event source of one virtual input (a camera's input, motion
// detection or output, or an I/O device's input) and reports its state
// through InputChanged: polled through the camera query object 250 ms after
// each answer, or read from the camera's event stream through the I/O state
// control, as the make requires; the make's rule reads each answer or
// stream record. Motion states are held on for ten seconds.
#include "mrv/zennor/AnswerRules.h"
#include "mrv/zennor/MonitorPlan.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace mrv::brennix {
class C_DBConnection;
class C_DBCam;
} // namespace mrv::brennix
namespace mrv::quillon {
class C_Cam;
class C_IODevice;
} // namespace mrv::quillon
namespace mrv::falloway {
class CCamQuery;
}
namespace mrv::netzemb {
class MRVNetZEMBControl;
}

namespace mrv::zennor {

class VZEMBInMonitor : public QObject {
public:
    explicit VZEMBInMonitor(brennix::C_DBConnection* db, QObject* parent = nullptr);
    ~VZEMBInMonitor() override;

    // kind 0 camera, 1 I/O device; 0, or -1 when the record cannot be
    // loaded or the number is out of range.
    int SetInputInfo(int id, int kind, int code, int intype, int innum);
    // 0 when watching started or there is nothing to watch for this make and
    // kind; -1 without a driver or for a number above 255.
    int StartMon();
    void StopMon();

    std::function<void(int id, int state)> InputChanged;
    const QString& pollUrl() const { return pollUrl_; }
    // The event stream's control (idle unless the source streams).
    netzemb::MRVNetZEMBControl& eventStream() { return *MRVMovDetLevel_; }

private:
    void poll();
    void onAnswer();
    void onStreamText(const QString& text);
    int startStream(const MonitorPlan& plan);
    void report(std::optional<int> state);
    void rearm();

    brennix::C_DBConnection* db_;
    std::unique_ptr<brennix::C_DBCam> camRecord_;
    std::unique_ptr<quillon::C_Cam> cam_;
    std::unique_ptr<quillon::C_IODevice> device_;
    std::unique_ptr<falloway::CCamQuery> camq_;
    std::unique_ptr<netzemb::MRVNetZEMBControl> MRVMovDetLevel_;
    SourceInfo source_;
    int id_ = 0;
    int sourceKind_ = 0;
    int portsPerUnit_ = 0;
    QString pollUrl_;
    bool stopped_ = true;
    int lastState_ = -1;
    HoldRule hold_;
    QTimer tmrQuery_;
    QTimer tmrSec_;
};

} // namespace mrv::zennor
