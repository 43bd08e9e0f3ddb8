#include "mrv/vzemb/ModuleSettings.h"

#include "mrv/platform/Registry.h"

namespace mrv::vzemb {

namespace {

std::uint16_t portOf(const platform::Registry& r, const char* name, std::uint16_t fallback)
{
    const std::uint32_t v = r.readDword(platform::kSuiteKey, name, fallback);
    return v > 0 && v <= 65535 ? static_cast<std::uint16_t>(v) : fallback;
}

// A positive count of seconds as milliseconds; anything else keeps `fallbackMs`.
int millisecondsOf(const platform::Registry& r, const char* name, int fallbackMs)
{
    const std::uint32_t v = r.readDword(platform::kSuiteKey, name, static_cast<std::uint32_t>(fallbackMs / 1000));
    return v > 0 && v <= 86400 ? static_cast<int>(v) * 1000 : fallbackMs;
}

int countOf(const platform::Registry& r, const char* name, int fallback)
{
    const std::uint32_t v = r.readDword(platform::kSuiteKey, name, static_cast<std::uint32_t>(fallback));
    return v > 0 && v <= 100000 ? static_cast<int>(v) : fallback;
}

} // namespace

ModuleSettings ModuleSettings::read()
{
    const platform::Registry r;
    ModuleSettings s;
    s.port = portOf(r, kPortSetting, s.port);
    s.bind = r.readString(platform::kSuiteKey, kBindSetting, s.bind);
    s.inPort = portOf(r, kInPortSetting, s.inPort);
    s.inBind = r.readString(platform::kSuiteKey, kInBindSetting, s.inBind);
    s.inAllow = r.readString(platform::kSuiteKey, kInAllowSetting, s.inAllow);
    s.requestMs = millisecondsOf(r, kRequestTimeSetting, s.requestMs);
    s.idleMs = millisecondsOf(r, kIdleSetting, s.idleMs);
    s.sendMs = millisecondsOf(r, kSendTimeSetting, s.sendMs);
    s.maxPerSource = countOf(r, kMaxSourceSetting, s.maxPerSource);
    s.inLineMs = millisecondsOf(r, kInLineTimeSetting, s.inLineMs);
    s.inMaxPerSource = countOf(r, kInMaxSourceSetting, s.inMaxPerSource);
    s.user = r.readString(platform::kSuiteKey, kUserSetting, s.user);
    s.password = r.readString(platform::kSuiteKey, kPasswordSetting, s.password);
    return s;
}

std::string ModuleSettings::baseUrl() const
{
    std::string host = bind;
    if (host.empty() || host == "0.0.0.0")
        host = "127.0.0.1";
    else if (host == "::")
        host = "[::1]";
    else if (host.find(':') != std::string::npos)
        host = "[" + host + "]";
    return "http://" + host + ":" + std::to_string(port);
}

} // namespace mrv::vzemb
