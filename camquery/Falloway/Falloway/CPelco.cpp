#include "Falloway/CPelco.h"

#include "Falloway/Trace.h"

#include <pelcosoap/PelcoSoap.h>

#include <climits>
#include <cstdlib>
#include <optional>

namespace mrv::falloway {
namespace {

// The integer behind the first "<name>=" anywhere in the path; nothing when
// the text does not occur, 0 when no digits follow it.
std::optional<int> pathNumber(std::string_view path, std::string_view key)
{
    const size_t at = path.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    return leadingInt(path.substr(at + key.size())).value_or(0);
}

// The integer behind `marker` in an HTTP API answer.
std::optional<int> answerNumber(std::string_view text, std::string_view marker)
{
    const size_t at = text.find(marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    return leadingInt(text.substr(at + marker.size())).value_or(0);
}

std::string positionText(int pan, int tilt, int zoom)
{
    return "pan=" + std::to_string(pan) + "\ntilt=" + std::to_string(tilt) + "\nzoom=" + std::to_string(zoom);
}

// Turns the handler's keep-alive on for a PTZ command's requests and gives
// the caller's setting back on every way out.
class KeepAliveForCommand {
public:
    explicit KeepAliveForCommand(CCamera& camera)
        : m_camera(camera)
        , m_saved(camera.keepAlive())
    {
        camera.setKeepAlive(true);
    }
    ~KeepAliveForCommand() { restore(); }
    void restore() { m_camera.setKeepAlive(m_saved); }

private:
    CCamera& m_camera;
    bool m_saved;
};

PositioningControl__Xyz* xyz(struct soap* soap, std::optional<int> x, std::optional<int> y, std::optional<int> z)
{
    auto* p = soap_new_PositioningControl__Xyz(soap);
    if (x)
        p->x = soap_new_int(soap), *p->x = *x;
    if (y)
        p->y = soap_new_int(soap), *p->y = *y;
    if (z)
        p->z = soap_new_int(soap), *p->z = *z;
    return p;
}

} // namespace

CPelco::CPelco() = default;

CPelco::~CPelco() = default;

void CPelco::abort()
{
    if (m_plainPath)
        CNone::abort();
}

void CPelco::closeKeptRequest()
{
    if (m_plainPath)
        CNone::closeKeptRequest();
}

int32_t CPelco::request(const std::string& url, int32_t method, const char*, size_t)
{
    if (method != HTTP_GET)
        return 1;
    m_soap = std::make_unique<pelcosoap::Context>();
    m_parts = UrlParts{};
    if (!splitUrl(url, m_parts)) {
        m_soap.reset();
        return 1;
    }
    m_soap->setLogin(m_parts.user, m_parts.password);
    m_soap->setTimeout(m_timeout);

    using Command = int32_t (CPelco::*)();
    static const std::pair<const char*, Command> kCommands[] = {
        {"/GetModelName", &CPelco::getModelName},   {"/GetPosition", &CPelco::getPosition},
        {"/SetPosition", &CPelco::setPosition},     {"/GetAlarmStates", &CPelco::getAlarmStates},
        {"/ContinuousPTZ", &CPelco::continuousPtz}, {"/OnScreenPTZ", &CPelco::onScreenPtz},
        {"/Zoom", &CPelco::zoom},
    };
    for (const auto& [name, run] : kCommands) {
        if (m_parts.path.starts_with(name)) {
            m_plainPath = false;
            trace(std::string("Pelco command ") + name);
            const int32_t result = (this->*run)();
            m_soap.reset();
            return result;
        }
    }
    m_soap.reset();
    m_plainPath = true;
    return plainRequest(url, HTTP_GET, nullptr, 0);
}

bool CPelco::soapForm(std::string_view name) const
{
    return m_parts.path.find(std::string(name) + "2") != std::string::npos;
}

std::string CPelco::endpoint(std::string_view service) const
{
    return pelcosoap::endpoint(m_parts.host, m_parts.port, service);
}

int32_t CPelco::api(const std::string& scriptAndQuery)
{
    return plainRequest(cameraAddress(m_parts, scriptAndQuery), HTTP_GET, nullptr, 0);
}

template <typename Call> bool CPelco::exchange(Call&& call)
{
    const int code = call(m_soap->get());
    if (code != SOAP_OK)
        trace("Pelco SOAP exchange failed: " + std::to_string(code));
    return code == SOAP_OK;
}

int32_t CPelco::getModelName()
{
    PelcoConfiguration__GetModelNameResponse response;
    const std::string at = endpoint("PelcoConfiguration");
    if (!exchange([&](soap* s) { return soap_call_PelcoConfiguration__GetModelName(s, at.c_str(), nullptr, response); }))
        return 1;
    setAnswer(response.modelName ? *response.modelName : std::string());
    m_soap->clear();
    return 0;
}

int32_t CPelco::getAlarmStates()
{
    AlarmArrayConfiguration__GetAlarmStatesResponse response;
    const std::string at = endpoint("AlarmArrayConfiguration");
    if (!exchange([&](soap* s) { return soap_call_AlarmArrayConfiguration__GetAlarmStates(s, at.c_str(), nullptr, response); }))
        return 1;
    // An answer without states reads as no alarm text at all.
    setAnswer(response.alarmStates && response.alarmStates->state1 ? *response.alarmStates->state1 : std::string());
    m_soap->clear();
    return 0;
}

int32_t CPelco::getPosition()
{
    KeepAliveForCommand keepAlive(*this);
    int pan = 0, tilt = 0, mag = 0;
    if (soapForm("/GetPosition")) {
        PositioningControl__GetPositionResponse position;
        const std::string at = endpoint("PositioningControl");
        // A failed position query fails the command rather than report the
        // head at pan 0, tilt 0.
        if (!exchange([&](soap* s) { return soap_call_PositioningControl__GetPosition(s, at.c_str(), nullptr, position); }))
            return 1;
        if (position.position && position.position->rotation && position.position->rotation->x
            && position.position->rotation->y) {
            pan = *position.position->rotation->x;
            tilt = *position.position->rotation->y;
        }
        m_soap->clear();
        LensControl__GetMagResponse lens;
        const std::string lensAt = endpoint("LensControl");
        const bool ok = exchange([&](soap* s) { return soap_call_LensControl__GetMag(s, lensAt.c_str(), nullptr, lens); });
        if (ok)
            mag = static_cast<int>(lens.magnification);
        m_soap->clear();
        setAnswer(positionText(pan, tilt, mag));
        return ok ? 0 : 1;
    }
    int32_t result = api("/api/positioningControl.php?action=getPosition");
    if (result != 0)
        return result;
    const std::optional<int> x = withAnswer([](std::string_view a) { return answerNumber(a, "[x] => "); });
    const std::optional<int> y = withAnswer([](std::string_view a) { return answerNumber(a, "[y] => "); });
    if (!x || !y)
        return -1;
    result = api("/api/lensControl.php?action=getMag");
    if (result != 0)
        return result;
    const std::optional<int> z = withAnswer([](std::string_view a) { return answerNumber(a, "Mag="); });
    if (!z)
        return -1;
    setAnswer(positionText(*x, *y, *z));
    return 0;
}

int32_t CPelco::setPosition()
{
    const std::string& path = m_parts.path;
    const std::optional<int> p = pathNumber(path, "p="), t = pathNumber(path, "t="), z = pathNumber(path, "z=");
    if (!p || !t || !z)
        return -1;
    KeepAliveForCommand keepAlive(*this);
    if (soapForm("/SetPosition")) {
        PositioningControl__SetPositionResponse set;
        const std::string at = endpoint("PositioningControl");
        exchange([&](soap* s) {
            auto* position = soap_new_PositioningControl__Velocity(s);
            position->rotation = xyz(s, *p, *t, std::nullopt);
            return soap_call_PositioningControl__SetPosition(s, at.c_str(), nullptr, position, set);
        });
        m_soap->clear();
        LensControl__SetMagResponse mag;
        const std::string lensAt = endpoint("LensControl");
        const bool ok = exchange([&](soap* s) {
            return soap_call_LensControl__SetMag(s, lensAt.c_str(), nullptr, static_cast<unsigned>(*z), mag);
        });
        m_soap->clear();
        setAnswer(positionText(*p, *t, *z));
        return ok ? 0 : 1;
    }
    int32_t result = api("/api/positioningControl.php?action=setPosition&x=" + std::to_string(*p) + "&y=" + std::to_string(*t));
    if (result != 0)
        return result;
    result = api("/api/lensControl.php?action=setMag&mag=" + std::to_string(*z));
    if (result != 0)
        return result;
    setAnswer(positionText(*p, *t, *z));
    return 0;
}

int32_t CPelco::continuousPtz()
{
    const std::string& path = m_parts.path;
    const int x = pathNumber(path, "x=").value_or(0), y = pathNumber(path, "y=").value_or(0);
    const int z = pathNumber(path, "z=").value_or(0);
    const int direction = z > 0 ? 2 : (z < 0 ? 1 : 0);
    KeepAliveForCommand keepAlive(*this);
    if (soapForm("/ContinuousPTZ")) {
        PositioningControl__SetVelocityResponse velocity;
        const std::string at = endpoint("PositioningControl");
        exchange([&](soap* s) {
            auto* v = soap_new_PositioningControl__Velocity(s);
            v->rotation = xyz(s, x, y, direction);
            return soap_call_PositioningControl__SetVelocity(s, at.c_str(), nullptr, v, velocity);
        });
        m_soap->clear();
        LensControl__ZoomResponse zoomed;
        const std::string lensAt = endpoint("LensControl");
        const bool ok = exchange([&](soap* s) {
            return soap_call_LensControl__Zoom(s, lensAt.c_str(), nullptr, static_cast<unsigned>(direction), zoomed);
        });
        m_soap->clear();
        return ok ? 0 : 1;
    }
    api("/api/positioningControl.php?action=setVelocity&x=" + std::to_string(x) + "&y=" + std::to_string(y));
    keepAlive.restore();
    return api("/api/lensControl.php?action=zoom&zoom=" + std::to_string(direction));
}

int32_t CPelco::onScreenPtz()
{
    const std::string& path = m_parts.path;
    const int x = pathNumber(path, "x=").value_or(0), y = pathNumber(path, "y=").value_or(0);
    KeepAliveForCommand keepAlive(*this);
    if (soapForm("/OnScreenPTZ")) {
        PositioningControl__ViewObjectResponse view;
        const std::string at = endpoint("PositioningControl");
        const bool ok = exchange([&](soap* s) {
            auto* position = soap_new_PositioningControl__Velocity(s);
            position->rotation = xyz(s, x, y, std::nullopt);
            position->translation = xyz(s, std::nullopt, std::nullopt, 100);
            return soap_call_PositioningControl__ViewObject(s, at.c_str(), nullptr, position, 0, view);
        });
        m_soap->clear();
        return ok ? 0 : 1;
    }
    return api("/api/positioningControl.php?action=viewObject&x=" + std::to_string(x) + "&y=" + std::to_string(y) + "&z=1");
}

int32_t CPelco::zoom()
{
    const int z = pathNumber(m_parts.path, "z=").value_or(0);
    if (z == 0)
        return 0;
    const int step = z > 0 ? 150 : 66;
    KeepAliveForCommand keepAlive(*this);
    if (soapForm("/Zoom")) {
        PositioningControl__ViewObjectResponse view;
        const std::string at = endpoint("PositioningControl");
        const bool ok = exchange([&](soap* s) {
            auto* position = soap_new_PositioningControl__Velocity(s);
            position->rotation = xyz(s, 0, 0, std::nullopt);
            position->translation = xyz(s, std::nullopt, std::nullopt, step);
            return soap_call_PositioningControl__ViewObject(s, at.c_str(), nullptr, position, 0, view);
        });
        m_soap->clear();
        return ok ? 0 : 1;
    }
    return api("/api/positioningControl.php?action=viewObject&z=" + std::to_string(step));
}

} // namespace mrv::falloway
