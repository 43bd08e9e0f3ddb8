#pragma once
// The database backup: "<database>#<copies>" makes a consistent copy of the
// database in the folder "backup" beside it, named "vureda" + the local date
// and time (yyyymmddhhnnss) + ".dddbackup", after deleting the oldest copies
// (by name, which sorts by date) so that at most <copies> remain with the new
// one. The copy is written by SQLite itself (VACUUM INTO: compacted, and
// consistent while other programs write), first under a hidden name that is
// renamed when complete, so an unfinished copy never counts as a backup and
// none is left behind. Copies keep the database file's permissions, since
// the database holds passwords; the folder is made for owner and group only.
//
// Nothing is written to the caller: the result is the exit code alone.
#include <QString>

namespace mrv::dunmore {

enum Result { Done = 0, Failed = 1, WrongArgument = 2 };

// Splits "<database>#<copies>" at its last "#"; false when the count is not
// a whole number of at least 1 or the path is empty.
bool ParseArgument(const QString& argument, QString* database, int* copies);

// Runs the backup of `argument`.
Result RunBackup(const QString& argument);

} // namespace mrv::dunmore
