#pragma once
// A database's schema as sorted text lines, one per column
// ("table=ref column=cod type=SMALLINT notnull=1 default= pk=1") and one per
// index ("table=desk index=desk_uid columns=uid unique=0"), so that two
// databases compare equal whatever order their columns were added in.
#include <QString>
#include <QStringList>

namespace mrv::ulvestad {

// Empty with a message in *error when the file cannot be read.
QStringList schemaLines(const QString& file, QString* error);

} // namespace mrv::ulvestad
