#include "Falloway/CHoneywell.h"

#include "mrv/url/Url.h"

#include <pugixml.hpp>

#include <cctype>

namespace mrv::falloway {
namespace {

constexpr size_t kMaxElementText = 127;
constexpr size_t kPtzCommandDigits = 18;

const char* cgi(int family)
{
    return family == 2 ? "/goform/loginHTTPAction" : "/cgi-bin/loginHTTPAction";
}

// The answer of the commands that give a text: the text and its zero byte.
std::string withZero(std::string text)
{
    text.push_back('\0');
    return text;
}

} // namespace

std::string CHoneywell::modelName(const std::string& product, const std::string& model)
{
    if (product == "SEYMOUR")
        return model == "1" ? "HCD554IP" : "HCS554IP";
    if (product == "CYPRESS")
        return "HD4DIP";
    if (product == "ACUIX")
        return "ACUIX IP";
    if (product == "CYPRESSII")
        return "HD3MDIP";
    return product;
}

std::optional<std::string> CHoneywell::elementText(std::string_view xml, const char* name)
{
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size()))
        return std::nullopt;
    const pugi::xml_node node = doc.find_node([name](const pugi::xml_node& n) {
        return n.type() == pugi::node_element && std::string_view(n.name()) == name;
    });
    if (!node)
        return std::string();
    std::string text = node.text().get();
    if (text.size() > kMaxElementText)
        return std::nullopt;
    return text;
}

int32_t CHoneywell::exchange(bool login, const std::string* xml, int family, std::string& answer)
{
    int32_t result = 0;
    if (login) {
        Step step = send("GET", std::string(cgi(family)) + "?lstUser=" + url::encode(m_parts.user)
                                    + "&txtPassword=" + url::encode(m_parts.password));
        if (!step.ok())
            result = standardFailure(step);
    }
    if (result == 0) {
        Step step = xml ? send("POST", cgi(family), {"Content-Type: text/xml"}, xml) : send("GET", m_parts.path);
        if (step.ok())
            answer = std::move(step.response.body);
        else
            result = standardFailure(step);
    }
    finish(result);
    return result;
}

int32_t CHoneywell::request(const std::string& url, int32_t method, const char*, size_t)
{
    if (method != HTTP_GET)
        return -1;
    if (!begin(url))
        return -1;
    const std::string& path = m_parts.path;
    const int family = path.starts_with("/equip/") ? 1 : path.starts_with("/equip2/") ? 2 : 0;
    if (family == 0) {
        std::string answer;
        const int32_t result = exchange(false, nullptr, 1, answer);
        if (result == 0)
            setAnswer(std::move(answer));
        return result;
    }
    if (path.find("/getmodel") != std::string::npos)
        return getModel(family);
    if (path.find("/getmac") != std::string::npos)
        return getMac(family);
    if (path.find("/ptzcommand") != std::string::npos)
        return ptzCommand(family);
    return 0;
}

int32_t CHoneywell::getModel(int family)
{
    static const std::string device = "<DeviceSettings/>";
    static const std::string camera = "<CameraSettings/>";
    std::string answer;
    int32_t result = exchange(true, &device, family, answer);
    if (result != 0)
        return result;
    const std::string product = elementText(answer, "Productname").value_or(std::string());
    clearAnswer();
    result = exchange(false, &camera, family, answer);
    if (result != 0)
        return result;
    const std::string model = elementText(answer, "Model").value_or(std::string());
    setAnswer(withZero(modelName(product, model)));
    return 0;
}

int32_t CHoneywell::getMac(int family)
{
    static const std::string device = "<DeviceSettings/>";
    std::string answer;
    const int32_t result = exchange(true, &device, family, answer);
    if (result == 0)
        setAnswer(withZero(elementText(answer, "MACAddress").value_or(std::string())));
    return result;
}

int32_t CHoneywell::ptzCommand(int family)
{
    const size_t q = m_parts.path.find('?');
    const std::string command = q == std::string::npos ? std::string() : m_parts.path.substr(q + 1);
    bool hex = command.size() == kPtzCommandDigits;
    for (char c : command)
        hex = hex && std::isxdigit(static_cast<unsigned char>(c));
    if (!hex)
        return -1; // sends nothing: only a whole telemetry command goes into the document
    const std::string xml = "<PTZCommand>" + command + "</PTZCommand>";
    std::string answer;
    const int32_t result = exchange(true, &xml, family, answer);
    if (result == 0)
        setAnswer(withZero("OK"));
    return result;
}

} // namespace mrv::falloway
