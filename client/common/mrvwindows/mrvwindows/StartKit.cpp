#include "mrvwindows/StartKit.h"

#include "mrvwindows/IconTable.h"
#include "mrvwindows/frmSkinAux.h"

#include "mrv/platform/AppRegistry.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LocalChannel.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/Service.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

#include <unistd.h>

#include <memory>

namespace mrv::windows::StartKit {
namespace {

struct Kit {
    QString program;
    int appId = 0;
    std::unique_ptr<mrv::platform::NamedMutex> instance;
    std::unique_ptr<mrv::platform::LocalChannelServer> channel;
    std::unique_ptr<QSocketNotifier> notifier;
    QPointer<QWidget> raised;
    QString programFolder;
};

Kit& kit()
{
    static Kit* k = new Kit; // outlives every window
    return *k;
}

constexpr char kRaise[] = "raise";

void bringBack(QWidget* window)
{
    // Only the minimised bit goes: a maximised or full-screen window comes
    // back maximised or full screen.
    const Qt::WindowStates state = window->windowState();
    if (state & Qt::WindowMinimized)
        window->setWindowState(state & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

void serve()
{
    Kit& k = kit();
    if (!k.channel)
        return;
    k.channel->processPending([](const std::vector<std::uint8_t>& request, const mrv::platform::PeerCredentials&)
                                  -> std::optional<std::vector<std::uint8_t>> {
        const std::string text(request.begin(), request.end());
        if (text != kRaise || !kit().raised)
            return std::vector<std::uint8_t>{'?'};
        bringBack(kit().raised);
        return std::vector<std::uint8_t>{'o', 'k'};
    });
}

} // namespace

void setProgram(const QString& name, int id)
{
    kit().program = name;
    kit().appId = id;
}

QString programName() { return kit().program; }
int appId() { return kit().appId; }

std::string instanceName(const QString& program) { return program.toStdString() + '.' + std::to_string(::getuid()); }

bool ClaimInstance()
{
    Kit& k = kit();
    if (k.instance)
        return true;
    auto mutex = std::make_unique<mrv::platform::NamedMutex>(instanceName(k.program));
    if (!mutex->tryLock())
        return false;
    k.instance = std::move(mutex);
    return true;
}

void ReleaseInstance()
{
    Kit& k = kit();
    if (k.instance)
        k.instance->unlock();
    k.instance.reset();
}

bool HoldsInstance() { return kit().instance != nullptr; }

bool ServeRaise(QWidget* window)
{
    StopServingRaise();
    Kit& k = kit();
    std::string error;
    k.channel = mrv::platform::LocalChannelServer::create(std::string_view(instanceName(k.program)), &error);
    if (!k.channel)
        return false;
    k.raised = window;
    k.notifier = std::make_unique<QSocketNotifier>(k.channel->fd(), QSocketNotifier::Read);
    QObject::connect(k.notifier.get(), &QSocketNotifier::activated, k.notifier.get(), [] { serve(); });
    // The channel goes with the window.
    QObject::connect(window, &QObject::destroyed, k.notifier.get(), [] { StopServingRaise(); },
                     Qt::QueuedConnection);
    return true;
}

void StopServingRaise()
{
    Kit& k = kit();
    k.notifier.reset();
    k.channel.reset();
    k.raised = nullptr;
}

bool RequestRaise(const QString& program, std::chrono::milliseconds timeout)
{
    const auto r = mrv::platform::LocalChannelClient::request(std::string_view(instanceName(program)), kRaise,
                                                             sizeof kRaise - 1, timeout);
    return r.ok && r.reply == std::vector<std::uint8_t>{'o', 'k'};
}

QString ProgramFolder()
{
    if (!kit().programFolder.isEmpty())
        return kit().programFolder;
    return QString::fromStdString(mrv::platform::InstallationFolder::executableDir().string());
}

void setProgramFolder(const QString& folder) { kit().programFolder = folder; }

QString ProgramFile(const QString& name) { return QDir(ProgramFolder()).filePath(name); }

void LoadSkin()
{
    IconTable::useProgramIcon(kit().program);
    frmSkinAux::Load();
}

bool RegisterApp() { return mrv::platform::AppRegistry::registerSelf(kit().appId); }

void UnregisterApp() { mrv::platform::AppRegistry::unregisterSelf(); }

namespace {

// A modal box runs an event loop of its own inside the code that opened it,
// mostly on that code's stack and owned by its window: closing the windows
// from within that loop deletes them, and the box, while that code still
// runs. So the open boxes are answered first, as Escape would, and the
// windows closed once the boxes' loops have returned to the code.
void closeOnceNoBoxIsOpen(const std::function<void()>& close)
{
    bool answered = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isModal())
            continue;
        if (auto* box = qobject_cast<QDialog*>(w))
            box->reject();
        else
            w->close();
        answered = answered || !w->isVisible();
    }
    // A box that stays open whatever it is told is not waited for.
    if (answered)
        QMetaObject::invokeMethod(qApp, [close] { closeOnceNoBoxIsOpen(close); }, Qt::QueuedConnection);
    else
        close();
}

} // namespace

void CloseOnStopSignals(std::function<void()> close)
{
    mrv::platform::ServiceHost::installStopHandlers([close = std::move(close)] {
        QMetaObject::invokeMethod(qApp, [close] { closeOnceNoBoxIsOpen(close); }, Qt::QueuedConnection);
    });
}

void ResetForTests()
{
    StopServingRaise();
    ReleaseInstance();
    kit().programFolder.clear();
}

} // namespace mrv::windows::StartKit
