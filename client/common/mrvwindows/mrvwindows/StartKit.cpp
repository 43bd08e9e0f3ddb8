#include "mrvwindows/StartKit.h"
#include "mrvwindows/WindowLoop.h"

#include "mrvwindows/IconTable.h"
#include "mrvwindows/frmSkinAux.h"

#include "mrvlang/mdl_ml.h"
#include "mrvlogin/LoginHandOff.h"
#include "mrvlogin/MessageBoxes.h"
#include "mrvlogin/UserState.h"
#include "mrvuserlog/UserLogWriter.h"

#include "database/C_DBConnection.h"

#include "mrv/platform/AppRegistry.h"
#include "mrv/platform/InstallationFolder.h"
#include "mrv/platform/LocalChannel.h"
#include "mrv/platform/NamedMutex.h"
#include "mrv/platform/ServiceHost.h"
#include "mrv/platform/SiteFiles.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include <memory>
#include <optional>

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
    Report log;
    std::function<QString()> boxTitle;
};

Kit& kit()
{
    static Kit* k = new Kit; // outlives every window
    return *k;
}

constexpr char kRaise[] = "raise";

// The kit's texts for the operator.
constexpr int kTextStartRefused = 29940;
constexpr int kTextRaiseOff = 29941;
constexpr int kTextCannotStart = 29942;

void say(const QString& text)
{
    if (kit().log)
        kit().log(text);
    else
        std::fprintf(stderr, "%s: %s\n", qPrintable(kit().program), qPrintable(text));
}

// The user's own runtime folder (XDG_RUNTIME_DIR): nobody else writes it,
// so a name there is the user's. Empty when the session has none.
QString ownRuntimeFolder()
{
    const QString own = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo folder(own);
    if (own.isEmpty() || !folder.isDir() || folder.isSymLink() || folder.ownerId() != ::geteuid())
        return {};
    return own;
}

std::filesystem::path pathOf(const QString& folder) { return QFile::encodeName(folder).toStdString(); }

// The owner of `file` when it is another user's.
std::optional<uid_t> otherOwner(const std::filesystem::path& file)
{
    struct stat st{};
    if (::lstat(file.c_str(), &st) != 0 || st.st_uid == ::geteuid())
        return std::nullopt;
    return st.st_uid;
}

// A box for the operator, once the program can show one.
void tellOperator(int number, const QString& file, std::optional<uid_t> holder, const QString& reason)
{
    if (!qobject_cast<QApplication*>(qApp))
        return;
    const QString program = kit().program;
    const QString text =
        holder ? mrv::lang::mdl_ml::GetTextOrEnglish(number).arg(
                     program, file, QString::fromStdString(mrv::platform::userName(*holder)))
               : mrv::lang::mdl_ml::GetTextOrEnglish(kTextCannotStart).arg(program, reason);
    mrv::login::messageBoxes().show(nullptr, QMessageBox::Critical, kit().boxTitle ? kit().boxTitle() : program, text,
                                    QMessageBox::Ok);
}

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

void setLog(Report log) { kit().log = std::move(log); }

void setBoxTitle(std::function<QString()> title) { kit().boxTitle = std::move(title); }

void setProgram(const QString& name, int id)
{
    kit().program = name;
    kit().appId = id;
}

void Identify(const QString& name, int id)
{
    if (kit().program.isEmpty())
        setProgram(name, id);
}

QString programName() { return kit().program; }
int appId() { return kit().appId; }

std::string instanceName(const QString& program) { return program.toStdString() + '.' + std::to_string(::getuid()); }

