#pragma once
// The service's local command channel: programs on the same computer list,
// pause, stop and restart the recording processes and name a camera whose
// detection settings changed. Requests arrive over the "alm_pipe" local
// channel (mrv::platform::LocalChannel), one record per connection, and are
// served one at a time on the service's event loop; two named events ask for
// a rebuild of today's tasks and for the detection settings of the named
// camera to be reloaded, and are looked at on a one-second tick.
//
// The records are almpipe's (services/recording/almpipe). Command 1 lists
// the processes as 27-byte process records; 2 pauses or resumes, 3 stops and 4 restarts the processes whose window handles the body
// names (2 without handles: every process; 3 and 4 without handles: none);
// 5 stores the body's camera code as the motion-refresh camera and sends no
// reply (the connection is closed when it is stored).
#include "CommandTarget.h"
#include "ServiceEnv.h"

#include "almpipe/AlmPipe.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

#include <cstdint>
#include <memory>
#include <optional>

class QSocketNotifier;

namespace mrv::platform {
class LocalChannelServer;
class NamedEvent;
} // namespace mrv::platform

namespace mrv::corrimar {

class CommandFile : public QObject {
public:
    CommandFile(const ServiceEnv& env, CommandTarget& target, QObject* parent = nullptr);
    ~CommandFile() override;

    // Creates the channel and the two events and starts the tick; false
    // (logged, *error set) when the channel cannot be created.
    bool open(QString* error = nullptr);
    void close();
    bool isOpen() const;

    // One request: the reply data (possibly empty), or nullopt for command 5,
    // which is answered with nothing.
    std::optional<QByteArray> ExecuteCommand(std::uint8_t command, const QByteArray& body);
    // A request record as it arrives; the reply record, or nullopt when none
    // is sent (command 5, or a record too short to carry its body).
    std::optional<QByteArray> serveRecord(const QByteArray& request);
    // The one-second tick: the two refresh events.
    void Tm_Msg_Timer();

    std::int32_t motionRefreshCamera() const { return motionRefreshCam_; }

private:
    void serveChannel();
    void logRefusals();

    const ServiceEnv& env_;
    CommandTarget& target_;
    std::unique_ptr<platform::LocalChannelServer> channel_;
    std::unique_ptr<platform::NamedEvent> refreshTable_;
    std::unique_ptr<platform::NamedEvent> refreshMovDet_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer tmMsg_;
    std::int32_t motionRefreshCam_ = almpipe::kNoCamera;
    std::size_t refusedLogged_ = 0;
};

} // namespace mrv::corrimar
