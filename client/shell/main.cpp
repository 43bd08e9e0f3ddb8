// caldrix: the operator client.
#include "shell/frmSplash.h"
#include "shell/gbl_main.h"

#include "mrvwindows/StartKit.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Caldrix"));
    using namespace mrv::client::shell;
    // A desktop log-off, SIGTERM or SIGINT ends the client without a
    // question: the desktop is saved and everything closed.
    mrv::windows::StartKit::CloseOnStopSignals([] {
        gbl_main::EndProgram();
        QCoreApplication::exit(0);
    });
    const int started = gbl_main::Main(app.arguments());
    if (started >= 0)
        return started;
    if (frmSplash* splash = frmSplash::instance())
        QObject::connect(splash, &frmSplash::sequenceDone, &app, [](bool shown) {
            if (!shown)
                QCoreApplication::exit(0);
        });
    QObject::connect(&app, &QApplication::lastWindowClosed, &app, [] {
        gbl_main::EndProgram();
        QCoreApplication::quit();
    });
    const int code = app.exec();
    gbl_main::EndProgram();
    return code;
}
