// marrowin: the orphan recording recovery.
#include "frmMain.h"

#include "mrvwindows/StartKit.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    namespace kit = mrv::windows::StartKit;
    namespace mw = mrv::marrowin;
    // SIGTERM and SIGINT close the window as a user would.
    kit::Run run = kit::RunOf(&mw::Start, mw::kRunning, &mw::MainWindow, &mw::End);
    run.name = QStringLiteral("Marrowin");
    return kit::RunProgram(app, run);
}
