// A page's ties to the window it sits in, and the helpers the pages share.
#include "settings/ConfigPage.h"
#include "settings/frmConfig.h"

#include "mrvlogin/UserState.h"

#include "database/C_DBConnection.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <stdexcept>

namespace mrv::client::settings {

using mrv::brennix::Sql;

namespace {
// Bit 27 of the rights word, 0x08000000; the privilege tree shows it as the one node under its con
// branch.
constexpr std::int32_t kAdminBit = 1 << 27;
} // namespace

ConfigPage::ConfigPage(frmConfig& window, const QString& name) : window_(window) { setObjectName(name); }

QWidget* ConfigPage::dialog() const { return &window_; }

mrv::brennix::C_DBConnection& ConfigPage::db() const { return window_.db_; }

const ConfigHooks& ConfigPage::hooks() const { return window_.hooks_; }

void ConfigPage::log(std::int32_t id, const QString& text) const { window_.log(id, text); }

void ConfigPage::warn(const QString& text, const QString& title) const { window_.warn(text, title); }

bool ConfigPage::loaded(const QString& section) const { return window_.loaded(section); }

void ConfigPage::showTab(const QString& key) const { window_.ShowTab(key); }

mrv::client::PopupMenu& ConfigPage::menus() const { return *window_.m_PUM; }

// Such a user sees the users' panel (what they may change there is root's alone).
bool currentUserAdministers() { return mrv::login::CurrentUserIsRoot() || (mrv::login::g_UserPrivs & kAdminBit) != 0; }

// All rows are read into memory before the return, so the query is finished when the caller uses
// them. A row holds its values in the order of the select, and a select that matches nothing gives
// an empty list, not an error.
QList<QVariantList> queryRows(mrv::brennix::C_DBConnection& db, const Sql& sql)
{
    QSqlQuery query(db.ADODBConnection()->database());
    QString error;
    if (!sql.prepare(query, &error) || !query.exec())
        throw std::runtime_error(query.lastError().text().toStdString());
    QList<QVariantList> rows;
    while (query.next()) {
        QVariantList row;
        for (int i = 0; i < query.record().count(); ++i)
            row << query.value(i);
        rows << row;
    }
    return rows;
}

// The column name is put into the SQL text because a name cannot be bound; the row's name is
// bound. A row whose column is NULL still gives a value, a null QVariant, which a caller can tell
// from a missing row.
std::optional<QVariant> prmRow(mrv::brennix::C_DBConnection& db, const QString& name, const char* column)
{
    const auto rows = queryRows(db, Sql(QStringLiteral("select %1 from prms where nm=?").arg(QLatin1String(column))) << name);
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(0);
}

Sql setPrmStatement(const QString& name, const QString& value)
{
    // Trimmed first, so a value of blanks alone is stored as NULL.
    const QString v = value.trimmed();
    // One row per name, written whole: the old one goes in the same
    // transaction.
    return Sql("insert or replace into prms (nm,val) values (?,?)")
           << name.trimmed() << (v.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(v));
}

// The log shows the length alone: abc gives ***.
QString stars(const QString& text) { return QString(text.size(), QLatin1Char('*')); }

} // namespace mrv::client::settings
