#pragma once
// What the parts of the settings dialog share inside the module.
#include "settings/frmConfig.h"

#include "database/Sql.h"

#include <QList>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

#include <optional>
#include <stdexcept>

namespace mrv::client::settings {

// One statement of OK and the step it belongs to (named in a failure).
struct frmConfig::Step {
    QString name;
    mrv::brennix::Sql sql;
};

// The rows of a query; a failing query throws std::runtime_error.
QList<QVariantList> queryRows(mrv::brennix::C_DBConnection& db, const mrv::brennix::Sql& sql);
// A column of the prms row `name`; nothing when there is no row.
std::optional<QVariant> prmRow(mrv::brennix::C_DBConnection& db, const QString& name, const char* column);
// The statement that stores a setting as the settings helper does (trimmed,
// empty as NULL).
mrv::brennix::Sql setPrmStatement(const QString& name, const QString& value);
// What the user log shows of a password.
QString stars(const QString& text);

} // namespace mrv::client::settings
