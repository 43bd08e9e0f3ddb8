// mrvtool key PASSWORD: the 32-bit watermark key derived from a password.
#include "Command.h"

#include "wyq11.h"

#include <cstdio>

namespace mrv::tool {
namespace {

int runKey(Args& args)
{
    if (args.size() != 1)
        return usage("key");
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08X", static_cast<std::uint32_t>(GetKey(args[0].c_str())));
    print("key", hex);
    return 0;
}

Registrar keyCmd({"key", "key PASSWORD", "the watermark key of a password", runKey});

} // namespace
} // namespace mrv::tool
