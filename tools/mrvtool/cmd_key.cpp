// mrvtool key -: the 32-bit watermark key derived from a password, read from
// a line of standard input (never an argument every user reads in the
// process list).
#include "Command.h"

#include "wyq11.h"

#include <cstdio>
#include <iostream>
#include <string>

namespace mrv::tool {
namespace {

int runKey(Args& args)
{
    if (args.size() != 1 || args[0] != "-")
        return usage("key");
    std::string password;
    if (!std::getline(std::cin, password))
        return fail("no password on standard input");
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<std::uint32_t>(GetKey(password.c_str())));
    print("key", hex);
    return 0;
}

Registrar keyCmd({"key", "key -", "the watermark key of a password (on standard input)", runKey});

} // namespace
} // namespace mrv::tool
