// tessaro: the recording player.
#include "tessaro/frmmain.h"
#include "tessaro/mdl_main.h"

#include "mrvwindows/StartKit.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    using namespace mrv::player;
    namespace kit = mrv::windows::StartKit;
    // SIGTERM and SIGINT close the player's windows as a user would: the
    // main window ends the program with its closing sequence.
    kit::Run run = kit::RunOf(&mdl_main::Main, mdl_main::kRunning, &mdl_main::MainWindow, &mdl_main::ExitApp);
    run.name = QStringLiteral("Tessaro");
    return kit::RunProgram(app, run);
}
