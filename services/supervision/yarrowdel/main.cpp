// yarrowdel: the camera clock probe (monitor 1). One pass per start: each
// camera's clock is set to this server's time, then the summary, then the
// end.
#include "ClockCheck.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    mrv::monitor::MonitorFrame frame(QStringLiteral("Yarrowdel"), mrv::monitor::kCameraClocks);
    return frame.RunProbe([&frame] {
        mrv::yarrowdel::ClockCheck check(frame, frame.GetParam(QStringLiteral("DISPATCHER"), QString()));
        check.Run();
        return check.Summary();
    }, 0);
}
