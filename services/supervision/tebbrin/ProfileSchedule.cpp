/*
 * Checks profile texts, expands them and tells which schedule entries are due in a given minute.
 * CheckProfFormat is the strict step: it turns ranges into single values and leaves entry.expanded
 * empty when the text is invalid. DueMonitors then tests each entry's expanded text with
 * ProfileMatches and does not look at the original profile. Both steps go through the four fields
 * by index, so kBounds and currentValues must keep the same order: minute, hour, weekday, day.
 */
#include "ProfileSchedule.h"

#include "ServiceLog.h"

#include <QStringList>

#include <optional>

namespace mrv::tebbrin {

namespace {

// A run-time failure of the check, with its number and description.
struct CheckFailure {
    int number;
    const char* description;
};

struct Bounds {
    int low;
    int high;
};
constexpr Bounds kBounds[4] = {{0, 59}, {0, 23}, {1, 7}, {1, 31}};

// The value of a number part: decimal digits with blanks around them;
// nullopt when it is no number. A number too large to read is a failure.
std::optional<int> numberOf(const QString& part)
{
    const QString t = part.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // Signs and non-ASCII digits are refused here, so after this loop toInt can fail only because
    // the number is too large.
    for (QChar c : t)
        if (!c.isDigit() || c.unicode() > 127)
            return std::nullopt;
    bool ok = false;
    const int v = t.toInt(&ok);
    if (!ok)
        throw CheckFailure{6, "Overflow"};
    return v;
}

// Qt numbers Monday 1 to Sunday 7; the remainder by 7 plus 1 turns Sunday into 1, Monday into 2
// and Saturday into 7.
QList<int> currentValues(const QDateTime& when)
{
    const QDate d = when.date();
    const QTime t = when.time();
    // Sunday is 1.
    return {t.minute(), t.hour(), d.dayOfWeek() % 7 + 1, d.day()};
}

} // namespace

int CheckProfFormat(const QString& profile, ScheduleEntry& entry)
{
    // Cleared first, so a failing path leaves an empty text, which ProfileMatches never matches. A
    // valid "0,30#8-10#*#1" expands to "0$30#8$9$10#*#1".
    entry.expanded.clear();
    if (profile.isEmpty())
        return 0;
    try {
        const QStringList fields = profile.split(QLatin1Char('#'));
        bool valid = fields.size() == 4;
        QStringList expanded;
        for (int i = 0; valid && i < 4; ++i) {
            QStringList values;
            for (const QString& item : fields[i].split(QLatin1Char(','))) {
                if (item.trimmed().isEmpty())
                    continue; // adds nothing; a field left empty never matches
                const QStringList parts = item.split(QLatin1Char('-'));
                if (parts.size() > 2) {
                    valid = false;
                    break;
                }
                const bool range = parts.size() == 2;
                const bool firstAny = parts[0].trimmed() == QLatin1String("*");
                const bool secondAny = range && parts[1].trimmed() == QLatin1String("*");
                if (range && (firstAny || secondAny))
                    throw CheckFailure{13, "Type mismatch"}; // a range cannot be expanded from "*"
                if (firstAny) {
                    values << parts[0];
                    continue;
                }
                const auto first = numberOf(parts[0]);
                if (!first || *first < kBounds[i].low || *first > kBounds[i].high) {
                    valid = false;
                    break;
                }
                // The first value is kept as written, blanks included; the loop below adds the
                // rest of a range, so "8-8" gives just one value.
                values << parts[0];
                if (!range)
                    continue;
                const auto second = numberOf(parts[1]);
                if (!second || *second < kBounds[i].low || *second > kBounds[i].high || *second < *first) {
                    valid = false;
                    break;
                }
                for (int v = *first + 1; v <= *second; ++v)
                    values << QString::number(v);
            }
            expanded << values.join(QLatin1Char('$'));
        }
        if (!valid) {
            mdl_Log::Error(QStringLiteral("CheckProfFormat - Error in format."));
            return -1;
        }
        entry.expanded = expanded.join(QLatin1Char('#'));
        return 0;
    } catch (const CheckFailure& f) {
        mdl_Log::Error(QStringLiteral("CheckProfFormat") + QString::number(f.number) + QStringLiteral(" : ") +
                       QString::fromLatin1(f.description));
        return -1;
    }
}

bool ProfileMatches(const QString& expanded, const QDateTime& when)
{
    // An empty text splits into one field, so an entry without a valid profile is never due.
    const QStringList fields = expanded.split(QLatin1Char('#'));
    if (fields.size() != 4)
        return false;
    const QList<int> now = currentValues(when);
    for (int i = 0; i < 4; ++i) {
        bool match = false;
        for (const QString& value : fields[i].split(QLatin1Char('$'))) {
            if (value.trimmed() == QLatin1String("*")) {
                match = true;
                break;
            }
            // A value too large to read only fails to match; the remaining values of the field are
            // still tried.
            try {
                const auto v = numberOf(value);
                if (v && *v == now[i]) {
                    match = true;
                    break;
                }
            } catch (const CheckFailure&) {
            }
        }
        if (!match)
            return false;
    }
    return true;
}

// An entry without a monitor (-1) is skipped; two due entries of the same monitor give its number
// twice.
QList<int> DueMonitors(const QList<ScheduleEntry>& schedule, const QDateTime& when)
{
    QList<int> due;
    for (const ScheduleEntry& e : schedule)
        if (e.monitor >= 0 && ProfileMatches(e.expanded, when))
            due << e.monitor;
    return due;
}

} // namespace mrv::tebbrin
