#pragma once
// Settings rows of table prms (key nm, value val) and numbers written into
// SQL text, for every program and service.
#include <QString>

namespace mrv::brennix {

class C_DBConnection;

// A number for SQL text: "." as decimal separator whatever the locale, no
// thousands separator.
QString NumToSql(double value);

// Setting `key` of table prms: `def` when there is no row, "" for NULL. A
// failing query gives `def` too, with the reason in *error (else *error is
// cleared).
QString GetPrmDef(C_DBConnection& connection, const QString& key, const QString& def, QString* error = nullptr);

} // namespace mrv::brennix
