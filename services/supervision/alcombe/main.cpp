// alcombe: the disk-space probe (monitor 0). One run per start: the check of
// every recording unit's free space, then the summary, then the end.
#include "DiskCheck.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    mrv::monitor::MonitorFrame frame(QStringLiteral("Alcombe"), mrv::monitor::kDiskSpace);
    return frame.RunProbe([&frame] {
        mrv::alcombe::DiskCheck check(frame);
        check.Run();
        return check.Summary();
    });
}
