// kestrani: the I/O alarm device manager, started for one device
// ("DEVID#<code>", items joined by "$").
#include "kestraniui/frmmain.h"
#include "kestraniui/mdl_main.h"

#include "mrvwindows/StartKit.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Kestrani"));
    using namespace mrv::kestrani;
    mrv::windows::StartKit::CloseOnStopSignals([] {
        if (frmmain* main = mdl_main::MainWindow())
            main->close();
        else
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
