// kestrani: the I/O alarm device manager, started for one device
// ("DEVID#<code>", items joined by "$").
#include "kestraniui/frmmain.h"
#include "kestraniui/mdl_main.h"

#include "kestrani/StartUp.h"
#include "mrvlang/mdl_ml.h"
#include "mrvwindows/StartKit.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    // The usage needs neither a display nor a database.
    if (mrv::kestrani::AsksForUsage(arguments)) {
        const QString usage = mrv::lang::GetTextOrEnglish(mrv::lang::Catalogue::DeviceManager, 825);
        std::fputs((usage + QLatin1Char('\n')).toLocal8Bit().constData(), stdout);
        return 0;
    }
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
