#pragma once
// The service's link to the virtual I/O module's state: the I/O state
// control reads the module's state stream on this computer, and every change
// of its output line is handed to all recording controls (SetZEMBState), so
// that input-controlled processes switch their recording. The last line
// handed on is kept for processes launched later.
//
// The module's address and the stream's user and password are the settings
// ZEMBBind/ZEMBPort and ZEMBUser/ZEMBPassword under the suite's registry key
// (defaults 127.0.0.1, 88, "root" and "yoft"; mrv/vzemb/ModuleSettings.h).
#include "mrv/netzemb/MRVNetZEMBControl.h"
#include "ServiceEnv.h"

#include <QObject>
#include <QString>

#include <functional>
#include <vector>

namespace mrv::recording {
class ctrlRecording;
}

namespace mrv::corrimar {

class ZEMBControl : public QObject {
public:
    // Hands an output line to every recording control, in index order.
    using FanOut = std::function<void(const QString& outputs)>;
    static constexpr const char* kUserSetting = "ZEMBUser";
    static constexpr const char* kPasswordSetting = "ZEMBPassword";
    static constexpr const char* kStatePath = "/cgi-bin/io/states.cgi";

    ZEMBControl(const ServiceEnv& env, FanOut fanOut, QObject* parent = nullptr);

    // A FanOut calling SetZEMBState on each control `controls` returns.
    static FanOut toControls(std::function<std::vector<recording::ctrlRecording*>()> controls);

    // Sets the control up (time-out 10 s, reconnect, credentials, the
    // module's local state URL) and starts it. Errors are ignored.
    void StartZEMBControl();
    void Stop() { control_.Stop(); }
    // A state record of the stream: its OUTPUTS line goes on.
    void OnNewState(const QString& state);
    // Hands `outputs` to every control unless it equals the last line.
    void PassOutputState(const QString& outputs);
    const QString& lastOutputState() const { return lastOutputState_; }
    netzemb::MRVNetZEMBControl& control() { return control_; }

private:
    const ServiceEnv& env_;
    FanOut fanOut_;
    netzemb::MRVNetZEMBControl control_;
    QString lastOutputState_;
};

} // namespace mrv::corrimar
