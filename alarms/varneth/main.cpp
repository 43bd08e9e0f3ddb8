// varneth: the alarm console.
#include "varneth/FrmMain.h"
#include "varneth/mdl_main.h"

#include "mrvwindows/StartKit.h"

#include "mrv/platform/Service.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Varneth"));
    // Viewers come and go; only the main window's end ends the console.
    app.setQuitOnLastWindowClosed(false);
    using namespace mrv::varneth;
    mrv::windows::StartKit::CloseOnStopSignals([] {
        if (FrmMain* main = mdl_main::MainWindow())
            main->close();
        else
            QCoreApplication::exit(0);
    });
    // Closing requests count from the console's own user, root and the
    // suite's user only.
    mrv::platform::ServiceHost::restrictStopSenders(mdl_main::CloseRequestSenders());
    const int started = mdl_main::Main(app.arguments());
    if (started != mdl_main::kRunning)
        return started;
    QObject::connect(mdl_main::MainWindow(), &QObject::destroyed, &app, [] { QCoreApplication::exit(0); });
    const int code = app.exec();
    mdl_main::ExitApp();
    return code;
}
