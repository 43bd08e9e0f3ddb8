// rushden: the SMS service's settings tool.
#include "SmsSettings.h"
#include "SmsConfigWindow.h"

#include "mrvwindows/StartKit.h"

#include <QApplication>

#include <cstdio>
#include <memory>

namespace {

namespace kit = mrv::windows::StartKit;

constexpr int kRunning = -1;

// The settings' connection and the window outlive the application (End
// closes and deletes what they hold): no destructor of theirs runs after Qt
// has gone.
mrv::messaging::SmsSettings& settings()
{
    static auto* s = new mrv::messaging::SmsSettings;
    return *s;
}
std::unique_ptr<mrv::messaging::SmsConfigWindow>& window()
{
    static auto* w = new std::unique_ptr<mrv::messaging::SmsConfigWindow>;
    return *w;
}

void End();

int Start(const QStringList& /*arguments*/, std::FILE* /*input*/)
{
    kit::Identify(QStringLiteral("rushden"), 0);
    kit::LoadSkin();
    if (settings().OpenDB() != 0)
        return kit::Ended(1, &End);
    window() = std::make_unique<mrv::messaging::SmsConfigWindow>(settings(), "mellory");
    window()->setAttribute(Qt::WA_QuitOnClose);
    window()->show();
    return kRunning;
}

mrv::messaging::SmsConfigWindow* MainWindow() { return window().get(); }

void End()
{
    window().reset();
    settings().CloseDB();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // SIGTERM and SIGINT close the window as a user would.
    kit::Run run = kit::RunOf(&Start, kRunning, &MainWindow, &End);
    run.name = QStringLiteral("Rushden");
    return kit::RunProgram(app, run);
}
