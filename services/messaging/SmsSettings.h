#pragma once
// The messaging services' own connection to the shared database and their
// settings rows of table prms. A missing row or a NULL value gives the
// caller's default; every read asks the database again, so a value the
// settings tool has just written is seen at once.
#include "database/SqlConnection.h"

#include <QString>
#include <QVariant>

#include <optional>

namespace mrv::messaging {

class SmsSettings {
public:
    // Opens the installation's database (registering its default path when
    // none is registered): 0 or -1 with the reason in *error.
    std::int32_t OpenDB(QString* error = nullptr);
    void CloseDB();
    bool isOpen() const;
    mrv::brennix::SqlConnection& connection() { return connection_; }

    QString GetPrmDef(const QString& name, const QString& def);
    // The value of the first row of `name`: nothing when there is no row (or
    // the query fails), an empty text for NULL.
    std::optional<QString> GetPrmRow(const QString& name);
    // Deletes the rows of `name` and inserts one with `value`: false on error.
    bool SetPrm(const QString& name, const QString& value, QString* error = nullptr);

private:
    std::optional<QVariant> firstValue(const QString& name);

    mrv::brennix::SqlConnection connection_;
};

} // namespace mrv::messaging
