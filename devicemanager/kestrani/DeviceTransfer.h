#pragma once
// Moving the alarm application between the model and the device through the
// one camera query control of the program: the load (getaapp.cgi, then
// getconfig.cgi) and the transfer (setconfig.cgi with the device settings,
// then the device file in a first chunk of at most 30000 bytes to
// setaapp.cgi and further chunks of at most 3000 bytes to appendaapp.cgi).
//
// Both run on the thread that owns the control; waits let that thread's
// events run (the caller disables its window), never sleep.
#include "kestrani/AlarmAppModel.h"
#include "kestrani/StartUp.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

namespace mrv::falloway {
class CCamQuery;
}

namespace mrv::kestrani {

// A text of the device manager's catalogue: the loaded language's, else the
// built-in English.
QString Text(int number);

// ---- Load ------------------------------------------------------------------

struct LoadOutcome {
    // The message that ends the load: 190 loaded; 182 the device has no
    // alarm application, 188 no device settings (both stored nothing);
    // 184/189 no answer to the first/second request; 185 the device lacks
    // the configuration interface (404); 187 access refused (401); 181 the
    // device's alarm application could not be read (detail says where).
    int message = 0;
    QString detail;
    // The page to show (0 assistant, 1 general settings, 2 input events).
    int page = 0;
    // Loads that ended with data or with nothing stored end the wizard.
    bool endsWizard = false;
};

// ResetModel, then the two requests, each judged by the control's last error
// and HTTP status (not by words in the answer). `progress` gets texts 183
// and 313 as the load goes on.
LoadOutcome LoadFromDevice(AlarmAppModel& model, mrv::falloway::CCamQuery& query, const DeviceEndpoint& device,
                           const std::function<void(const QString&)>& progress = {});

// ---- Transfer ----------------------------------------------------------------

// The byte counts the device file goes in: min(n, 30000), then min(rest,
// 3000) while bytes remain (nothing for an empty file).
std::vector<std::size_t> ChunkSizes(std::size_t length);

class AlarmAppUploader {
public:
    enum class Result {
        Done,
        PinMismatch,  // the two PIN texts differ: nothing was sent, nothing logged
        NoConnection, // the connection test failed (802)
        Refused,      // the device refused a request: see the log
        Failed,       // a value could not be written into the files
    };
    using LogLine = std::function<void(const QString&)>;

    AlarmAppUploader(mrv::falloway::CCamQuery& query, LogLine log);

    // With a relay address in front of the device, the first chunk waits this
    // long after the device settings (the relay needs the time to settle).
    void setRelayPauseMs(int ms) { relayPauseMs_ = ms; }

    // The whole transfer. Every path after the PIN check ends with text 808
    // and then a line saying whether the configuration reached the device.
    // The model keeps its configuration (the device file's writer stores the
    // "%20" of blanks in URL values).
    Result Run(AlarmAppModel& model, const DeviceEndpoint& device);

private:
    // Starts one POST and waits for the control's end event; true when the
    // device answered 200 or 204, else *refusal = "11:" + code + ":" + info.
    bool post(const QString& url, const QByteArray& body, QString* refusal);

    mrv::falloway::CCamQuery& query_;
    LogLine log_;
    int relayPauseMs_ = 5000;
};

} // namespace mrv::kestrani
