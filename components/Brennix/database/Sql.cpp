/*
 * Carries a statement and its separate values to the database in two ways. prepare() passes each
 * value through bindable() and binds it by position, while render() walks the text and writes
 * literal() in place of the placeholders. Dates go through bindable() on both ways, so they become
 * the same day numbers.
 */
#include "database/Sql.h"

#include "database/DateValue.h"

#include <QDateTime>
#include <QSqlError>

namespace mrv::brennix {

QVariant Sql::bindable(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDateTime:
        return toDayNumber(value.toDateTime());
    case QMetaType::QDate:
        // A date without a time counts as midnight at the start of that day.
        return toDayNumber(QDateTime(value.toDate(), QTime(0, 0)));
    case QMetaType::Bool:
        return value.toBool() ? 1 : 0;
    default:
        return value;
    }
}

QString Sql::literal(const QVariant& value)
{
    // Tested before the type, since a null that still has a number type would otherwise be written
    // as 0.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double:
        // 17 significant digits let a double be read back exactly: 0.1 is written as
        // 0.10000000000000001.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return QString::number(bindable(value).toDouble(), 'g', 17);
    case QMetaType::QByteArray:
        return QStringLiteral("X'") + QString::fromLatin1(value.toByteArray().toHex()) + QLatin1Char('\'');
    default: {
        QString text = value.toString();
        // O'Neil becomes 'O''Neil', so the apostrophe does not end the literal.
        text.replace(QLatin1Char('\''), QStringLiteral("''"));
        return QLatin1Char('\'') + text + QLatin1Char('\'');
    }
    }
}

QString Sql::render() const
{
    QString out;
    out.reserve(text_.size() + 16 * values_.size());
    qsizetype next = 0;
    QChar quote;
    for (const QChar c : text_) {
        if (!quote.isNull()) {
            out += c;
            // A doubled apostrophe closes the quote and the next character reopens it, so the ? in
            // 'it''s ?' still counts as quoted.
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?') && next < values_.size()) {
            // The literal goes straight to the output and is not scanned again, so a ? or a quote
            // inside a value cannot disturb the placeholders after it.
            out += literal(values_[next++]);
        } else {
            out += c;
        }
    }
    return out;
}

bool Sql::prepare(QSqlQuery& query, QString* error) const
{
    // Comes before the binding, because preparing a query discards the values bound to it earlier.
    if (!query.prepare(text_)) {
        if (error)
            *error = query.lastError().text();
        return false;
    }
    for (const QVariant& v : values_)
        query.addBindValue(bindable(v));
    return true;
}

} // namespace mrv::brennix
