// Fuzz entry of the remote command channel's requests: the 24-byte request
// header and the payload of every command that reads files or the database
// without changing anything on disk outside the service's own folder.
#include "Commands.h"
#include "ServiceContext.h"

#include "channel/modCodec.h"
#include "mrv/jpeg/mIntelJPEGLibrary.h"
#include "database/SharedDatabase.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QtEndian>

#include <array>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <unistd.h>

namespace {

using namespace mrv::lindqvar;
using namespace mrv::jpeg;

// A private installation folder with a shared database and one file the
// file commands find open, made once per process.
struct Service {
    QString root;
    QString dataFile;
    ServiceContext context;
    // The connection the clients' statements run on, as a worker has it.
    mrv::brennix::SqlConnection statements;

    Service()
    {
        const char* tmp = std::getenv("TMPDIR");
        root = QString::fromLocal8Bit(tmp && *tmp ? tmp : "/tmp") + QStringLiteral("/mrv-fuzz-lindqvar-%1").arg(::getpid());
        QDir().mkpath(root + QStringLiteral("/registry"));
        ::setenv("MORVANE_HOME", root.toLocal8Bit().constData(), 1);
        const QString db = root + QStringLiteral("/vureda.ddd");
        mrv::brennix::SharedDatabase::create(db, nullptr);
        context.openDatabase(db);
        context.SetPrm(QStringLiteral("PUB"), QStringLiteral("Secret1"));
        if (statements.open(db))
            statements.restrictToRemoteStatements({});
        dataFile = root + QStringLiteral("/data.txt");
        QFile f(dataFile);
        if (f.open(QIODevice::WriteOnly))
            f.write("first line\r\nsecond line\r\n" + QByteArray(300, 'x'));
    }
    ~Service() { QDir(root).removeRecursively(); }
};

Service& service()
{
    static Service s;
    return s;
}

// Commands that leave the disk as it is: queries (0; the database is the
// service's own), the file commands on an open file (3 to 9), existence
// (16), folder listing (17) and the drive list (18).
bool fuzzed(std::int32_t code)
{
    return code == 0 || (code >= 3 && code <= 9) || code == 16 || code == 17 || code == 18;
}

// A request as it arrives: password field (16 bytes), command (int32),
// payload length (int32) and the payload, as scrambled as clients send it.
int fuzzChannelRequest(const std::uint8_t* data, std::size_t size)
{
    if (size < 24)
        return 0;
    Service& s = service();
    std::array<std::uint8_t, 16> field{};
    std::memcpy(field.data(), data, 16);
    s.context.checkChannelPassword(field);
    Request request;
    request.code = qFromLittleEndian<qint32>(data + 16);
    const std::int32_t length = qFromLittleEndian<qint32>(data + 20);
    if (length <= 0 || !fuzzed(request.code))
        return 0;
    request.payload = QByteArray(reinterpret_cast<const char*>(data + 24),
                                 std::min<qsizetype>(length, static_cast<qsizetype>(size - 24)));
    request.peerAddress = QStringLiteral("127.0.0.1");
    request.connection = 1;
    // The file the connection holds open, in slot order the first.
    if (const CommandEntry* open = findCommand(2)) {
        Request o;
        o.code = 2;
        o.payload = mrv::brennix::modCodec::Encode(s.dataFile.toLocal8Bit() + QByteArray("\0\1", 2) + QByteArray(4, '\0'));
        o.connection = 1;
        Reply r;
        open->handler(s.context, o, r);
    }
    if (const CommandEntry* entry = findCommand(request.code)) {
        Reply reply;
        SqlSession session{&s.statements, {}};
        try {
            if (entry->sql)
                entry->sql(session, request, reply);
            else
                entry->handler(s.context, request, reply);
        } catch (...) {
        }
    }
    s.context.files().closeOwnedBy(1);
    return 0;
}

// A picture as a client or a recording hands it to the re-encoding
// commands: its size, its decoding at an eighth and its re-compression.
int fuzzJpegHeader(const std::uint8_t* data, std::size_t size)
{
    if (size > (1 << 20))
        return 0;
    const auto length = static_cast<std::int32_t>(size);
    std::int32_t w = 0, h = 0;
    if (!GetJPEGSize(w, h, data, length))
        return 0;
    std::int32_t sw = 0, sh = 0;
    if (ScaledJPEGSize(w, h, 8, sw, sh) && static_cast<long long>(sw) * sh <= 65536) {
        std::vector<std::uint8_t> picture(static_cast<std::size_t>(sw) * static_cast<std::size_t>(sh) * 3 + 1);
        DecodeJPEGToBuffer(data, length, picture.data(), static_cast<std::int32_t>(picture.size()), 8);
        std::vector<std::uint8_t> out(data, data + size);
        std::int32_t outLength = length;
        ReCompressJPEG(out.data(), length, out.data(), outLength, 8, 30);
    }
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(ChannelRequest, fuzzChannelRequest);
MRV_FUZZ_REGISTER(JpegHeader, fuzzJpegHeader);
