#pragma once
// What the command files of the camera manager share among themselves.
#include "cameramanager/CamMngCommands.h"

#include "database/Sql.h"

#include <QString>

namespace mrv::brennix {
class WriteTransaction;
}

namespace mrv::client::cammng::detail {

// Language text n.
QString Text(std::int32_t number);
// The user-log name of an object kind: "Camera" (text 144), "Net-ZEMB",
// "View" (text 640), "Salvo".
QString KindName(ObjectKind kind);
// Writes a user-log entry when the program gave a writer.
void Log(const Hooks& hooks, std::int32_t event, const QString& text);
// The refusal of a command for lack of rights: the warning box (texts 901
// and 1001), then `event` with `text` in the user log.
void Refuse(const Hooks& hooks, std::int32_t event, const QString& text);

// "(?,?,?)" for n values, and the statement with them bound.
QString Placeholders(qsizetype n);
mrv::brennix::Sql InList(const QString& head, const QList<std::int16_t>& codes, const QString& tail = {});

// Whether the database has the table (asked inside the caller's
// transaction, so that a busy database is not taken for a missing table).
bool HasTable(C_DBConnection& connection, const char* table);

// Takes camera `camera` out of view `view` inside `t`, closing the gap in
// the positions: false when it was not in the view.
bool RemoveCamFromViewIn(mrv::brennix::WriteTransaction& t, C_DBConnection& connection, std::int16_t view,
                         std::int16_t camera);
bool RemoveDevFromViewIn(mrv::brennix::WriteTransaction& t, C_DBConnection& connection, std::int16_t view,
                         std::int16_t device);

} // namespace mrv::client::cammng::detail
