// Fuzz entries of the supervision reply parser: the bytes a supervision
// service (or a corporate server) sends, cut into pieces.
#include "SupReplyParser.h"

#include "mrv/fuzz/FuzzEntry.h"

namespace {

// Byte 0: bit 0 the corporate layout, the rest the piece length (1 to 128);
// the remaining bytes are the stream.
int fuzzSupReply(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const auto layout = (data[0] & 1) ? mrv::supervision::SupFrameLayout::Corporate
                                      : mrv::supervision::SupFrameLayout::Server;
    const std::size_t piece = 1 + (data[0] >> 1);
    mrv::supervision::c_Server server;
    server.ResetReceiveState();
    for (std::size_t at = 1; at < size; at += piece) {
        const std::size_t n = std::min(piece, size - at);
        const auto events = mrv::supervision::ParseSupArrival(
            server, QByteArray(reinterpret_cast<const char*>(data + at), static_cast<qsizetype>(n)), layout,
            QStringLiteral(","));
        for (const auto& e : events)
            (void)e.MsgTm.size();
    }
    return 0;
}

// Byte 0 picks the decimal separator the client reads times with (",", "."
// or the byte itself); the rest is one item text as a frame carries it.
int fuzzSupItem(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const QString separator = data[0] == 0 ? QStringLiteral(",")
                            : data[0] == 1 ? QStringLiteral(".")
                                           : QString(QLatin1Char(static_cast<char>(data[0])));
    mrv::supervision::SupEvent event;
    if (mrv::supervision::DecodeSupItem(
            QByteArray(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1)), separator, event) &&
        event.MsgTm.size() != 14)
        __builtin_trap(); // a decoded item always has its time as yyyymmddhhmmss
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(SupReply, fuzzSupReply);
MRV_FUZZ_REGISTER(SupItem, fuzzSupItem);
