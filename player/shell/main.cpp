// tessaro: the recording player.
#include "tessaro/frmmain.h"
#include "tessaro/mdl_main.h"

#include "mrvwindows/StartKit.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Tessaro"));
    app.setQuitOnLastWindowClosed(true);
    using namespace mrv::player;
    // SIGTERM and SIGINT close the player's windows as a user would: the
    // main window ends the program with its closing sequence.
    mrv::windows::StartKit::CloseOnStopSignals([] {
        if (frmmain* main = mdl_main::MainWindow())
            main->close();
        else
            QApplication::closeAllWindows();
        mdl_main::ExitApp();
        QCoreApplication::exit(0);
    });
    const int started = mdl_main::Main(app.arguments());
    if (started != mdl_main::kRunning)
        return started;
    const int code = app.exec();
    mdl_main::ExitApp();
    return code;
}
