/*
 * Asks the helper page for one device's values, a request for each method. OpenDevice goes first,
 * because the getters pass no device number and depend on the state the instance carries.
 * Addresses and credentials arrive as percent-encoded "text" lines, the records as base64 "data"
 * lines.
 */
#include "Fulbrisk/CIODevHelper.h"

namespace mrv::fulbrisk {

std::int32_t CIODevHelper::OpenDevice(std::int16_t device)
{
    return callLong("OpenDevice", {{"device", std::to_string(device)}});
}

std::string CIODevHelper::GetUrl() { return callText("GetUrl"); }
std::string CIODevHelper::GetUser() { return callText("GetUser"); }
std::string CIODevHelper::GetPassword() { return callText("GetPassword"); }
std::string CIODevHelper::GetProxy() { return callText("GetProxy"); }
std::string CIODevHelper::GetRelayChain() { return callText("GetRelayChain"); }
std::optional<Bytes> CIODevHelper::GetNumbering() { return call("GetNumbering").bytes("data"); }
std::optional<Bytes> CIODevHelper::GetInputs() { return call("GetInputs").bytes("data"); }
std::optional<Bytes> CIODevHelper::GetOutputs() { return call("GetOutputs").bytes("data"); }

// Only asks for the address; nothing here sends a request to the device itself.
std::string CIODevHelper::GetOutputUrl(std::int32_t device, std::int32_t port, std::int32_t on)
{
    return callText("GetOutputUrl",
                    {{"device", std::to_string(device)}, {"port", std::to_string(port)}, {"on", std::to_string(on)}});
}

} // namespace mrv::fulbrisk
