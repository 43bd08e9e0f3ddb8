// Fuzz entry of the relay's allow-lists as the settings file holds them
// (clients= and targets=) and of the hosts it takes out of requests.
#include "AddressList.h"
#include "RelayCommon.h"

#include "mrv/fuzz/FuzzEntry.h"

#include <arpa/inet.h>

#include <string>
#include <string_view>

namespace {

int fuzzAllowList(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string error;
    const auto list = mrv::relay::AddressList::parse(text, &error);
    for (const char* probe : {"127.0.0.1", "10.1.2.3", "0.0.0.0", "255.255.255.255"}) {
        in_addr a{};
        ::inet_pton(AF_INET, probe, &a);
        const bool in = list.contains(a);
        if (!error.empty() && in)
            __builtin_trap(); // a list with a bad entry lets nothing in
    }
    mrv::relay::hostOfUrl(text);
    mrv::relay::hostOfHostPort(text);
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(AllowList, fuzzAllowList);
