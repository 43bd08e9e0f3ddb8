#include "CIODevInfo.h"

#include "CCamInfo.h"
#include "RelayCommon.h"

#include "Fulbrisk/CIODevHelper.h"
#include "Fulbrisk/Fulbrisk.h"
#include "mrv/net/RelayRequest.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace mrv::relay {
namespace {

std::int32_t le32(const std::uint8_t* p)
{
    return static_cast<std::int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// JSON string contents: quotes, backslashes and control characters escaped.
std::string jsonEscaped(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", u);
            out += code;
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

CIODevInfo::CIODevInfo() : token_(acquireToken()) {}

CIODevInfo::~CIODevInfo()
{
    releaseToken(token_);
}

std::vector<CIODevInfo::Point> CIODevInfo::ReadPoints(const std::vector<std::uint8_t>& bytes, bool outputs)
{
    const std::size_t size = outputs ? 148 : 140;
    std::vector<Point> points;
    if (bytes.size() % size != 0)
        return points;
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        const std::uint8_t* r = bytes.data() + at;
        Point p;
        std::string name(reinterpret_cast<const char*>(r), strnlen(reinterpret_cast<const char*>(r), 128));
        for (char c : name)
            if (c != 0x01 && c != ' ')
                p.name += c;
        p.device = le32(r + 128);
        p.port = le32(r + 132);
        if (outputs) {
            p.outType = le32(r + 136);
            p.time = le32(r + 140);
        }
        points.push_back(std::move(p));
    }
    return points;
}

int CIODevInfo::Load(int devId)
{
    auto helper = fulbrisk::Create<fulbrisk::CIODevHelper>();
    if (!helper)
        return -1;
    devId_ = devId;
    helper->put_Server(server_);
    helper->put_Port(port_);
    helper->put_SessionId(session_);
    sessionId_ = session_.substr(0, 127);
    if (helper->OpenDevice(static_cast<std::int16_t>(devId)) == -1 || helper->SaveState(state_) == -1)
        return -1;
    url_ = helper->GetUrl();
    if (url_.empty() || url_.size() > 1023)
        return -1;
    user_ = helper->GetUser().substr(0, 127);
    password_ = helper->GetPassword().substr(0, 127);
    proxy_ = helper->GetProxy().substr(0, 255);
    chain_ = RelayChainOf(helper->GetRelayChain());
    if (const auto numbering = helper->GetNumbering(); numbering && numbering->size() == 16) {
        firstDevice_ = le32(numbering->data() + 8);
        firstPort_ = le32(numbering->data() + 12);
    }
    if (const auto inputs = helper->GetInputs())
        inputs_ = ReadPoints(*inputs, false);
    if (const auto outputs = helper->GetOutputs())
        outputs_ = ReadPoints(*outputs, true);
    return 0;
}

std::string CIODevInfo::BuildQuery(const std::string& url, bool stream) const
{
    net::RelayQueryOptions options;
    options.stream = stream;
    options.audioField = false;
    options.plainHttpWrap = true;
    options.forceCodec = false;
    return net::MakeRelayQuery(chain_, {url, user_, password_, 0, proxy_, false}, options).value_or(std::string());
}

std::string CIODevInfo::GetDispatcherQuery() const
{
    return BuildQuery(url_, true);
}

std::string CIODevInfo::GetOutputQuery(int device, int port, int on) const
{
    auto helper = fulbrisk::Create<fulbrisk::CIODevHelper>();
    if (!helper || helper->RestoreState(state_) == -1)
        return {};
    return BuildQuery(helper->GetOutputUrl(device, port, on).substr(0, 255), false);
}

std::string CIODevInfo::StateToJson(std::string_view state) const
{
    std::map<std::string, std::vector<long long>, std::less<>> lists;
    std::size_t pos = 0;
    while (pos < state.size()) {
        const auto end = state.find_first_of("\r\n", pos);
        const std::string_view line = state.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        pos = end == std::string_view::npos ? state.size() : end + 1;
        const auto eq = line.find('=');
        if (eq == std::string_view::npos || line.find('=', eq + 1) != std::string_view::npos)
            continue;
        const std::string_view name = line.substr(0, eq);
        if (name != "INPUTS" && name != "OUTPUTS")
            continue;
        std::vector<long long> values;
        std::string_view rest = line.substr(eq + 1);
        while (true) {
            const auto comma = rest.find(',');
            values.push_back(std::atoll(std::string(rest.substr(0, comma)).c_str()));
            if (comma == std::string_view::npos)
                break;
            rest.remove_prefix(comma + 1);
        }
        lists[std::string(name)] = std::move(values);
    }
    // A record whose device has no value in the state line is left out: its
    // state is not known.
    const auto stateOf = [&](const char* list, const Point& p, int& out) {
        const auto it = lists.find(list);
        const long long i = static_cast<long long>(p.device) - firstDevice_;
        if (it == lists.end() || i < 0 || i >= static_cast<long long>(it->second.size()))
            return false;
        const unsigned shift = static_cast<unsigned>(p.port - firstPort_) & 31u;
        out = (it->second[static_cast<std::size_t>(i)] & (1LL << shift)) != 0 ? 1 : 0;
        return true;
    };
    std::string inputs, outputs;
    char item[1024];
    for (const Point& p : inputs_) {
        int on = 0;
        if (!stateOf("INPUTS", p, on))
            continue;
        std::snprintf(item, sizeof item, "{\"name\":\"%s\",\"device\":%d,\"port\":%d,\"state\":%d}",
                      jsonEscaped(p.name).c_str(), p.device, p.port, on);
        inputs += (inputs.empty() ? "" : ",") + std::string(item);
    }
    for (const Point& p : outputs_) {
        int on = 0;
        if (!stateOf("OUTPUTS", p, on))
            continue;
        std::snprintf(item, sizeof item, "{\"name\":\"%s\",\"device\":%d,\"port\":%d,\"outType\":%d,\"time\":%d,\"state\":%d}",
                      jsonEscaped(p.name).c_str(), p.device, p.port, p.outType, p.time, on);
        outputs += (outputs.empty() ? "" : ",") + std::string(item);
    }
    return "{\"inputs\":[" + inputs + "],\"outputs\":[" + outputs + "]}";
}

} // namespace mrv::relay
