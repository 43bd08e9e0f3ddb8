// mrvtool userlog dump: a month file of the user action log.
#include "Command.h"

#include "database/DateValue.h"
#include "mrvuserlog/UserLogFile.h"

#include <QDate>
#include <QFile>

#include <iostream>

namespace mrv::tool {
namespace {

// An entry's text on one line: its TABs stay (they separate the fields),
// line breaks and other control characters are shown escaped.
std::string oneLine(const QString& text)
{
    QString out;
    for (const QChar c : text) {
        if (c == QLatin1Char('\t') || c.unicode() >= 0x20)
            out += c;
        else
            out += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return out.toStdString();
}

int runUserlog(Args& args)
{
    bool missing = false;
    const auto month = takeOption(args, "month", &missing);
    if (missing || args.size() != 1 || args[0] != "dump")
        return usage("userlog");
    QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
    if (month) {
        first = QDate::fromString(QString::fromStdString(*month) + QStringLiteral("01"), QStringLiteral("yyyyMMdd"));
        if (!first.isValid() || month->size() != 6)
            return fail("--month wants yyyymm, as in 202612");
    }
    const QString path = mrv::userlog::MonthFilePath(first);
    if (!QFile::exists(path))
        return fail("no user log for " + mrv::userlog::MonthFileName(first).toStdString() + " (" +
                    path.toStdString() + ")");
    const int days = first.daysInMonth();
    const auto index = mrv::userlog::ReadDayIndex(path, days);
    if (!index)
        return fail("cannot read the day index of " + path.toStdString());
    print("file", path.toStdString());
    for (int d = 1; d <= days; ++d)
        std::cout << "day=" << d << '\t' << index->at(d - 1) << '\n';
    QList<mrv::userlog::UserLogEntry> entries;
    QString error;
    const bool ok = mrv::userlog::ReadMonth(path, days, 0, 1e9, entries, &error);
    for (const auto& e : entries) {
        const QDateTime when = mrv::brennix::fromDayNumber(e.time);
        std::cout << "entry=" << e.eventId() << '\t'
                  << when.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString() << '\t'
                  << oneLine(e.textUtf8()) << '\n';
    }
    return ok ? 0 : fail(error.toStdString());
}

Registrar userlogCmd({"userlog", "userlog dump [--month yyyymm]",
                      "the day slots and entries of a month of the user action log (the current month by default)",
                      runUserlog});

} // namespace
} // namespace mrv::tool
