// mrvtool crc [--poly HEX] (--text T | --file F): the CRC-32 that the suite's
// payload scrambler and recording watermarks compute (MSB first, start 0, no
// final XOR), through wyq11's table functions.
#include "Command.h"

#include "wyq11.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>

namespace mrv::tool {
namespace {

bool parsePolynomial(std::string text, std::uint32_t& poly)
{
    if (text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0)
        text = text.substr(2);
    if (text.empty() || text.size() > 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        return false;
    poly = static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
    return true;
}

int runCrc(Args& args)
{
    bool missing = false;
    const auto polyText = takeOption(args, "poly", &missing);
    const auto text = takeOption(args, "text", &missing);
    const auto file = takeOption(args, "file", &missing);
    if (missing || !args.empty() || text.has_value() == file.has_value())
        return usage("crc");
    std::uint32_t poly = 0x04C11DB7;
    if (polyText && !parsePolynomial(*polyText, poly))
        return fail("--poly takes up to 8 hexadecimal digits, got '" + *polyText + "'");

    std::string data;
    if (text) {
        data = *text;
    } else {
        std::ifstream in(*file, std::ios::binary);
        if (!in)
            return fail("cannot read " + *file + ": " + std::strerror(errno));
        data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (in.bad())
            return fail("cannot read " + *file + ": " + std::strerror(errno));
        if (data.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
            return fail(*file + " is larger than 2 GiB, which one CRC call cannot cover");
    }

    const int32_t table = InitCRCTable(static_cast<int32_t>(poly));
    if (table == 0)
        return fail("no CRC table available");
    const auto crc = static_cast<std::uint32_t>(GetCRC(data.data(), static_cast<int32_t>(data.size()), table));
    CloseCRCTable(table);
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", crc);
    print("crc", hex);
    return 0;
}

Registrar crcCmd({"crc", "crc [--poly HEX] (--text T | --file F)",
                  "CRC-32 of a text or a file (default polynomial 04C11DB7)", runCrc});

} // namespace
} // namespace mrv::tool
