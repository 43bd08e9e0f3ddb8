#pragma once
// Bosch cameras and encoders are driven by RCP+, not by HTTP requests: each
// generic command ("/getmodel", "/getdate", "/movedir" ...) becomes one or
// more RCP+ reads and writes, and pan-tilt-zoom commands become serial
// telemetry frames (Pelco-P, Pelco-D or the short framing, as the camera
// reports) that RCP+ carries to the dome. Every request opens its own RCP+
// session and closes it.
#include "Falloway/CCamera.h"

#include <mrvrcpp/MRV_RCPCLient.h>

#include <atomic>
#include <string_view>
#include <vector>

namespace mrv::falloway {

class CBosch : public CCamera {
public:
    ~CBosch() override;

    void abort() override;
    void closeKeptRequest() override {}
    void rearm() override;
    int32_t request(const std::string& url, int32_t method, const char* body, size_t length) override;

    // The model name of a "/getmodel" reply text.
    static std::string modelName(std::string_view reply);

private:
    using Command = int32_t (CBosch::*)(std::string_view query);

    // One RCP+ exchange; 0 when the camera replied (the answer is then the
    // reply payload), 1 otherwise.
    int32_t rcp(uint16_t tag, uint8_t type, bool read, uint16_t num, const std::vector<uint8_t>& payload = {});
    std::vector<uint8_t> lastPayload() const;

    int32_t getModel(std::string_view q);
    int32_t getMac(std::string_view q);
    int32_t getSnapshot(std::string_view q);
    int32_t setOutput(std::string_view q);
    int32_t getOutput(std::string_view q);
    int32_t getInput(std::string_view q);
    int32_t getMdAlarm(std::string_view q);
    int32_t getDate(std::string_view q);
    int32_t setDate(std::string_view q);
    int32_t moveDir(std::string_view q);
    int32_t continuousPtz(std::string_view q);
    int32_t gotoPreset(std::string_view q);
    int32_t setPreset(std::string_view q);
    int32_t ptzCommand(std::string_view q);
    int32_t getIDistance(std::string_view q);
    int32_t setIDistance(std::string_view q);
    int32_t setDecSource(std::string_view q);
    int32_t getVideoStatus(std::string_view q);
    // The telemetry of the PTZ commands.
    int32_t serialPtz(int command, std::string_view q);
    // Sends bytes to the dome through the camera (tag FFDD).
    int32_t toDome(const std::vector<uint8_t>& bytes);
    // The dome's framing, read once per handler.
    int32_t protocol();

    rcpplus::MRV_RCPCLient m_client;
    int32_t m_protocol = -1;
    std::atomic<bool> m_aborted{false};
};

} // namespace mrv::falloway
