#pragma once
// What the pages of the settings dialog share: a page's tie to the window
// it sits in, the statements of OK, and the reading helpers.
#include "database/Sql.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace mrv::brennix {
class C_DBConnection;
}

namespace mrv::client {
class PopupMenu;
}

namespace mrv::client::settings {

class frmConfig;
struct ConfigHooks;

// One statement of OK and the step it belongs to (named in a failure).
struct ConfigStep {
    QString name;
    mrv::brennix::Sql sql;
};
using ConfigSteps = QList<ConfigStep>;

// The panel of a tab: it builds and owns its controls, loads and stores
// its section, and reaches the window only through what follows.
class ConfigPage : public QWidget {
    Q_OBJECT
protected:
    ConfigPage(frmConfig& window, const QString& name);

    // The window, owner of what the page opens.
    QWidget* dialog() const;
    mrv::brennix::C_DBConnection& db() const;
    const ConfigHooks& hooks() const;
    // A user-log entry; the window writes it only while it is shown, so
    // that the load writes none.
    void log(std::int32_t id, const QString& text) const;
    // A warning owned by the window, titled as the window unless told.
    void warn(const QString& text, const QString& title = {}) const;
    bool loaded(const QString& section) const;
    void showTab(const QString& key) const;
    // The window's pop-up menus ("UNIT", "USER").
    mrv::client::PopupMenu& menus() const;

private:
    frmConfig& window_;
};

// Root, or a user holding the right to administer users.
bool currentUserAdministers();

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
