#pragma once
// Carries out the operations of an upgrade step on an SQLite database, all
// in one transaction: a step is done whole or not at all.
#include <QSqlDatabase>
#include <QString>

namespace mrv::ulvestad {

// Runs step n on `db`; false with a message in *error, the database then
// as it was before the step.
bool runStepOnSqlite(QSqlDatabase& db, int n, QString* error);

// Runs `statements` in one transaction; false with a message in *error.
bool runStatementsOnSqlite(QSqlDatabase& db, const QStringList& statements, QString* error);

} // namespace mrv::ulvestad
