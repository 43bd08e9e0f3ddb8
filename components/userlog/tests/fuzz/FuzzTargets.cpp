// Fuzz entry of the user action log reader: a month file as the viewer and
// the export read it.
#include "mrvuserlog/UserLogFile.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>

namespace {

// A private installation folder, made once per process.
struct Home {
    QString root;
    Home()
    {
        const char* tmp = std::getenv("TMPDIR");
        root = QString::fromLocal8Bit(tmp && *tmp ? tmp : "/tmp") + QStringLiteral("/mrv-fuzz-userlog-%1").arg(::getpid());
        QDir().mkpath(root + QStringLiteral("/log"));
        ::setenv("MORVANE_HOME", root.toLocal8Bit().constData(), 1);
    }
    ~Home() { QDir(root).removeRecursively(); }
};

// Byte 0: the first day read (0 to 31); the rest is the file of June 2026.
int fuzzUserLogMonth(const std::uint8_t* data, std::size_t size)
{
    static const Home home;
    if (size < 1)
        return 0;
    const QDate june(2026, 6, 1);
    QFile file(mrv::userlog::MonthFilePath(june));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    file.close();
    const int fromDay = data[0] % 32;
    QList<mrv::userlog::UserLogEntry> entries;
    mrv::userlog::ReadMonth(file.fileName(), 30, fromDay, 1e9, entries);
    for (const auto& e : entries)
        (void)e.fields();
    mrv::userlog::ReadDayIndex(file.fileName(), 30);
    entries.clear();
    mrv::userlog::ReadRange(mrv::userlog::RangeOf(QDate(2026, 6, std::max(1, fromDay % 31)), QDate(2026, 6, 30)),
                            entries);
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(UserLogMonth, fuzzUserLogMonth);
