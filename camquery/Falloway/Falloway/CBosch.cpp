#include "Falloway/CBosch.h"

#include "Falloway/SerialPtz.h"
#include "Falloway/UrlParts.h"
#include "mrv/ptz/SerialFrames.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>

namespace mrv::falloway {
namespace {

constexpr int kConnectTimeoutMs = 30000;
constexpr int32_t kFailed = 1;

struct Entry {
    const char* name;
    int32_t (CBosch::*run)(std::string_view);
};

int number(std::string_view q, const char* name)
{
    return numberParam(q, name, 0);
}

// The codec word of a decoder source.
uint16_t codecWord(const std::string& codec)
{
    if (codec.starts_with("mpeg4") || codec.starts_with("h263"))
        return 0x0300;
    if (codec.starts_with("h264"))
        return 0x0102;
    if (codec.starts_with("mjpeg"))
        return 0x0104;
    return 0x0100;
}

// A dotted address, else the first IPv4 address of the name, else all ones;
// in network byte order.
uint32_t sourceAddress(const std::string& text)
{
    in_addr a{};
    if (::inet_pton(AF_INET, text.c_str(), &a) == 1)
        return a.s_addr;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* list = nullptr;
    uint32_t out = 0xFFFFFFFFu;
    if (!text.empty() && ::getaddrinfo(text.c_str(), nullptr, &hints, &list) == 0 && list) {
        out = reinterpret_cast<sockaddr_in*>(list->ai_addr)->sin_addr.s_addr;
        ::freeaddrinfo(list);
    }
    return out;
}

} // namespace

CBosch::~CBosch()
{
    m_client.Disconnect();
}

void CBosch::abort()
{
    m_aborted = true;
    m_client.Disconnect();
}

void CBosch::rearm()
{
    m_aborted = false;
}

std::string CBosch::modelName(std::string_view reply)
{
    static const std::map<int, const char*> models = {
        {1, "BOSCH VIPX1 Video Server"}, {2, "BOSCH VIPX2 Video Server"}, {5, "BOSCH VideoJet X10"},
        {9, "BOSCH VideoJet X10"}, {6, "BOSCH VideoJet X20"}, {10, "BOSCH VideoJet X20"},
        {7, "BOSCH VideoJet X40"}, {8, "BOSCH VideoJet X40"}, {13, "BOSCH Dinion Network Camera"},
        {14, "BOSCH Gen4 Auto Dome"}, {21, "BOSCH VIP X1600 XF"}, {35, "BOSCH Auto Dome Easy II"},
        {39, "BOSCH VideoJet X40 XF-E"}, {41, "BOSCH Auto Dome 700"}, {42, "BOSCH NDC-455 Series Network Camera"},
        {44, "BOSCH NBC-455 Series Network Camera"}, {46, "BOSCH VG4 Auto Dome"},
        {48, "BOSCH NDC-255 Series Network Camera"}, {56, "BOSCH NDN-265 Series Network Camera"},
        {69, "BOSCH VG5 Auto Dome HD IVA"}, {82, "BOSCH Auto Dome 7000"}, {85, "BOSCH VIP X16 XF-E"},
        {86, "BOSCH Dinion HD"}, {109, "BOSCH Dinion 5000 HD"}, {150, "BOSCH Flexidome IP 4000"},
        {4098, "VCS VideoJet 8000 Encoder"}, {4099, "VCS VIP 10 Encoder"}, {4100, "VCS VIP 1000 Encoder"},
        {4102, "VCS VideoJet 400 Encoder"}, {4103, "VCS VIP 100 Encoder"}, {4104, "VCS VideoJet ES Encoder"},
        {4105, "VCS VideoJet 1000 Encoder"}, {4106, "VCS VideoJet 100 Encoder"}, {4107, "VCS VideoJet 10 Encoder"},
        {4108, "VCS VideoJet 8008 Encoder"}, {4109, "VCS VideoJet 8004 Encoder"},
    };
    auto twoHex = [&](size_t at, int& out) {
        if (reply.size() < at + 2 || !std::isxdigit(static_cast<unsigned char>(reply[at]))
            || !std::isxdigit(static_cast<unsigned char>(reply[at + 1])))
            return false;
        out = static_cast<int>(std::strtol(std::string(reply.substr(at, 2)).c_str(), nullptr, 16));
        return true;
    };
    int code = -1;
    int b = 0;
    if (!reply.empty() && reply[0] == 'F') {
        if (!twoHex(4, code))
            code = -1;
    } else if (twoHex(0, b) && (b & 0x0F) != 1) {
        code = 4096 + (b >> 4);
    }
    const auto it = models.find(code);
    return it == models.end() ? "UNKNOWN" : it->second;
}

int32_t CBosch::request(const std::string& url, int32_t method, const char*, size_t)
{
    static const Entry commands[] = {
        {"/getmodel", &CBosch::getModel},           {"/getmac", &CBosch::getMac},
        {"/getsnapshot", &CBosch::getSnapshot},     {"/setoutput", &CBosch::setOutput},
        {"/getoutput", &CBosch::getOutput},         {"/getinput", &CBosch::getInput},
        {"/getmdalarm", &CBosch::getMdAlarm},       {"/getdate", &CBosch::getDate},
        {"/setdate", &CBosch::setDate},             {"/movedir", &CBosch::moveDir},
        {"/continuousptz", &CBosch::continuousPtz}, {"/gotopreset", &CBosch::gotoPreset},
        {"/setpreset", &CBosch::setPreset},         {"/ptzcommand", &CBosch::ptzCommand},
        {"/getidistance", &CBosch::getIDistance},   {"/setidistance", &CBosch::setIDistance},
        {"/setdecsource", &CBosch::setDecSource},   {"/getvideostatus", &CBosch::getVideoStatus},
    };
    m_info = 0;
    if (method != HTTP_GET)
        return kFailed;
    UrlParts parts;
    if (!splitUrl(url, parts))
        return wininet::kInvalidUrl;
    m_client.Disconnect();
    if (m_aborted || m_client.Connect(parts.host.c_str(), parts.port, parts.user.empty() ? nullptr : parts.user.c_str(),
                                      parts.password.empty() ? nullptr : parts.password.c_str(), kConnectTimeoutMs)
            != 0) {
        m_client.Disconnect();
        return kFailed;
    }
    int32_t result = kFailed;
    for (const Entry& e : commands) {
        if (parts.path.starts_with(e.name)) {
            try {
                result = (this->*e.run)(parts.path);
            } catch (const NumberOutOfRange&) {
                result = kFailed;
            }
            break;
        }
    }
    m_client.Disconnect();
    return result;
}

int32_t CBosch::rcp(uint16_t tag, uint8_t type, bool read, uint16_t num, const std::vector<uint8_t>& payload)
{
    if (m_aborted)
        return kFailed;
    const int sent = m_client.SendRCPRequest(tag, type, payload.empty() ? nullptr : payload.data(),
                                             static_cast<int>(payload.size()), false, read, num, 0, 0);
    if (sent <= 0)
        return kFailed;
    rcpplus::RCPPHEADER header;
    m_client.GetLastResponseRCPHdr(&header);
    std::string bytes(header.payloadlength, '\0');
    m_client.GetLastResponsePayload(bytes.data(), header.payloadlength);
    setAnswer(std::move(bytes));
    return (header.action & 0x7F) == rcpplus::RCP_ACTION_REPLY ? 0 : kFailed;
}

std::vector<uint8_t> CBosch::lastPayload() const
{
    return withAnswer([](std::string_view a) { return std::vector<uint8_t>(a.begin(), a.end()); });
}

int32_t CBosch::getModel(std::string_view)
{
    const int32_t r = rcp(0x002E, rcpplus::RCP_P_STRING, true, 1);
    if (r != 0)
        return r;
    setAnswer(modelName(answer()));
    return 0;
}

int32_t CBosch::getMac(std::string_view)
{
    return rcp(0x00BC, rcpplus::RCP_P_OCTET, true, 1);
}

int32_t CBosch::getSnapshot(std::string_view q)
{
    return rcp(0x099E, rcpplus::RCP_P_OCTET, true, static_cast<uint16_t>(number(q, "camera")), {0x01});
}

int32_t CBosch::setOutput(std::string_view q)
{
    return rcp(0x01C1, rcpplus::RCP_T_FLAG, false, static_cast<uint16_t>(number(q, "output")),
               {static_cast<uint8_t>(number(q, "state"))});
}

int32_t CBosch::getOutput(std::string_view q)
{
    return rcp(0x01C1, rcpplus::RCP_T_FLAG, true, static_cast<uint16_t>(number(q, "output")));
}

int32_t CBosch::getInput(std::string_view q)
{
    return rcp(0x01C0, rcpplus::RCP_T_FLAG, true, static_cast<uint16_t>(number(q, "input")));
}

int32_t CBosch::getMdAlarm(std::string_view q)
{
    return rcp(0x01C3, rcpplus::RCP_T_FLAG, true, static_cast<uint16_t>(number(q, "camera")));
}

int32_t CBosch::getVideoStatus(std::string_view q)
{
    return rcp(0x01C2, rcpplus::RCP_T_FLAG, true, static_cast<uint16_t>(number(q, "camera")));
}

namespace {
// The clock's tags: year (a word), month, day, hour, minute, second (octets).
constexpr uint16_t kDateTags[6] = {0x002A, 0x0029, 0x0028, 0x002D, 0x002C, 0x002B};
} // namespace

int32_t CBosch::getDate(std::string_view)
{
    int values[6] = {};
    for (int i = 0; i < 6; ++i) {
        if (rcp(kDateTags[i], i == 0 ? rcpplus::RCP_T_WORD : rcpplus::RCP_T_OCTET, true, 1) != 0)
            return kFailed;
        const std::vector<uint8_t> p = lastPayload();
        if (p.size() < (i == 0 ? 2u : 1u))
            return kFailed;
        values[i] = i == 0 ? (p[0] << 8 | p[1]) : p[0];
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d", values[0], values[1], values[2], values[3], values[4],
                  values[5]);
    setAnswer(text);
    return 0;
}

int32_t CBosch::setDate(std::string_view q)
{
    const std::string date = queryParam(q, "date");
    if (date.size() != 14 || date.find_first_not_of("0123456789") != std::string::npos)
        return kFailed;
    const int fields[6] = {std::stoi(date.substr(0, 4)), std::stoi(date.substr(4, 2)), std::stoi(date.substr(6, 2)),
                           std::stoi(date.substr(8, 2)), std::stoi(date.substr(10, 2)), std::stoi(date.substr(12, 2))};
    for (int i = 0; i < 6; ++i) {
        const std::vector<uint8_t> payload = i == 0
            ? std::vector<uint8_t>{static_cast<uint8_t>(fields[0] >> 8), static_cast<uint8_t>(fields[0] & 0xFF)}
            : std::vector<uint8_t>{static_cast<uint8_t>(fields[i])};
        if (rcp(kDateTags[i], i == 0 ? rcpplus::RCP_T_WORD : rcpplus::RCP_T_OCTET, false, 1, payload) != 0)
            return kFailed;
    }
    return 0;
}

int32_t CBosch::protocol()
{
    if (m_protocol < 0) {
        m_protocol = ptz::kShortFraming;
        if (rcp(0x01F1, rcpplus::RCP_T_OCTET, true, 1) == 0) {
            const std::vector<uint8_t> p = lastPayload();
            if (!p.empty() && p[0] != 0xFF)
                m_protocol = p[0];
        }
    }
    return m_protocol;
}

int32_t CBosch::toDome(const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> payload(4, 0);
    payload.insert(payload.end(), bytes.begin(), bytes.end());
    return rcp(0xFFDD, rcpplus::RCP_P_OCTET, false, 1, payload);
}

int32_t CBosch::serialPtz(int command, std::string_view q)
{
    SerialPtz ptz;
    if (!readSerialPtz(static_cast<SerialPtzCommand>(command), q, ptz))
        return kFailed;
    if (!ptz.send)
        return 0;
    const ptz::Frame frame = ptz::frameFor(protocol(), ptz.op, ptz.first, ptz.second, ptz.camera);
    if (frame.empty())
        return kFailed;
    return toDome(frame);
}

int32_t CBosch::moveDir(std::string_view q)
{
    return serialPtz(static_cast<int>(SerialPtzCommand::MoveDir), q);
}

int32_t CBosch::continuousPtz(std::string_view q)
{
    return serialPtz(static_cast<int>(SerialPtzCommand::ContinuousPtz), q);
}

int32_t CBosch::gotoPreset(std::string_view q)
{
    return serialPtz(static_cast<int>(SerialPtzCommand::GotoPreset), q);
}

int32_t CBosch::setPreset(std::string_view q)
{
    return serialPtz(static_cast<int>(SerialPtzCommand::SetPreset), q);
}

int32_t CBosch::ptzCommand(std::string_view q)
{
    SerialPtz ptz;
    if (!readSerialPtz(SerialPtzCommand::PtzCommand, q, ptz))
        return kFailed;
    return toDome(ptz.bytes);
}

int32_t CBosch::getIDistance(std::string_view q)
{
    const int coder = number(q, "coder");
    if (rcp(0x0600, rcpplus::RCP_T_DWORD, true, static_cast<uint16_t>(coder == 0 ? 1 : coder)) != 0)
        return kFailed;
    const std::vector<uint8_t> p = lastPayload();
    if (p.size() < 4)
        return kFailed;
    return rcp(0x0604, rcpplus::RCP_T_DWORD, true, p[3]);
}

int32_t CBosch::setIDistance(std::string_view q)
{
    const int coder = number(q, "coder");
    const int value = number(q, "value");
    if (rcp(0x0600, rcpplus::RCP_T_DWORD, true, static_cast<uint16_t>(coder == 0 ? 1 : coder)) != 0)
        return kFailed;
    const std::vector<uint8_t> p = lastPayload();
    if (p.size() < 4)
        return kFailed;
    return rcp(0x0604, rcpplus::RCP_T_DWORD, false, p[3], {0, 0, 0, static_cast<uint8_t>(value)});
}

int32_t CBosch::setDecSource(std::string_view q)
{
    const int sourceCoder = number(q, "sourcecoder");
    const int sourceLine = number(q, "sourceline");
    const int decoderCoder = number(q, "decodercoder");
    const int decoderLine = number(q, "decoderline");
    const uint16_t codec = codecWord(queryParam(q, "sourcecodec"));
    const uint32_t source = sourceAddress(queryParam(q, "sourceip"));
    const auto line = static_cast<uint16_t>(decoderLine);

    if (rcp(0x09A2, rcpplus::RCP_P_OCTET, true, line) != 0)
        return kFailed;
    const std::vector<uint8_t> mode = lastPayload();
    if (mode.size() > 1 && mode[1] == 1 && decoderCoder != 0) {
        if (rcp(0x09A2, rcpplus::RCP_P_OCTET, false, line, {0x00, 0x02, 0x01, 0x02, 0x03, 0x04}) != 0)
            return kFailed;
    } else if (mode.size() > 1 && mode[1] == 2 && decoderCoder == 0) {
        if (rcp(0x09A2, rcpplus::RCP_P_OCTET, false, line, {0x00, 0x01, 0x01}) != 0)
            return kFailed;
    }
    std::vector<uint8_t> block(16, 0);
    std::memcpy(block.data(), &source, 4); // already in network byte order
    block[6] = static_cast<uint8_t>(codec & 0xFF);
    block[7] = static_cast<uint8_t>(codec >> 8);
    block[8] = static_cast<uint8_t>(decoderCoder);
    block[9] = static_cast<uint8_t>(decoderLine);
    block[12] = static_cast<uint8_t>(sourceCoder);
    block[13] = static_cast<uint8_t>(sourceLine);
    block[15] = 1;
    return rcp(0xFFCC, rcpplus::RCP_P_OCTET, false, 0, block);
}

} // namespace mrv::falloway
