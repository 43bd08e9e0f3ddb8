// Fuzz entry of a recording's descriptor (".dsc") as a disk or an import
// hands it over: the header and the section entries, whose count comes from
// the file itself.
#include "mrvrecovery/CRecDSC.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <QDir>
#include <QFile>

#include <cstdlib>
#include <unistd.h>

namespace {

// The scratch folder of the inputs, made once per process and removed at
// its end.
struct Scratch {
    QString dir;
    Scratch()
    {
        const char* tmp = std::getenv("TMPDIR");
        dir = QString::fromLocal8Bit(tmp && *tmp ? tmp : "/tmp") + QStringLiteral("/mrv-fuzz-recovery-%1").arg(::getpid());
        QDir().mkpath(dir);
    }
    ~Scratch() { QDir(dir).removeRecursively(); }
};

const QString& folder()
{
    static const Scratch s;
    return s.dir;
}

int fuzzRecordingDescriptor(const std::uint8_t* data, std::size_t size)
{
    const QString base = folder() + QStringLiteral("/rec");
    {
        QFile f(base + QStringLiteral(".dsc"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    mrv::recovery::CRecDSC dsc;
    dsc.setFileName(base);
    dsc.setLog([](const QString&) {});
    dsc.ReadDSCFile();
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(RecordingDescriptor, fuzzRecordingDescriptor);
