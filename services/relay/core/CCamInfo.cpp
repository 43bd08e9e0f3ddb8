#include "CCamInfo.h"

#include "RelayCommon.h"

#include "Fulbrisk/CLiveHelper.h"
#include "Fulbrisk/Fulbrisk.h"
#include "mrv/net/RelayRequest.h"

namespace mrv::relay {

std::string RelayChainOf(const std::string& text)
{
    std::string chain;
    std::size_t start = 0;
    for (int n = 0; n < 4 && start <= text.size(); ++n) {
        const auto bar = text.find('|', start);
        const std::string name = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        if (name.empty() || name.size() > 255)
            break;
        chain += (chain.empty() ? "" : "|") + name;
        if (bar == std::string::npos)
            break;
        start = bar + 1;
    }
    return chain;
}

CCamInfo::CCamInfo() : token_(acquireToken())
{
    debugLine("CamInfo Constructor");
}

CCamInfo::~CCamInfo()
{
    releaseToken(token_);
    debugLine("CamInfo Destructor");
}

int CCamInfo::Load(int camId, int profileId)
{
    camId_ = camId;
    auto helper = fulbrisk::Create<fulbrisk::CLiveHelper>();
    if (!helper)
        return -1;
    helper->put_Server(server_);
    helper->put_Port(port_);
    helper->put_SessionId(session_);
    sessionId_ = session_.substr(0, 127);
    const int opened = profileId == -1 ? helper->OpenCamera(static_cast<std::int16_t>(camId))
                                       : helper->OpenCameraProfile(static_cast<std::int16_t>(camId), profileId);
    if (opened == -1 || helper->SaveState(state_) == -1)
        return -1;
    const std::string url = helper->GetStreamUrl();
    const auto sep = url.find("://");
    const auto path = sep == std::string::npos ? std::string::npos : url.find('/', sep + 3);
    if (url.empty() || path == std::string::npos || url.size() > 1023)
        return -1;
    streamUrl_ = url;
    pathStart_ = path;
    ptz_ = helper->GetPtz();
    dewarp_ = helper->GetDewarpFactor();
    mask_ = helper->GetMask().substr(0, 63);
    ptzUrl_ = helper->GetPtzUrl().substr(0, 1023);
    user_ = helper->GetUser().substr(0, 127);
    password_ = helper->GetPassword().substr(0, 127);
    make_ = helper->GetMake();
    queryMake_ = helper->GetQueryMake();
    resConv_ = helper->GetResConv().substr(0, 255);
    audio_ = helper->GetAudio();
    timeOffset_ = helper->GetTimeOffset();
    proxy_ = helper->GetProxy().substr(0, 255);
    chain_ = RelayChainOf(helper->GetRelayChain());
    return 0;
}

std::string CCamInfo::BuildRelayQuery(const std::string& url, bool stream) const
{
    net::RelayQueryOptions options;
    options.stream = stream;
    const auto query
        = net::MakeRelayQuery(chain_, {url, user_, password_, stream ? make_ : queryMake_, proxy_, audio_ == 1}, options);
    return query.value_or(std::string());
}

std::string CCamInfo::GetZoomQuery(int zoom) const
{
    auto helper = fulbrisk::Create<fulbrisk::CLiveHelper>();
    if (!helper || helper->RestoreState(state_) == -1)
        return {};
    return BuildRelayQuery(helper->GetZoomUrl(zoom).substr(0, 255), false);
}

std::string CCamInfo::GetMoveQuery(int x, int y) const
{
    auto helper = fulbrisk::Create<fulbrisk::CLiveHelper>();
    if (!helper || helper->RestoreState(state_) == -1)
        return {};
    return BuildRelayQuery(helper->GetMoveUrl(x, y).substr(0, 255), false);
}

} // namespace mrv::relay
