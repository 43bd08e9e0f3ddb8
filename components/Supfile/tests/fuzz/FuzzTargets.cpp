// Fuzz entry of the supervision record files: a day's index and item files
// as the log viewer and the supervision service read them.
#include "C_Supfile.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <tuple>
#include <unistd.h>

namespace {

// A private installation folder, made once per process.
struct SupHome {
    QString root;
    SupHome()
    {
        const char* tmp = std::getenv("TMPDIR");
        root = QString::fromLocal8Bit(tmp && *tmp ? tmp : "/tmp") + QStringLiteral("/mrv-fuzz-sup-%1").arg(::getpid());
        QDir().mkpath(root + QStringLiteral("/log"));
        ::setenv("MORVANE_HOME", root.toLocal8Bit().constData(), 1);
    }
    ~SupHome() { QDir(root).removeRecursively(); }
};

// Byte 0: the index file's length in 8-byte halves of entries; then the
// index file, then the item file.
int fuzzSupDay(const std::uint8_t* data, std::size_t size)
{
    static const SupHome home;
    if (size < 1)
        return 0;
    const std::size_t indexLen = std::min<std::size_t>(std::size_t(data[0]) * 8, size - 1);
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    for (const auto& [name, from, len] : {std::tuple{"20260601.sph", std::size_t(0), indexLen},
                                          std::tuple{"20260601.sup", indexLen, size - 1 - indexLen}}) {
        QFile f(home.root + QStringLiteral("/log/") + QString::fromLatin1(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(bytes + from, static_cast<qsizetype>(len));
    }
    mrv::supervision::C_Supfile day;
    if (day.InitFileToLog(QStringLiteral("20260601")) == 0) {
        if (!day.FileEOF() && day.ReadFileToLog() == 0)
            for (qint32 i = 0; i <= day.LogReturnItmSz(); ++i)
                (void)day.ReturnLogItm(i).size();
        day.UnLockFile();
    }
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(SupDay, fuzzSupDay);
