#pragma once
// Handler for Pelco cameras: carries out the drivers' commands ("/GetModelName",
// "/GetPosition", "/SetPosition", "/GetAlarmStates", "/ContinuousPTZ",
// "/OnScreenPTZ", "/Zoom") through the cameras' SOAP services (a name followed
// by "2", and always for the model and alarm queries) or through their HTTP
// API scripts below "/api/", and leaves a short text answer. Any other URL is
// fetched unchanged.
#include "Falloway/CNone.h"
#include "Falloway/UrlParts.h"

#include <atomic>
#include <memory>

namespace mrv::pelcosoap {
class Context;
}

namespace mrv::falloway {

class CPelco : public CNone {
public:
    CPelco();
    ~CPelco() override;

    // Only a plain request can be stopped; a SOAP exchange runs until it
    // ends or its time-out passes.
    void abort() override;
    void closeKeptRequest() override;
    int32_t request(const std::string& url, int32_t method, const char* body, size_t length) override;

private:
    int32_t getModelName();
    int32_t getAlarmStates();
    int32_t getPosition();
    int32_t setPosition();
    int32_t continuousPtz();
    int32_t onScreenPtz();
    int32_t zoom();

    bool soapForm(std::string_view name) const;
    std::string endpoint(std::string_view service) const;
    // An HTTP API request; its answer becomes the response text.
    int32_t api(const std::string& scriptAndQuery);
    // Calls a generated operation; true when the exchange succeeded.
    template <typename Call> bool exchange(Call&& call);

    UrlParts m_parts;
    std::unique_ptr<pelcosoap::Context> m_soap;
    std::atomic<bool> m_plainPath{false};
};

} // namespace mrv::falloway
