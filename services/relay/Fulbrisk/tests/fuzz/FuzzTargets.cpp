// Fuzz entry of the web server's answers to the helper classes: the
// name=value lines and every reading of their values.
#include "Fulbrisk/CHelperBase.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <string_view>

namespace {

int fulbriskReply(const std::uint8_t* data, std::size_t size)
{
    const auto reply =
        mrv::fulbrisk::CHelperBase::ParseReply(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& [name, value] : reply.values) {
        (void)reply.number(name);
        (void)reply.text(name);
        (void)reply.bytes(name);
        (void)reply.real(name);
    }
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(FulbriskReply, fulbriskReply);
