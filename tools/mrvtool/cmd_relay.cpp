// mrvtool relay query --url URL [--user U] [--password -] [--make N]
// [--proxy HOST:PORT] [--audio 0|1]: the request target a relay is sent for
// a camera's live stream, as its web endpoints build it ("-" reads the
// password from a line of standard input).
#include "Command.h"

#include "mrv/net/RelayRequest.h"

#include <iostream>
#include <string>

namespace mrv::tool {
namespace {

int runRelay(Args& args)
{
    bool missing = false;
    const auto url = takeOption(args, "url", &missing);
    const auto user = takeOption(args, "user", &missing);
    const auto password = takeOption(args, "password", &missing);
    const auto make = takeOption(args, "make", &missing);
    const auto proxy = takeOption(args, "proxy", &missing);
    const auto audio = takeOption(args, "audio", &missing);
    if (missing || args.size() != 1 || args[0] != "query" || !url)
        return usage("relay");
    int makeNumber = 0;
    if (make) {
        std::size_t used = 0;
        try {
            makeNumber = std::stoi(*make, &used);
        } catch (const std::exception&) {
            used = 0;
        }
        if (used == 0 || used != make->size())
            return fail("--make takes a whole number, got '" + *make + "'");
    }
    if (audio && *audio != "0" && *audio != "1")
        return fail("--audio takes 0 or 1");
    const mrv::net::RelayQueryCamera camera{*url, user.value_or(""), password.value_or(""), makeNumber,
                                            proxy.value_or(""), audio && *audio == "1"};
    // The first name of a chain is the relay that runs the query itself.
    const auto query = mrv::net::MakeRelayQuery("relay", camera, {});
    if (!query)
        return fail("the request does not fit a relay query (1023 characters)");
    std::cout << "target=/dispatcher.cgi?" << *query << '\n';
    return 0;
}

Registrar relayCmd({"relay", "relay query --url URL [--user U] [--password -] [--make N] [--proxy HOST:PORT] [--audio 0|1]",
                    "the stream relay request target for a camera", runRelay});

} // namespace
} // namespace mrv::tool
