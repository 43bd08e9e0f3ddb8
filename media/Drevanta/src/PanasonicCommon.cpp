#include "mrv/drevanta/PanasonicCommon.h"

#include "mrv/url/Url.h"

#include "mrv/net/MRV_HTTPRequest.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace mrv::drevanta::panasonic {

int Get(net::MRV_TCPClient& connection, const Camera& camera, std::int32_t timeoutMs, const std::string& target,
        net::MRV_HTTPResponse* answer)
{
    if (connection.Connect(camera.host.c_str(), camera.port, timeoutMs, nullptr) != 0)
        return -1;
    net::MRV_HTTPRequest request;
    request.SetCommand("GET");
    request.SetUri(target);
    request.AddHeader("Host", camera.hostHeader.empty() ? mrv::url::hostHeader(camera.host, camera.port) : camera.hostHeader);
    if (!camera.user.empty())
        request.SetAuthorization(camera.user.c_str(), camera.password.c_str());
    if (request.SendRequest(&connection) != 0)
        return -1;
    if (answer && answer->ReceiveResponse(&connection) != 0)
        return -1;
    return 0;
}

std::string RequestUid(net::MRV_TCPClient& connection, const Camera& camera, std::int32_t timeoutMs,
                       const std::string& target, bool acceptNoContent, bool afterEquals)
{
    net::MRV_HTTPResponse answer;
    if (Get(connection, camera, timeoutMs, target, &answer) != 0)
        return {};
    const int status = answer.GetStatus();
    if (status != 200 && !(acceptNoContent && status == 204))
        return {};
    char body[1025] = {};
    const int n = connection.receive(body, 1024);
    if (n < 1)
        return {};
    const char* at = std::strstr(body, "UID");
    if (!at)
        return {};
    int uid = 0;
    if (afterEquals) {
        const char* eq = std::strchr(at, '=');
        if (!eq || std::sscanf(eq + 1, "%i", &uid) != 1)
            return {};
    } else if (std::sscanf(at, "UID=%i", &uid) != 1) {
        return {};
    }
    return std::to_string(uid);
}

} // namespace mrv::drevanta::panasonic
