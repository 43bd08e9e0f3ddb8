// Fuzz entries of the network messages: session descriptions, HTTP and RTSP
// answer headers with their authentication challenges, and the relay's
// request and answer forms.
#include "ScriptClient.h"

#include "mrv/fuzz/FuzzEntry.h"
#include "mrv/net/MRV_HTTPRequest.h"
#include "mrv/net/MRV_HTTPResponse.h"
#include "mrv/net/RelayRequest.h"
#include "mrv/net/SDP.h"

#include <string>
#include <string_view>

namespace {

using namespace mrv::net;

// The whole input is a session description.
int fuzzSdp(const std::uint8_t* data, std::size_t size)
{
    SDP sdp;
    const std::string text(reinterpret_cast<const char*>(data), size);
    sdp.LoadSDP(text.data(), static_cast<std::int32_t>(text.size()));
    return 0;
}

// Byte 0: the largest piece one receive hands over; then what an HTTP or
// RTSP peer answers, read answer by answer as the clients do, with the
// headers they look at and the challenge they answer.
int fuzzHttpAnswer(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ScriptClient client(data + 1, size - 1, data[0]);
    for (int answers = 0; answers < 8; ++answers) {
        MRV_HTTPResponse response;
        if (response.ReceiveResponse(&client) != 0)
            break;
        response.GetStatus();
        for (const char* name : {"Session", "Transport", "Content-Base", "Content-Type", "Public", "Location"})
            response.GetResponseHeader(name);
        const std::string challenge = response.GetResponseHeader("WWW-Authenticate");
        MRV_HTTPRequest request;
        request.SetAuthorizationType(challenge.c_str());
        request.SetAuthorization("user", "pass");
        int left = response.GetResponseHeaderInt("Content-Length");
        char body[1024];
        while (left > 0) {
            const int n = response.ReceiveData(body, left < 1024 ? left : 1024);
            if (n < 1)
                break;
            left -= n;
        }
    }
    return 0;
}

// Byte 0 picks the form, the rest is its text: a relay's media request
// target (as a client's target and as the relay reads a whole head), a camera query target, or a relay's answer to a camera query.
int fuzzRelayRequest(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    switch (data[0] % 3) {
    case 0:
        ParseDispatcherRequest(text);
        ParseRelayStreamRequest(text);
        break;
    case 1: ParseCamQueryTarget(text); break;
    default: ParseCamQueryAnswer(text); break;
    }
    return 0;
}

} // namespace

MRV_FUZZ_REGISTER(Sdp, fuzzSdp);
MRV_FUZZ_REGISTER(HttpAnswer, fuzzHttpAnswer);
MRV_FUZZ_REGISTER(RelayRequest, fuzzRelayRequest);
