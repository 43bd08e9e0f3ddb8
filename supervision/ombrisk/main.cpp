// ombrisk: the supervision console.
#include "ombrisk/frmMain.h"
#include "ombrisk/mdl_main.h"

#include "mrvwindows/StartKit.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Ombrisk"));
    // The main window may be hidden (-NV) and notice windows come and go:
    // only closing the main window ends the console.
    app.setQuitOnLastWindowClosed(false);
    using namespace mrv::ombrisk;
    // SIGTERM and SIGINT close the main window as a user would: it unloads
    // and runs the closing sequence.
    mrv::windows::StartKit::CloseOnStopSignals([] {
        if (frmMain* main = mdl_main::MainWindow())
            main->close();
        mdl_main::ExitApp();
        QCoreApplication::exit(0);
    });
    const int started = mdl_main::Main(app.arguments());
    if (started != mdl_main::kRunning)
        return started;
    QObject::connect(mdl_main::MainWindow(), &QObject::destroyed, &app, [] { QCoreApplication::exit(0); });
    const int code = app.exec();
    mdl_main::ExitApp();
    return code;
}
