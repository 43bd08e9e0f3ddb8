// scheduler: the recording-program editor.
#include "mrvscheduler/frmmainb.h"
#include "mrvscheduler/main_mdl.h"

#include "mrvwindows/StartKit.h"

#include "mrv/devprops/DevicePropertiesFactory.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Scheduler"));
    app.setQuitOnLastWindowClosed(true);
    using namespace mrv::scheduler;
    // SIGTERM and SIGINT close the main window as a user would.
    mrv::windows::StartKit::CloseOnStopSignals([] {
        if (frmmainb* main = main_mdl::MainWindow())
            main->close();
        else
            QApplication::closeAllWindows();
        main_mdl::ShutDown();
        QCoreApplication::exit(0);
    });
    // The cameras page lists the outputs of I/O devices through their
    // device records, which ask this factory for the model's numbering.
    mrv::devprops::InstallDevicePropertiesFactory();
    const int started = main_mdl::Main(app.arguments());
    if (started != main_mdl::kRunning)
        return started;
    const int code = app.exec();
    main_mdl::ShutDown();
    return code;
}
