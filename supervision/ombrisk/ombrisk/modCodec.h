#pragma once
// The console's settings rows (table prms) on its one connection, and the
// reading rule every console window applies to a "#"-separated row.
#include <QString>
#include <QStringList>

namespace mrv::ombrisk::modCodec {

// The row's value, or `def` when there is none ("" for NULL).
QString GetPrmDef(const QString& name, const QString& def);
// Stores the trimmed value (NULL when empty) under the trimmed name.
bool SetPrm(const QString& name, const QString& value);

// The row's fields split at "#"; the default's fields when the row is
// missing or has another number of fields than the default.
QStringList ReadFields(const QString& name, const QString& def);

// The fields of `value` when it has as many as `def`, else `def`'s.
QStringList FieldsOrDefault(const QString& value, const QString& def);

} // namespace mrv::ombrisk::modCodec
