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
    using namespace mrv::kestrani;
    namespace kit = mrv::windows::StartKit;
    kit::Run run = kit::RunOf(&mdl_main::Main, mdl_main::kRunning, &mdl_main::MainWindow, &mdl_main::ExitApp);
    run.name = QStringLiteral("Kestrani");
    run.quitWithMainWindow = true;
    run.stop = kit::StopEnds::WithMainWindow;
    return kit::RunProgram(app, run);
}
