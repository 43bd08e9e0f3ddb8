#pragma once
// The database check run at installation: when the live database is older
// than the current schema, and the person installing agrees, it is upgraded
// in place. The upgraded copy is written beside the live file first; then,
// with the database-use lock held exclusively (no program has the file
// open), the live file is renamed to "<name>Setup<yyyymmddhhnnss>.ddd" and
// the copy takes its name. If that second rename fails the first is undone.
//
// The messages (English for the language codes 1 to 4, Spanish otherwise)
// go through a small interface, so that the steps are tested without a
// person at the screen.
#include <QDateTime>
#include <QString>

#include <functional>

namespace mrv::cradley {

enum class Text { Question, Success, Failure };

// The message text in the language of `code` (1 to 4: English, else Spanish).
QString message(Text text, int languageCode);
// "1".."4" give that code; anything else, or no argument, 0.
int languageCode(const QString& argument);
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
int CheckDatabase(const QString& live, int languageCode, const Dialogs& dialogs);

// Tests only: the renames go through `rename` (empty: the system's again).
void setRenameForTests(std::function<bool(const QString&, const QString&)> rename);

} // namespace mrv::cradley