bool ClaimInstance()
{
    Kit& k = kit();
    if (k.instance)
        return true;
    // The user's own lock (0600): a member of the group who could open it
    // could hold it and keep the user's program from starting.
    auto mutex = std::make_unique<mrv::platform::NamedMutex>(instanceName(k.program),
                                                             mrv::platform::NamedMutex::Holders::Owner);
    if (!mutex->tryLock()) {
        const QString refusal = QString::fromStdString(mutex->lastError());
        if (refusal.isEmpty())
            return false; // another start of the user's holds it
        // Another user's file holds the name where this user may not
        // remove it: the lock goes to the user's own runtime folder, so
        // that the user's starts still exclude each other.
        const QString own = ownRuntimeFolder();
        if (own.isEmpty()) {
            say(QStringLiteral("cannot start: %1; the session has no runtime folder of its own (XDG_RUNTIME_DIR) "
                               "to keep the single-instance lock in instead")
                    .arg(refusal));
            tellOperator(kTextStartRefused, QString::fromStdString(mutex->lockFile().string()),
                         otherOwner(mutex->lockFile()), refusal);
            return false;
        }
        say(QStringLiteral("%1; its single-instance lock is kept in %2 instead").arg(refusal, own));
        mutex = std::make_unique<mrv::platform::NamedMutex>(instanceName(k.program), pathOf(own));
        if (!mutex->tryLock()) {
            if (mutex->lastError().empty())
                return false;
            const QString why = QString::fromStdString(mutex->lastError());
            say(QStringLiteral("cannot start: ") + why);
            tellOperator(kTextCannotStart, {}, std::nullopt, why);
            return false;
        }
    }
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
    const std::filesystem::path shared = mrv::platform::localChannelPath(instanceName(k.program));
    k.channel = mrv::platform::LocalChannelServer::create(shared, &error);
    if (!k.channel) {
        const std::optional<uid_t> holder = mrv::platform::localChannelOtherUser(shared);
        if (!holder)
            return false; // another start of the user's serves it
        // Another user's file holds the name: the user's own runtime
        // folder serves the raise instead, where RequestRaise asks first.
        const QString own = ownRuntimeFolder();
        const QString refusal = QString::fromStdString(error);
        if (own.isEmpty()) {
            say(QStringLiteral("%1; the session has no runtime folder of its own (XDG_RUNTIME_DIR) to serve "
                               "\"raise\" in instead: a second start cannot bring this window forward")
                    .arg(refusal));
            // After the window's start, which may still be on its way.
            const QString file = QString::fromStdString(shared.string());
            QMetaObject::invokeMethod(
                qApp, [file, holder] { tellOperator(kTextRaiseOff, file, holder, {}); }, Qt::QueuedConnection);
            return false;
        }
        k.channel = mrv::platform::LocalChannelServer::create(pathOf(own) / instanceName(k.program), &error);
        if (!k.channel) {
            say(QStringLiteral("%1; nor in %2: %3").arg(refusal, own, QString::fromStdString(error)));
            return false;
        }
        say(QStringLiteral("%1; \"raise\" is served in %2 instead").arg(refusal, own));
    }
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
    const auto raised = [&](const std::filesystem::path& channel) {
        const auto r = mrv::platform::LocalChannelClient::request(channel, kRaise, sizeof kRaise - 1, timeout);
        return r.ok && r.reply == std::vector<std::uint8_t>{'o', 'k'};
    };
    // A start that found the shared name another user's serves in the
    // user's runtime folder.
    if (const QString own = ownRuntimeFolder(); !own.isEmpty()) {
        const std::filesystem::path channel = pathOf(own) / instanceName(program);
        struct stat st{};
        if (::lstat(channel.c_str(), &st) == 0 && S_ISSOCK(st.st_mode) && raised(channel))
            return true;
    }
    return raised(mrv::platform::localChannelPath(instanceName(program)));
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

bool RegisterApp()
{
    std::string error;
    if (mrv::platform::AppRegistry::registerSelf(kit().appId, &error))
        return true;
    // The program runs on, unlisted among the running programs.
    say(QStringLiteral("not listed among the running programs: %1").arg(QString::fromStdString(error)));
    return false;
}

void UnregisterApp() { mrv::platform::AppRegistry::unregisterSelf(); }

namespace {

// A modal box runs an event loop of its own inside the code that opened it,
// mostly on that code's stack and owned by its window: closing the windows
// from within that loop deletes them, and the box, while that code still
// runs. So the open boxes are answered first, as Escape would, and the
// windows closed once the boxes' loops have returned to the code.
void closeOnceNoBoxIsOpen(const std::function<void()>& close)
{
    // A box that stays open whatever it is told is not waited for.
    if (WindowLoop::AnswerOpenBoxes())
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

QStringList CommandItems(const QStringList& arguments, std::FILE* input, const Report& report)
{
    QStringList items;
    bool droppedLogin = false;
    bool blankedRemote = false;
    for (const QString& item : arguments.mid(1).join(QLatin1Char('$')).split(QLatin1Char('$'))) {
        QStringList f = item.split(QLatin1Char('#'));
        const QString name = f.at(0).trimmed().toUpper();
        if (name == QLatin1String("LOGIN") && f.value(2) != QLatin1String("-")) {
            droppedLogin = true;
            continue;
        }
        // The server's address stays (a start without it would open the
        // local database instead); its password does not.
        if (name == QLatin1String("REMOTE") && f.size() > 4 && !f[4].isEmpty() && f[4] != QLatin1String("-")) {
            blankedRemote = true;
            f[4].clear();
            items << f.join(QLatin1Char('#'));
            continue;
        }
        items << item;
    }
    QString problem;
    mrv::login::LoginHandOff::ReadPasswords(items, input, &problem);
    if (!report)
        return items;
    if (droppedLogin)
        report(QStringLiteral("a LOGIN password on the command line is not taken: give \"-\" and the password on "
                              "standard input"));
    if (blankedRemote)
        report(QStringLiteral("a REMOTE password on the command line is not taken: give \"-\" and the password on "
                              "standard input"));
    if (!problem.isEmpty())
        report(problem);
    return items;
}

QList<Item> Items(const QString& commandLine)
{
    QList<Item> items;
    for (const QString& item : commandLine.split(QLatin1Char('$'))) {
        if (item.isEmpty())
            continue;
        QStringList fields = item.split(QLatin1Char('#'));
        const QString name = fields.at(0).toUpper();
        const int secret = name == QLatin1String("LOGIN") ? 2 : name == QLatin1String("REMOTE") ? 4 : -1;
        if (secret > 0 && secret < fields.size())
            fields[secret] = mrv::login::LoginHandOff::HandedPassword(fields[secret]);
        items.append({name, fields});
    }
    return items;
}

bool OpenDatabase(mrv::brennix::C_DBConnection& db, QString path, const Report& report)
{
    if (path.endsWith(QChar(0)))
        path.chop(1);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        report(path.isEmpty() ? QStringLiteral("no database is registered (value FILE of the suite's key)")
                              : QStringLiteral("the database %1 does not exist").arg(path));
        return false;
    }
    QString error;
    if (db.ADODBConnection()->open(path, &error))
        return true;
    report(QStringLiteral("the database %1 does not open: %2").arg(path, error));
    return false;
}

bool LoadLoginSetting(mrv::brennix::C_DBConnection& db, const QString& title, const Report& report,
                      const std::function<void()>& missing)
{
    QString message;
    switch (mrv::login::LoadUserState(db, &message)) {
    case mrv::login::UserStateResult::Ok:
        return true;
    case mrv::login::UserStateResult::NoLoginSetting:
        if (missing) {
            missing();
            return true;
        }
        // A database that says nothing about logins is not taken as one
        // without them: the message names the commands that set it.
        std::fprintf(stderr, "%s: %s\n", kit().program.toLocal8Bit().constData(), message.toLocal8Bit().constData());
        mrv::login::MsgError(nullptr, title, message);
        return false;
    case mrv::login::UserStateResult::Failed:
        report(message);
        return false;
    }
    return false;
}

bool SignIn(bool userLog, const Report& report, const std::function<bool()>& signIn)
{
    if (!mrv::login::g_UsersOn) {
        mrv::login::SetCurrentUser(QStringLiteral("root"), QString(), 0);
        return true;
    }
    QString message;
    if (userLog && mrv::userlog::gbl_funcs::OpenUserLog(&message) != 0)
        report(QStringLiteral("the user action log could not be opened: ") + message);
    return signIn();
}

bool ClaimInstanceOrRaise(bool raise)
{
    if (ClaimInstance())
        return true;
    if (raise)
        RequestRaise(kit().program);
    return false;
}

int Ended(int code, const std::function<void()>& end)
{
    end();
    return code;
}

void ReleaseStart(mrv::brennix::C_DBConnection& db)
{
    mrv::lang::mdl_ml::FreeLanguage();
    if (db.state() != 0)
        db.CloseDB();
    frmSkinAux::Unload();
    StopServingRaise();
    ReleaseInstance();
    UnregisterApp();
    mrv::userlog::gbl_funcs::CloseUserLog();
}

namespace {

void stopProgram(const Run& run)
{
    QWidget* main = run.mainWindow();
    if (run.stop == StopEnds::WithMainWindow) {
        if (main)
            main->close();
        else
            QCoreApplication::exit(0);
        return;
    }
    if (main)
        main->close();
    else
        QApplication::closeAllWindows();
    // A close put off until a search or an export has ended (they end at
    // the close's request) is the end's first step: the end waits for it.
    if (WindowLoop::AnyRunning()) {
        QTimer::singleShot(20, qApp, [run] { stopProgram(run); });
        return;
    }
    run.end();
    QCoreApplication::exit(0);
}

} // namespace

int RunProgram(QApplication& app, const Run& run)
{
    app.setApplicationName(run.name);
    app.setQuitOnLastWindowClosed(run.quitOnLastWindowClosed);
    CloseOnStopSignals([run] { stopProgram(run); });
    // Boxes take their pictures from the icon theme only once one is set:
    // set it before the start's first box, so that a program whose first
    // box comes before any toolbar picture shows the same icons as the others.
    IconTable::useFallbackTheme();
    const int started = run.start();
    if (started != run.running)
        return started;
    if (run.quitWithMainWindow)
        QObject::connect(run.mainWindow(), &QObject::destroyed, &app, [] { QCoreApplication::exit(0); });
    const int code = app.exec();
    run.end();
    return code;
}

void ResetForTests()
{
    StopServingRaise();
    ReleaseInstance();
    kit().programFolder.clear();
    kit().log = {};
    kit().boxTitle = {};
}

} // namespace mrv::windows::StartKit
