#pragma once
// One SQL statement with its values kept apart from its text. Every value
// from outside reaches the database this way: locally as bound parameters
// ("?" placeholders), and where a statement must travel as text (over the
// remote command channel) through render(), which writes each value as a
// correctly escaped literal.
//
//   Sql q("select usr,priv from objpriv where idObj=? and ObjType=?");
//   q << camId << 1;
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

namespace mrv::brennix {

class Sql {
public:
    Sql() = default;
    Sql(QString text) : text_(std::move(text)) {} // NOLINT: a plain text is a statement without values
    Sql(const char* text) : text_(QString::fromUtf8(text)) {} // NOLINT

    Sql& bind(const QVariant& value)
    {
        values_.append(value);
        return *this;
    }
    template <typename T>
    Sql& operator<<(const T& value)
    {
        return bind(QVariant::fromValue(value));
    }
    Sql& operator<<(const char* value) { return bind(QString::fromUtf8(value)); }
    Sql& operator<<(const QVariant& value) { return bind(value); }

    const QString& text() const { return text_; }
    const QList<QVariant>& values() const { return values_; }

    // The statement with every placeholder replaced by its value's literal.
    // Placeholders inside quoted texts or quoted names are left alone.
    QString render() const;

    // Prepares `query` with the text and binds the values; returns false when
    // the statement cannot be prepared or the count of values is wrong.
    bool prepare(QSqlQuery& query, QString* error = nullptr) const;

    // A value as an SQL literal: NULL for a null value, integers in decimal,
    // real numbers with "." as decimal separator, flags as 1 or 0, texts
    // quoted with every apostrophe doubled, bytes as X'..', date-times as
    // their day numbers.
    static QString literal(const QVariant& value);
    // A value as it is bound locally (date-times become day numbers).
    static QVariant bindable(const QVariant& value);

private:
    QString text_;
    QList<QVariant> values_;
};

} // namespace mrv::brennix
