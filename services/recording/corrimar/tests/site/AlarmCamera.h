#pragma once
// The alarm's recording on a site, as the scenarios that begin with one
// need it: the demo's camera (which also sends device alarms from its own
// address) added to the installation with a folder for its recordings, the
// recording and event service installed and started from its unit as the
// suite's user, and a device alarm of the camera asking for a recording.
#include "mrvdisplaytest/Site.h"

#include <mrv/test/PeerProcess.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>
#include <QThread>

namespace corrimartest {

using mrv::displaytest::waitFor;

class AlarmCamera {
public:
    // Every step up to the service answering on its alarm port; error()
    // names the one that failed.
    explicit AlarmCamera(mrv::displaytest::Site& site);
    AlarmCamera(const AlarmCamera&) = delete;
    AlarmCamera& operator=(const AlarmCamera&) = delete;

    const QString& error() const { return error_; }
    // The camera's code (ref.cod) and the folder its recordings go to.
    const QString& camera() const { return camera_; }
    const QString& recordings() const { return recordings_; }
    // A device alarm asking for `seconds` of recording at `rate` pictures a
    // second, with a pop-up text (the port answers nothing to it).
    void alarm(int seconds, int rate, const QByteArray& text);
    // The number of the camera's closed recordings with pictures once it is
    // `count`; the last count read after the wait.
    int waitForClosedRecordings(int count);
    // The service's log of the day, for the messages of a failed wait.
    QString serviceLog() const;

private:
    mrv::displaytest::Site& site_;
    mrv::test::PeerProcess peer_;
    QString error_;
    QString camera_;
    QString recordings_;
    QByteArray mac_;
    int alarmPort_ = 0;
};

// The first value of a one-column `mrvtool db query`, empty when none.
QString firstValue(const mrv::displaytest::ToolRun& r);

} // namespace corrimartest
