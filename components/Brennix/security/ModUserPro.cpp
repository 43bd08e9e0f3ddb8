/*
 * Judges and records login passwords against one profile text per user, held in a prms row.
 * ReadProfile fetches that text for the reuse test in CheckPassword, the age test in PasswordValid
 * and the next profile in PasswordChangeStatements. Writing is a delete followed by an insert that
 * belong in one transaction: SavePasswordChange opens one, and a caller of
 * PasswordChangeStatements must bring its own. PasswordPolicy just reads the age setting; nothing
 * here passes it to PasswordValid, so the caller has to.
 */
#include "security/ModUserPro.h"

#include "camera/WriteTransaction.h"
#include "channel/RemoteChannel.h"
#include "database/C_DBConnection.h"
#include "database/C_Rcd.h"
#include "database/DateValue.h"
#include "database/Sql.h"
#include "security/PasswordHash.h"

#include <QStringList>

#include <openssl/crypto.h>

#include <cmath>

namespace mrv::brennix {
namespace ModUserPro {
namespace {

QString profileKey(const QString& user) { return QStringLiteral("USR:") + user; }

// A stored byte field as text: bytes are ANSI, a text value is taken as it is.
QString textOf(const QVariant& value)
{
    if (value.isNull())
        return QString();
    if (value.typeId() == QMetaType::QByteArray)
        return fromAnsi(value.toByteArray());
    return value.toString();
}

bool sameText(const QString& a, const QString& b)
{
    // The sizes must match first, because CRYPTO_memcmp takes one length for both buffers and
    // would read past the shorter one.
    const QByteArray x = a.toUtf8(), y = b.toUtf8();
    return x.size() == y.size() && CRYPTO_memcmp(x.constData(), y.constData(), static_cast<size_t>(x.size())) == 0;
}

// Whether a history field holds the candidate.
bool historyHolds(const QString& field, const QString& candidate)
{
    // A hash field holds its own random salt, so the candidate has to be derived again with that
    // salt; comparing two hash strings would never match.
    if (PasswordHash::isHash(field))
        return PasswordHash::verify(candidate, field);
    return sameText(field, candidate);
}

enum Class { kUpper = 1, kLower = 2, kDigit = 4, kSymbol = 8 };

// Gives one bit per character, which CheckPassword ORs together: 'A' (65) gives 1, 'a' (97) 2, '7'
// (55) 4 and '#' (35) 8. A code outside the ranges, such as 196, gives 0.
int classOf(unsigned char c)
{
    if (c >= 65 && c <= 90)
        return kUpper;
    if (c >= 97 && c <= 122)
        return kLower;
    if (c >= 48 && c <= 57)
        return kDigit;
    if ((c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 128) ||
        (c >= 130 && c <= 157) || (c >= 160 && c <= 191) || c == 215 || c == 222 || c == 247)
        return kSymbol;
    return 0;
}

} // namespace

QString ReadProfile(C_DBConnection& connection, const QString& user, bool* ok)
{
    C_Rcd rcd;
    Sql sql("select valb from prms where nm=?");
    sql << profileKey(user);
    const bool opened = rcd.OpenRcd(sql, connection) == 0;
    // A missing row still counts as ok, so a caller can tell "no profile" from a query that
    // failed; both return an empty text.
    if (ok)
        *ok = opened;
    if (!opened || rcd.RECEOF())
        return QString();
    return textOf(rcd.Values(0));
}

std::int16_t CheckPassword(C_DBConnection& connection, const QString& user, const QString& candidate,
                           std::int16_t historyFlag, const QString& historyText)
{
    const int minimum = user == QLatin1String("root") ? 14 : 8;
    if (candidate.size() < minimum)
        return -2;
    int classes = 0;
    for (const QChar ch : candidate) {
        bool single = true;
        const QByteArray b = toAnsi(QString(ch), &single);
        if (single && b.size() == 1)
            classes |= classOf(static_cast<unsigned char>(b[0]));
    }
    // All four bits must be set, which makes 15: "Abcdefg1" reaches only 7 and is refused,
    // "Abcdef1#" reaches 15.
    if (classes != (kUpper | kLower | kDigit | kSymbol))
        return -2;
    if (historyFlag == 0)
        return 0;
    QString history = historyText;
    if (history.isEmpty()) {
        bool ok = false;
        history = ReadProfile(connection, user, &ok);
        if (!ok)
            return 0;
    }
    const QStringList fields = history.split(kFieldSeparator);
    // Starts at 1 because field 0 is the day of the last change, not a password.
    for (qsizetype i = 1; i < fields.size(); ++i)
        if (!fields[i].isEmpty() && historyHolds(fields[i], candidate))
            return -3;
    return 0;
}

bool PasswordChangeStatements(C_DBConnection& connection, const QString& user, const QString& newPassword,
                              const QString& historyText, const QDateTime& now, QList<Sql>* statements)
{
    QString history = historyText;
    if (history.isEmpty()) {
        bool ok = false;
        history = ReadProfile(connection, user, &ok);
        if (!ok)
            return false;
    }
    const QString digest = PasswordHash::hash(newPassword);
    if (digest.isEmpty())
        return false;
    QStringList fields = history.isEmpty() ? QStringList() : history.split(kFieldSeparator);
    const QString when = QString::number(toDayNumber(now), 'f', 8);
    if (fields.isEmpty())
        fields << when;
    else
        fields[0] = when;
    fields << digest;
    // Field 0 is not counted. Ten earlier passwords plus the new one make 12 fields, so 11 > 10
    // and field 1, the oldest, goes.
    while (fields.size() - 1 > kHistorySize)
        fields.removeAt(1);

    // The delete has to run first, as it would also remove a row just inserted. The list is
    // touched only once nothing can fail, so a false return leaves it as it was.
    Sql del("delete from prms where nm=?");
    del << profileKey(user);
    Sql ins("insert into prms (nm, valb) values (?, ?)");
    ins << profileKey(user) << toAnsi(fields.join(kFieldSeparator));
    *statements << del << ins;
    return true;
}

std::int16_t SavePasswordChange(C_DBConnection& connection, const QString& user, const QString& newPassword,
                                const QString& historyText, const QDateTime& now)
{
    QList<Sql> statements;
    if (!PasswordChangeStatements(connection, user, newPassword, historyText, now, &statements))
        return -1;
    // Reading the profile and the slow hashing are done before this point, which keeps the
    // transaction short.
    WriteTransaction tx(connection);
    if (!tx.begin())
        return -1;
    for (const Sql& statement : statements)
        tx.exec(statement);
    if (!tx.commit())
        return -1;
    return 0;
}

std::int32_t MonthBoundaries(const QDate& from, const QDate& to)
{
    // Days are ignored: 31 January to 1 February is 1, 1 to 31 January is 0. November 2023 to
    // February 2024 is 12 + (2 - 11) = 3.
    return (to.year() - from.year()) * 12 + (to.month() - from.month());
}

bool PasswordValid(C_DBConnection& connection, const QString& user, std::int32_t maxMonths, const QDateTime& now)
{
    bool ok = false;
    const QString profile = ReadProfile(connection, user, &ok);
    if (!ok || profile.isEmpty())
        return true;
    QString first = profile.section(kFieldSeparator, 0, 0).trimmed();
    // Older versions wrote the day number in the locale's form.
    first.replace(QLatin1Char(','), QLatin1Char('.'));
    bool number = false;
    const double days = first.toDouble(&number);
    const QDateTime changed = number ? fromDayNumber(std::abs(days)) : QDateTime();
    if (!changed.isValid())
        return false;
    // With maxMonths 3, a password changed on any day of January is valid through 30 April and too
    // old on 1 May.
    return MonthBoundaries(changed.date(), now.date()) <= maxMonths;
}

} // namespace ModUserPro

PasswordPolicy PasswordPolicy::parse(const QString& text)
{
    PasswordPolicy policy;
    const QStringList fields = text.split(QLatin1Char('#'));
    if (fields.size() != 2)
        return policy;
    bool number = false;
    const int months = fields[1].trimmed().toInt(&number);
    if (!number) {
        policy.ok = false;
        return policy;
    }
    policy.ageRule = fields[0].trimmed() == QLatin1String("1");
    policy.maxMonths = months;
    return policy;
}

PasswordPolicy PasswordPolicy::read(C_DBConnection& connection)
{
    C_Rcd rcd;
    Sql sql("select val from prms where nm=?");
    sql << QStringLiteral("USRSCONF");
    if (rcd.OpenRcd(sql, connection) != 0) {
        PasswordPolicy failed;
        failed.ok = false;
        return failed;
    }
    // A missing row gives rule off, 3 months and ok true; a failed query above gives ok false.
    return parse(rcd.RECEOF() ? QStringLiteral("0#3") : rcd.Values(0).toString());
}

} // namespace mrv::brennix
