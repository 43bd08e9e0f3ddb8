#pragma once
// The alarm actions: each action line of a sensor block becomes one worker
// that does its one thing once (set an output, send a record or pop-up
// message to a recording server, an SMS request, a camera request, start a
// program) and ends. The parameter blocks and the wire forms are built by
// plain functions so they can be checked on their own.
#include "CGenericWorker.h"
#include "ModuleContext.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mrv::ebberston {

struct OutputParams {
    std::int32_t output = 0;
    std::int32_t seconds = 0;
    std::int8_t mode = 0;
};
struct RecInPCParams {
    std::string host;
    std::uint16_t port = 9034;
    std::string deviceId;
    std::uint16_t camera = 0;
    std::int32_t seconds = 0;
    std::uint8_t frameRate = 0;
};
struct SmsParams {
    std::string host;
    std::uint16_t port = 0;
    std::string number;
    std::string message;
};
struct CamRequestParams {
    std::string host;
    std::uint16_t port = 0;
    std::string user;
    std::string password;
    std::int32_t brand = 0;
    std::string path;
};
struct PopUpParams {
    std::string host;
    std::uint16_t port = 0;
    std::uint16_t sensor = 0;
    std::string deviceId;
    std::uint16_t camera = 0;
    std::uint16_t sound = 0;
    std::string description;
};
struct ScriptParams {
    std::string program;
    std::string arguments;
};

// Parameter blocks from a PARAMS text.
OutputParams OutputParamsOf(std::string_view params);
RecInPCParams RecInPCParamsOf(std::string_view params);
SmsParams SmsParamsOf(std::string_view params);
CamRequestParams CamRequestParamsOf(std::string_view params);      // kind 3
CamRequestParams ForceAlarmParamsOf(std::string_view params);      // kind 5
PopUpParams PopUpParamsOf(std::string_view params);
ScriptParams ScriptParamsOf(std::string_view params);

// The camera query brand number of a BRAND text (0 when unknown).
std::int32_t BrandNumber(std::string_view brand);
// Six bytes of a device id written "00:11:22:33:44:55" or with dashes.
std::string DeviceIdBytes(std::string_view deviceId);
// The 23-byte record message and the n + 22-byte pop-up message for a
// recording server's device alarm port.
std::string RecordMessage(const RecInPCParams& p);
std::string PopUpMessage(const PopUpParams& p);
// The plain SMS request record (before scrambling).
std::string SmsRequest(const SmsParams& p);
// "http://[user:password@]host:port/path".
std::string CamRequestUrl(const CamRequestParams& p);

// The worker of an action line of kind `kind`; null for a kind without one.
std::unique_ptr<CGenericWorker> MakeAction(ModuleContext& ctx, int kind, std::string_view params);

// Sends `bytes` over one TCP connection to host:port. 1 when the host does
// not resolve, -1 when connecting or sending fails, 0 when sent.
int SendOnce(const std::string& host, std::uint16_t port, const std::string& bytes,
             const std::atomic<bool>* stop = nullptr);

// The argv of a program action: the program resolved inside `scripts`, then
// the parameters split at blanks (double quotes group); nullopt when the
// program does not lie in `scripts` or is not there.
std::optional<std::vector<std::string>> ScriptArgv(const std::filesystem::path& scripts, const ScriptParams& p);

} // namespace mrv::ebberston
