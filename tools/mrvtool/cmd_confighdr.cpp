// mrvtool confighdr --codec 1|3|5 FILE: whether the recording store finds a
// codec configuration header at the front of a frame file (one access unit
// as a camera hands it over) and how long it is.
#include "Command.h"

#include "recording/ConfigHeader.h"

#include <QFile>

namespace mrv::tool {
namespace {

int runConfigHdr(Args& args)
{
    bool missing = false;
    const auto codecText = takeOption(args, "codec", &missing);
    int codec = 0;
    if (missing || !codecText || args.size() != 1)
        return usage("confighdr");
    if (!parseInt(*codecText, 0, 255, codec))
        return fail("--codec takes a codec code (1 MPEG-4, 3 H.264, 5 H.265), got '" + *codecText + "'");
    QFile file(QString::fromStdString(args.front()));
    if (!file.open(QIODevice::ReadOnly))
        return fail("cannot read " + args.front() + ": " + file.errorString().toStdString());
    const QByteArray frame = file.readAll();
    QByteArray header;
    const bool found = mrv::brennix::ExtractConfigHeader(frame, header, codec);
    print("found", found ? 1 : 0);
    print("bytes", found ? header.size() : 0);
    return 0;
}

Registrar reg({"confighdr", "confighdr --codec 1|3|5 FILE",
               "the codec configuration header the recording store cuts out of a frame", runConfigHdr});

} // namespace
} // namespace mrv::tool
