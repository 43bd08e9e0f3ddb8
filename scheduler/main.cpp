// scheduler: the recording-program editor.
#include "mrvscheduler/frmmainb.h"
#include "mrvscheduler/main_mdl.h"

#include "mrvwindows/StartKit.h"

#include "mrv/devprops/DevicePropertiesFactory.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    using namespace mrv::scheduler;
    namespace kit = mrv::windows::StartKit;
    // The cameras page lists the outputs of I/O devices through their
    // device records, which ask this factory for the model's numbering.
    mrv::devprops::InstallDevicePropertiesFactory();
    // SIGTERM and SIGINT close the main window as a user would.
    kit::Run run = kit::RunOf(&main_mdl::Main, main_mdl::kRunning, &main_mdl::MainWindow, &main_mdl::ShutDown);
    run.name = QStringLiteral("Scheduler");
    return kit::RunProgram(app, run);
}
