#pragma once
// The database check run at installation: when the live database is older
// than the current schema, and the person installing agrees, it is upgraded
// in place. The upgraded copy is written beside the live file first; then,
// with the database-use lock held exclusively (no program has the file
// open), the live file is renamed to "<name>Setup<yyyymmddhhnnss>.ddd" and
// the copy takes its name. If that second rename fails the first is undone.
//
// The messages are texts of the installation's language (the catalogue of
// the live database's active language, English where it has none), so the
// person reads the language the suite was set up in whatever the set-up
// program's own; they go through a small interface, so that the steps are
// tested without a person at the screen.
#include <QDateTime>
#include <QString>

#include <functional>

namespace mrv::cradley {

enum class Text { Title, Question, Success, Failure };

// The message text of the loaded language texts (the question's two lines
// joined by CR LF).
QString message(Text text);
// Loads the texts of the active language of the database `live`, which it
// leaves closed; false with *reason when it cannot (the messages are then
// the built-in English ones).
bool loadTexts(const QString& live, QString* reason = nullptr);
// The name the old database keeps: "C:/suite/vureda.ddd" at 2024-01-31
// 23:59:59 gives "C:/suite/vuredaSetup20240131235959.ddd".
QString oldDatabaseName(const QString& live, const QDateTime& when);

struct Dialogs {
    std::function<bool(const QString&)> ask;    // Yes: true
    std::function<void(const QString&)> inform; // success
    std::function<void(const QString&)> warn;   // failure
};

enum Outcome { UpToDate = 0, Upgraded = 0, Failed = 1, Refused = 2 };

// Checks and upgrades `live`. At most two messages are shown.
int CheckDatabase(const QString& live, const Dialogs& dialogs);

// Tests only: the renames go through `rename` (empty: the system's again).
void setRenameForTests(std::function<bool(const QString&, const QString&)> rename);

} // namespace mrv::cradley
