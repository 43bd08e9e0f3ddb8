// ossland: the camera reachability probe (monitor 2). One pass per start:
// each camera's stream is opened in a hidden camera control, then the
// summary, then the end. The control is a widget: the program holds an
// application without a display.
#include "frmcontainer.h"

#include <QApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    mrv::monitor::MonitorFrame frame(QStringLiteral("Ossland"), mrv::monitor::kReachability);
    return frame.RunProbe([&frame] {
        mrv::ossland::frmcontainer form(frame, frame.GetParam(QStringLiteral("DISPATCHER"), QString()));
        return form.Run();
    }, 0);
}
