#pragma once
// The handheld export: a copy of the camera tables for the handheld viewer,
// written as "vureda.cdb" into the handheld's program folder.
#include <QString>
#include <QStringList>

#include <cstdint>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client::settings {

// The tables copied, in this order (those the database has).
const QStringList& HandheldTables();

// Writes `folder`/vureda.cdb: a plain SQLite file (readable by any SQLite
// tool) with the listed tables the database has and their rows, through a
// temporary file renamed into place. 0, or -1 with the reason in *error.
std::int32_t ExportToHandheld(mrv::brennix::C_DBConnection& db, const QString& folder, QString* error,
                              QStringList* tables = nullptr);

} // namespace mrv::client::settings
