// caldrix: the operator client.
#include "shell/frmMain.h"
#include "shell/frmSplash.h"
#include "shell/gbl_main.h"

#include "mrvwindows/StartKit.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    using namespace mrv::client::shell;
    namespace kit = mrv::windows::StartKit;
    kit::Run run;
    run.name = QStringLiteral("Caldrix");
    // The start gives -1 while the client runs; a splash that ends without
    // showing the main window ends the client.
    run.start = [&app] {
        const int started = gbl_main::Main(QCoreApplication::arguments());
        if (started < 0)
            if (frmSplash* splash = frmSplash::instance())
                QObject::connect(splash, &frmSplash::sequenceDone, &app, [](bool shown) {
                    if (!shown)
                        QCoreApplication::exit(0);
                });
        return started;
    };
    run.running = -1;
    run.mainWindow = []() -> QWidget* { return gbl_main::MainWindow(); };
    // A desktop log-off, SIGTERM or SIGINT ends the client without a
    // question: the main window closes, the desktop is saved and
    // everything closed.
    run.end = &gbl_main::EndProgram;
    return kit::RunProgram(app, run);
}
