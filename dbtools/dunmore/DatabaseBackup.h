#pragma once
// The database backup: "<database>#<copies>" makes a consistent copy of the
// database in the folder "backup" beside it, named "vureda" + the local date
// and time (yyyymmddhhnnss) + ".dddbackup", and then deletes the oldest
// copies (by name, which sorts by date) until at most <copies> remain. The
// copy is written by SQLite itself (its backup of the pages in one pass, the
// only time the live file is held from its writers, then compacted and
// checked on its own; consistent while other programs write), first under a
// hidden name, and renamed when complete: an unfinished or damaged copy never counts as a
// backup, and a failed run deletes none of the older ones. Copies keep the
// database file's permissions, since the database holds passwords; the
// folder is made for owner and group only.
//
// Nothing is written to the caller; a failure is one line in the log
// "log/dunmore<yyyymmdd>.log" of the installation and a non-zero exit code.
#include <QString>

namespace mrv::dunmore {

enum Result { Done = 0, Failed = 1, WrongArgument = 2 };

// Splits "<database>#<copies>" at its last "#"; false when the count is not
// a whole number of at least 1 or the path is empty.
bool ParseArgument(const QString& argument, QString* database, int* copies);

// Runs the backup of `argument`; on failure *error says what failed.
Result RunBackup(const QString& argument, QString* error = nullptr);

// Appends one line to the backup's log in the installation folder.
void WriteLog(const QString& line);

} // namespace mrv::dunmore
