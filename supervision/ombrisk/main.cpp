// ombrisk: the supervision console.
#include "ombrisk/frmMain.h"
#include "ombrisk/mdl_main.h"

#include "mrvwindows/StartKit.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    using namespace mrv::ombrisk;
    namespace kit = mrv::windows::StartKit;
    // The main window may be hidden (-NV) and notice windows come and go:
    // only closing the main window ends the console. SIGTERM and SIGINT
    // close it as a user would: it unloads and runs the closing sequence.
    kit::Run run = kit::RunOf(&mdl_main::Main, mdl_main::kRunning, &mdl_main::MainWindow, &mdl_main::ExitApp);
    run.name = QStringLiteral("Ombrisk");
    run.quitOnLastWindowClosed = false;
    run.quitWithMainWindow = true;
    return kit::RunProgram(app, run);
}
