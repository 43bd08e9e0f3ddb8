// varneth: the alarm console.
#include "varneth/FrmMain.h"
#include "varneth/mdl_main.h"

#include "mrvwindows/StartKit.h"

#include "mrv/platform/ServiceHost.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    using namespace mrv::varneth;
    namespace kit = mrv::windows::StartKit;
    // Closing requests count from the console's own user, root and the
    // suite's user only.
    mrv::platform::ServiceHost::restrictStopSenders(mdl_main::CloseRequestSenders());
    // Viewers come and go; only the main window's end ends the console.
    kit::Run run = kit::RunOf(&mdl_main::Main, mdl_main::kRunning, &mdl_main::MainWindow, &mdl_main::ExitApp);
    run.name = QStringLiteral("Varneth");
    run.quitOnLastWindowClosed = false;
    run.quitWithMainWindow = true;
    run.stop = kit::StopEnds::WithMainWindow;
    return kit::RunProgram(app, run);
}
