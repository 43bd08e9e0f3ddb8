// harnwick: the recording file probe (monitor 4). One pass per start over
// the drives, below every other work of the machine (nice 19, idle I/O):
// recordings that no recs row knows are reported, then the summary.
#include "RecFileCheck.h"

#include "mrv/platform/ServiceHost.h"

#include <QCoreApplication>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The walk touches every folder of every drive: it waits for any other
// work of the machine, processor and disk alike.
void lowestPriority()
{
    ::setpriority(PRIO_PROCESS, 0, 19);
    constexpr int kWhoProcess = 1, kClassIdle = 3, kClassShift = 13;
    ::syscall(SYS_ioprio_set, kWhoProcess, 0, kClassIdle << kClassShift);
}

} // namespace

int main(int argc, char** argv)
{
    lowestPriority();
    QCoreApplication app(argc, argv);
    // SIGTERM ends the walk where it is; the run still ends with its summary.
    mrv::platform::ServiceHost::installStopHandlers();
    mrv::monitor::MonitorFrame frame(QStringLiteral("Harnwick"), mrv::monitor::kRecordFiles);
    return frame.RunProbe([&frame] {
        mrv::harnwick::RecFileCheck check(frame);
        check.Run();
        return check.Summary();
    });
}
