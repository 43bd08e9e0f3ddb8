#include "SqlRewrite.h"

namespace mrv::lindqvar {
namespace {

// One left-to-right pass that replaces `pattern` by `replacement` wherever it
// starts outside quoted text; inserted text is not scanned again.
QString replaceOutsideQuotes(const QString& sql, const QString& pattern, const QString& replacement)
{
    QString out;
    out.reserve(sql.size() + 16);
    QChar quote; // the quote of the literal or name being scanned, or null
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            out += c;
            ++i;
            if (c == quote) {
                if (i < sql.size() && sql[i] == quote) { // doubled quote inside the text
                    out += sql[i];
                    ++i;
                } else {
                    quote = QChar();
                }
            }
            continue;
        }
        if (QStringView(sql).mid(i).startsWith(pattern)) {
            out += replacement;
            i += pattern.size();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        out += c;
        ++i;
    }
    return out;
}

// Replaces each empty text literal '' (a literal that closes right after it
// opens) by NULL; '''' (a literal holding one quote) is no empty literal.
QString replaceEmptyLiterals(const QString& sql)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            out += c;
            ++i;
            if (c == quote) {
                if (i < sql.size() && sql[i] == quote) {
                    out += sql[i];
                    ++i;
                } else {
                    quote = QChar();
                }
            }
            continue;
        }
        if (c == QLatin1Char('\'') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('\'') &&
            (i + 2 >= sql.size() || sql[i + 2] != QLatin1Char('\''))) {
            out += QStringLiteral("NULL");
            i += 2;
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"'))
            quote = c;
        out += c;
        ++i;
    }
    return out;
}

} // namespace

QString rewriteEmptyValues(const QString& sql)
{
    QString text = replaceOutsideQuotes(sql, QStringLiteral(",,"), QStringLiteral(",NULL,"));
    text = replaceOutsideQuotes(text, QStringLiteral(", ,"), QStringLiteral(",NULL,"));
    return replaceEmptyLiterals(text);
}

} // namespace mrv::lindqvar
