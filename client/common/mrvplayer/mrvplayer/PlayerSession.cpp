/*
 * Holds the one shared state of the running player and passes calls on to the main window's hooks.
 * State(), Db() and hooks() return references into the same object, so a change made through them
 * is seen by later callers. The wrappers test their hook first, because calling an empty
 * std::function throws.
 */
#include "mrvplayer/PlayerSession.h"

#include "mrvlang/mdl_ml.h"

#include "database/C_DBConnection.h"

namespace mrv::player::session {
namespace {

struct Session {
    StartState state;
    mrv::brennix::C_DBConnection db;
    Hooks hooks;
};

Session& s()
{
    // Made on first use and never deleted, so no destructor, the database's included, runs for it
    // at program exit.
    static Session* session = new Session; // outlives every window
    return *session;
}

} // namespace

StartState& State() { return s().state; }
mrv::brennix::C_DBConnection& Db() { return s().db; }
Hooks& hooks() { return s().hooks; }

QString RecTypeName(std::int16_t type)
{
    // Keeps the text number within 208..211; type 2, for example, reads text 210.
    if (type < 0 || type > 3)
        return {};
    QString text = mrv::lang::mdl_ml::GetText(208 + type);
    const QString drop = mrv::lang::mdl_ml::GetText(110);
    if (!drop.isEmpty())
        text.remove(drop);
    return text.trimmed();
}

bool HasMainWindow() { return s().hooks.hasMainWindow && s().hooks.hasMainWindow(); }

void PlayerWindowOpened(QWidget* window)
{
    if (s().hooks.playerWindowOpened)
        s().hooks.playerWindowOpened(window);
}

void PlayerWindowClosed(QWidget* window)
{
    if (s().hooks.playerWindowClosed)
        s().hooks.playerWindowClosed(window);
}

void ExitApp()
{
    if (s().hooks.exitApp)
        s().hooks.exitApp();
}

QList<QWidget*> PlayerWindows()
{
    return s().hooks.playerWindows ? s().hooks.playerWindows() : QList<QWidget*>();
}

QObject* JogDial()
{
    return s().hooks.jogDial ? s().hooks.jogDial() : nullptr;
}

std::optional<std::int32_t> RecordingPrivileges(std::int32_t recId)
{
    return s().hooks.recordingPrivileges ? s().hooks.recordingPrivileges(recId) : std::nullopt;
}

} // namespace mrv::player::session
