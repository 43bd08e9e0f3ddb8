// mrvtool b64 encode|decode [--offset N]: stdin to stdout through the suite's
// offset base64 codec (offset 0 is standard base64). Encoding writes one line;
// decoding ignores trailing white space and writes the raw bytes.
#include "Command.h"

#include "wyq11.h"

#include <cctype>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace mrv::tool {
namespace {

bool isAlphabet(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

int runB64(Args& args)
{
    bool missing = false;
    const auto offsetText = takeOption(args, "offset", &missing);
    if (missing || args.size() != 1 || (args[0] != "encode" && args[0] != "decode"))
        return usage("b64");
    int offset = 0;
    if (offsetText) {
        std::size_t used = 0;
        try {
            offset = std::stoi(*offsetText, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != offsetText->size() || offset < 0 || offset > 63)
            return fail("--offset takes a number from 0 to 63, got '" + *offsetText + "'");
    }

    std::string input(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    if (input.size() > static_cast<std::size_t>(std::numeric_limits<int32_t>::max() / 4 * 3 - 3))
        return fail("input too large");

    if (args[0] == "encode") {
        std::vector<char> out(4 * ((input.size() + 2) / 3) + 1);
        encode(input.data(), out.data(), offset, static_cast<int32_t>(input.size()));
        std::cout << out.data() << '\n';
        return 0;
    }

    while (!input.empty() && std::isspace(static_cast<unsigned char>(input.back())))
        input.pop_back();
    std::size_t padding = 0;
    while (padding < 2 && padding < input.size() && input[input.size() - 1 - padding] == '=')
        ++padding;
    for (std::size_t i = 0; i + padding < input.size(); ++i)
        if (!isAlphabet(input[i]))
            return fail("not base64: character " + std::to_string(i + 1) + " is outside the alphabet");
    if (input.size() % 4 == 1 || (padding > 0 && input.size() % 4 != 0))
        return fail("not base64: " + std::to_string(input.size()) + " characters cannot end a group");
    std::vector<unsigned char> out(3 * input.size() / 4 + 1);
    decode(input.c_str(), out.data(), offset);
    // The decoded length is known from the text, so bytes of value 0 survive.
    std::cout.write(reinterpret_cast<const char*>(out.data()),
                    static_cast<std::streamsize>(3 * input.size() / 4 - padding));
    return std::cout.good() ? 0 : fail("cannot write to stdout");
}

Registrar b64Cmd({"b64", "b64 encode|decode [--offset N]",
                  "offset base64 from stdin to stdout (offset 0 to 63, 0 is standard base64)", runB64});

} // namespace
} // namespace mrv::tool
