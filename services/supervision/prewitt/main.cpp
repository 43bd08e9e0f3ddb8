// prewitt: the video signal probe (monitor 3). One pass per start: each
// encoder input is asked for its video state, then the summary, then the
// end.
#include "VideoCheck.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    mrv::monitor::MonitorFrame frame(QStringLiteral("Prewitt"), mrv::monitor::kVideoSignal);
    return frame.RunProbe([&frame] {
        mrv::prewitt::VideoCheck check(frame, frame.GetParam(QStringLiteral("DISPATCHER"), QString()));
        check.Run();
        return check.Summary();
    }, 0);
}
