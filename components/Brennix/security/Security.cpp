/*
 * Scrambles bytes in blocks of three by replacing every 3-bit piece through a permutation of 0 to
 * 7, and unscrambles with the inverse permutation. tableFor picks the table for the direction, and
 * the byte and text entry points both end in scrambleBytesWith.
 */
#include "security/Security.h"

#include "channel/RemoteChannel.h"

namespace mrv::brennix::Security {
namespace {

using Table = std::array<std::uint8_t, 8>;

// Six permutations of 0..7.
constexpr std::array<Table, 6> kTables{{
    {5, 2, 7, 0, 3, 6, 1, 4},
    {3, 7, 1, 5, 0, 4, 6, 2},
    {6, 0, 4, 2, 7, 1, 5, 3},
    {1, 4, 6, 7, 2, 0, 3, 5},
    {7, 5, 0, 3, 6, 2, 4, 1},
    {2, 6, 3, 1, 4, 7, 0, 5},
}};

Table tableFor(std::uint8_t selector, bool decode)
{
    if (selector == 255)
        selector = 0;
    if (selector >= kTables.size())
        return Table{}; // no table: every half becomes 0
    const Table& t = kTables[selector];
    if (!decode)
        return t;
    // Swaps index and value: where t[0] is 5, inverse[5] becomes 0.
    Table inverse{};
    for (std::uint8_t i = 0; i < 8; ++i)
        inverse[t[i]] = i;
    return inverse;
}

void scrambleBlock(const unsigned char* in, const Table& table, QByteArray& out)
{
    // The 24 bits form four groups of 6, each split into two halves. Group 10 has halves 1 and 2;
    // a table mapping 1 to 4 and 2 to 6 makes it 4 * 8 + 6 = 38.
    const std::uint32_t v = (std::uint32_t(in[0]) << 16) | (std::uint32_t(in[1]) << 8) | in[2];
    std::uint32_t r = 0;
    for (int shift = 18; shift >= 0; shift -= 6) {
        const std::uint32_t group = (v >> shift) & 63u;
        r |= (std::uint32_t(table[group >> 3]) * 8u + table[group & 7u]) << shift;
    }
    out.append(static_cast<char>((r >> 16) & 0xFF));
    out.append(static_cast<char>((r >> 8) & 0xFF));
    out.append(static_cast<char>(r & 0xFF));
}

QByteArray padded(QByteArray bytes)
{
    // The padding is not taken off again: 4 bytes give 6, in either direction.
    while (bytes.size() % 3 != 0)
        bytes.append('\0');
    return bytes;
}

} // namespace

QByteArray scrambleBytesWith(const QByteArray& input, const std::array<std::uint8_t, 8>& table)
{
    const QByteArray in = padded(input);
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); i += 3)
        scrambleBlock(reinterpret_cast<const unsigned char*>(in.constData() + i), table, out);
    return out;
}

QByteArray scrambleBytes(const QByteArray& input, bool decode, std::uint8_t selector)
{
    return scrambleBytesWith(input, tableFor(selector, decode));
}

QString ScrambleText(const QString& input, QString& output, int direction, std::uint8_t selector)
{
    const Table table = tableFor(selector, direction != 0);
    for (qsizetype i = 0; i < input.size(); i += 3) {
        bool lossless = true;
        const QByteArray block = toAnsi(input.mid(i, 3), &lossless);
        // Each character must give exactly one byte, or the blocks would no longer line up.
        if (!lossless || block.size() != std::min<qsizetype>(3, input.size() - i))
            return QStringLiteral("-1");
        output += fromAnsi(scrambleBytesWith(block, table));
    }
    return QStringLiteral("0");
}

} // namespace mrv::brennix::Security
