#include "mrv/netzemb/DispatcherTarget.h"

#include "mrv/net/Base64.h"

namespace mrv::netzemb {

std::optional<std::string> DispatcherTarget(const std::string& url, const std::string& dispatcher,
                                            const std::string& user, const std::string& password,
                                            const std::string& proxy)
{
    constexpr std::size_t kLimit = 1023;
    std::string list = dispatcher;
    std::string target = url;
    bool first = true;
    while (true) {
        const std::size_t bar = list.rfind('|');
        const std::string hop = bar == std::string::npos ? list : list.substr(bar + 1);
        const std::string text = target + '\n' + (first ? user : std::string()) + '\n'
                                 + (first ? password : std::string()) + "\n0\n" + proxy;
        const std::string encoded = net::MRV_Base64Encode(text);
        if (text.size() > kLimit || encoded.size() > kLimit)
            return std::nullopt;
        target = "http://" + hop + "/dispatcher.cgi?" + encoded;
        first = false;
        if (bar == std::string::npos)
            return target;
        list.erase(bar);
    }
}

} // namespace mrv::netzemb
