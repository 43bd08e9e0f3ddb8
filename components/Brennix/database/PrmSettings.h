#pragma once
// Settings rows of table prms (key nm, value val) and numbers written into
// SQL text, for every program and service.
#include <QString>

#include <cstdint>

namespace mrv::brennix {

class C_DBConnection;

// A number for SQL text: "." as decimal separator whatever the locale, no
// thousands separator.
QString NumToSql(double value);

// Setting `key` of table prms: `def` when there is no row, "" for NULL. A
// failing query gives `def` too, with the reason in *error (else *error is
// cleared).
QString GetPrmDef(C_DBConnection& connection, const QString& key, const QString& def, QString* error = nullptr);
// `val` of the row, "" when there is none or it is NULL; a failing query
// raises platform::ComError.
QString GetPrm(C_DBConnection& connection, const QString& key);
// `def` when there is no row, "" when the query fails.
QString GetPrmRcd(C_DBConnection& connection, const QString& key, const QString& def);
// The port a window or tool proposes for a service of this site: the port
// its setting `key` holds (a whole number from 1 to 65535, blanks around it
// allowed), `def` where none is set or the value is no port; as text.
QString SitePort(C_DBConnection& connection, const QString& key, int def);
// Stores `value` (trimmed; NULL when empty) under `key` (trimmed), inserting
// the row when missing: -1 when stored, 0 on any error.
std::int16_t SetPrm(C_DBConnection& connection, const QString& key, const QString& value);

} // namespace mrv::brennix
